/*
 * Checks the rules that decide which files a search looks at, and how a hit is shown. Name
 * patterns, extensions, file kinds, bundles and mail folders are tested by passing hand-built
 * entries and configurations straight to the filter functions, so no search runs. Most entries are
 * mere paths that need not exist; only the shebang cases use files on disk, as their content
 * decides. Most tests are tables of rows whose failure message names the row. The last test covers
 * the preview text, including how long lines are cut.
 */
#include "search/GrepSearchFilters.h"
#include "search/GrepSearchReaders.h"
#include "search/SearchFixture.h"

#include <gtest/gtest.h>

namespace lumarel::test {
namespace {

using Filter = GrepSearchFileTypeFilter;

// The pattern has to cover the name to its end, so "*.txt" refuses "notes.txt.bak". Only * and ?
// are special; other characters stand for themselves.
TEST(GrepSearchGlob, MatchesWholeNamesRegardlessOfCase)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"*.txt", "Notes.TXT", true},
        {"*.txt", "notes.txt.bak", false},
        {"?", "a", true},
        {"?", "ab", false},
        {"a?c", "abc", true},
        {"a.c", "abc", false}, // the dot is itself
        {"[ab]*", "a.txt", false}, // brackets are themselves
        {"[ab]*", "[ab]x", true},
        {"(x)+", "(x)+", true},
        {"é*", "Ébauche", true},
        {"*", "anything", true},
    };
    // Read as UTF-8 because of the "é" row, which also shows that case is ignored beyond ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(GrepSearchGlob(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.name)), c.matches)
            << c.pattern << " " << c.name;
}

// An entry for a regular file, made from the path without touching the disk: "/t/a.txt" gets the
// name "a.txt". Without a slash, lastIndexOf gives -1 and the whole path becomes the name.
GrepSearchEntry file(const QString& path)
{
    GrepSearchEntry entry;
    entry.path = path;
    entry.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    entry.isRegularFile = true;
    return entry;
}

// Both flags are set, since an entry from file() starts out as a regular file.
GrepSearchEntry folder(const QString& path)
{
    GrepSearchEntry entry = file(path);
    entry.isRegularFile = false;
    entry.isDirectory = true;
    return entry;
}

// The root and the query only fill the configuration; the filters and the mode are what the tests
// vary.
GrepSearchConfiguration with(
    std::set<Filter> filters, GrepSearchMatchMode mode = GrepSearchMatchMode::contents)
{
    GrepSearchConfiguration configuration = searchConfiguration(QStringLiteral("/"), QStringLiteral("x"));
    configuration.fileTypeFilters = std::move(filters);
    configuration.matchMode = mode;
    return configuration;
}

TEST(GrepSearchEntry, ExtensionsCompareAsTheirLowerCase)
{
    struct Case
    {
        const char* name;
        bool isScript; // an extension of "scpt" or "applescript"
    };
    const std::vector<Case> cases = {
        {"a.scpt", true},
        {"a.SCPT", true},
        {"a.ApplesCript", true},
        {"a.b.scpt", true},
        {"a.scpt.b", false},
        {".scpt", false}, // a leading dot only: no extension
        {"a.", false},
        {"scpt", false},
        {"a.scp", false},
        {"a.scptd", false},
        {"a.\u017Fcpt", false}, // long s: folds to "s", but its lower case is itself
        {"a.\u00C0pplescript", false},
    };
    for (const Case& c : cases) {
        const GrepSearchEntry entry = file(QStringLiteral("/t/") + QString::fromUtf8(c.name));
        EXPECT_EQ(entry.hasExtension({QLatin1String("scpt"), QLatin1String("applescript")}), c.isScript)
            << c.name;
        // hasExtension must give the same answer as comparing pathExtension() with each extension,
        // so every row checks the two against each other.
        EXPECT_EQ(entry.hasExtension({QLatin1String("scpt"), QLatin1String("applescript")}),
            entry.pathExtension() == QLatin1String("scpt")
                || entry.pathExtension() == QLatin1String("applescript"))
            << c.name;
    }
    // The Kelvin sign's lower case is the letter k.
    EXPECT_TRUE(file(QStringLiteral("/t/a.\u212A")).hasExtension({QLatin1String("k")}));
}

TEST(GrepSearchFilters, KindsAndContentModesDecideWhichEntriesTakePart)
{
    SearchTree tree;
    // These three are written to disk because nothing in their names tells their kind: fromPath
    // entries are judged by how the file begins. In "perlish" the shebang is perl's, but "/bin/sh"
    // follows at byte 18, within the first 128, and that is enough. "perlonly" has no such marker.
    const QString zsh = tree.write(QStringLiteral("runme"), "#!/bin/zsh\necho\n");
    const QString perl = tree.write(QStringLiteral("perlish"), "#!/usr/bin/perl\n# /bin/sh later\n");
    const QString perlOnly = tree.write(QStringLiteral("perlonly"), "#!/usr/bin/perl\nprint 1;\n");
    struct Case
    {
        const char* name;
        GrepSearchEntry entry;
        GrepSearchConfiguration configuration;
        bool passes;
    };
    // The selected kind is shell scripts, so "a.scpt" can pass only through the content mode.
    auto onlyScripts = with({Filter::shellScripts});
    onlyScripts.appleScriptContentMode = GrepSearchAppleScriptContentMode::only;
    auto searchScripts = with({Filter::allTextFiles});
    searchScripts.appleScriptContentMode = GrepSearchAppleScriptContentMode::search;
    // Differs from onlyScripts just in matching names, where the content mode is ignored: the same
    // "a.scpt" is now refused.
    auto namesOnly = with({Filter::shellScripts}, GrepSearchMatchMode::names);
    namesOnly.appleScriptContentMode = GrepSearchAppleScriptContentMode::only;
    // Some rows work in pairs: "tool.sh" passes with shellScripts alone but not once appleScript
    // is selected too, and a folder passes only as a bundle of a wanted kind.
    const std::vector<Case> cases = {
        {"text file", file(QStringLiteral("/t/a.txt")), with({Filter::allTextFiles}), true},
        {"plain folder", folder(QStringLiteral("/t/dir")), with({Filter::allTextFiles}), false},
        {"link", GrepSearchEntry {QStringLiteral("/t/l"), QStringLiteral("l"), false, false},
            with({Filter::allTextFiles}), false},
        {"sh with AppleScript selected", file(QStringLiteral("/t/tool.sh")),
            with({Filter::appleScript, Filter::shellScripts}), false},
        {"sh alone", file(QStringLiteral("/t/tool.sh")), with({Filter::shellScripts}), true},
        {"zsh shebang", GrepSearchEntry::fromPath(zsh), with({Filter::shellScripts}), true},
        {"marker later in 128 bytes", GrepSearchEntry::fromPath(perl), with({Filter::shellScripts}), true},
        {"perl", GrepSearchEntry::fromPath(perlOnly), with({Filter::shellScripts}), false},
        {"scpt", file(QStringLiteral("/t/a.scpt")), with({Filter::appleScript}), true},
        {"txt with AppleScript", file(QStringLiteral("/t/a.txt")), with({Filter::appleScript}), false},
        {"applet", folder(QStringLiteral("/t/A.app")), with({Filter::appleScript}), true},
        {"workflow bundle", folder(QStringLiteral("/t/W.workflow")), with({Filter::automator}), true},
        {"shortcut", file(QStringLiteral("/t/s.shortcut")), with({Filter::shortcuts}), true},
        {"scpt by content mode only", file(QStringLiteral("/t/a.scpt")), onlyScripts, true},
        {"applet by content mode search", folder(QStringLiteral("/t/A.app")), searchScripts, true},
        {"content modes mean nothing for names", file(QStringLiteral("/t/a.scpt")), namesOnly, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passesFileFilters(c.entry, c.configuration), c.passes) << c.name;
}

TEST(GrepSearchFilters, BundlesOfASelectedKindAreNotEntered)
{
    struct Case
    {
        const char* path;
        // A std::set, so the first selected filter is the lowest Filter value, whatever the order
        // in the braces.
        std::set<Filter> filters;
        bool skip;
    };
    const std::vector<Case> cases = {
        {"/t/A.app", {Filter::appleScript}, true},
        {"/t/A.app", {Filter::allTextFiles}, false},
        {"/t/S.scptd", {Filter::appleScript, Filter::automator}, true},
        {"/t/W.workflow", {Filter::appleScript, Filter::automator},
            false}, // the first selected filter decides
        {"/t/W.workflow", {Filter::automator}, true},
        {"/t/X.shortcut", {Filter::shortcuts}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldSkipDescendants(folder(QString::fromUtf8(c.path)), with(c.filters)), c.skip)
            << c.path;
    // A regular file has nothing to enter, so the ".app" ending does not count here.
    EXPECT_FALSE(shouldSkipDescendants(file(QStringLiteral("/t/A.app")), with({Filter::appleScript})));
}

// Extensions ignore case, but the folder must be named exactly "Mail": "mail" and "Mailbox" do not
// count. A parent folder ending in ".mbox" marks what is inside it.
TEST(GrepSearchFilters, EmailIsKnownByExtensionOrMailFolder)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/h/a.eml", true},
        {"/h/a.EMLX", true},
        {"/h/Mail/x.txt", true},
        {"/h/mail/x.txt", false},
        {"/h/Box.mbox/inner", true},
        {"/h/Mailbox/x.txt", false},
    };
    for (const auto& [path, email] : cases)
        EXPECT_EQ(isEmailFile(file(QString::fromUtf8(path))), email) << path;
}

// The first argument counts lines from 0, while the rows shown count from 1. Without context the
// hit line stands alone, trimmed and unnumbered; with context the lines keep their spaces and ">"
// marks the hit.
TEST(GrepSearchPreview, RowsAroundTheHit)
{
    const QStringList lines
        = {QStringLiteral("one"), QStringLiteral("  two  "), QStringLiteral("three"), QStringLiteral("four")};
    EXPECT_EQ(makeMatchPreview(1, lines, 0), QStringLiteral("two"));
    // A negative count of context lines is taken as 0.
    EXPECT_EQ(makeMatchPreview(1, lines, -3), QStringLiteral("two"));
    EXPECT_EQ(makeMatchPreview(2, lines, 1), QStringLiteral("  2:   two  \n> 3: three\n  4: four"));
    // Two lines of context around the first line: there is nothing above it, so only the rows
    // below are added.
    EXPECT_EQ(makeMatchPreview(0, lines, 2), QStringLiteral("> 1: one\n  2:   two  \n  3: three"));

    // Long lines show a bounded part: the hit line around its match, the others from their start.
    const QString ellipsis(QChar(0x2026));
    // The match starts at offset 5000, right after the x's; that offset is the last argument
    // below.
    const QString hitLine = QString(5000, u'x') + QStringLiteral("match") + QString(5000, u'y');
    const QStringList longLines {QString(1000, u'a'), hitLine, QString(1000, u'c')};
    // A quarter of previewLineLength comes before the match. The 5 characters of "match" and the
    // y's fill the rest, so the part between the two ellipses is exactly previewLineLength long.
    const QString shown = ellipsis + QString(previewLineLength / 4, u'x') + QStringLiteral("match")
        + QString(previewLineLength - previewLineLength / 4 - 5, u'y') + ellipsis;
    EXPECT_EQ(makeMatchPreview(1, longLines, 0, 5000), shown);
    EXPECT_EQ(makeMatchPreview(1, longLines, 1, 5000),
        QStringLiteral("  1: ") + QString(previewLineLength, u'a') + ellipsis + QStringLiteral("\n> 2: ")
            + shown + QStringLiteral("\n  3: ") + QString(previewLineLength, u'c') + ellipsis);
    // A match near the end shows the line's last characters; a surrogate pair is never split.
    const QString emoji = QStringLiteral("\U0001F642");
    // 1000 pairs make 2000 UTF-16 units, with each pair starting at an even offset.
    QString pairs;
    for (int i = 0; i < 1000; ++i)
        pairs += emoji;
    const QString nearEnd = makeMatchPreview(0, {pairs}, 0, pairs.size() - 2);
    // No ellipsis at the end, because the part shown reaches the end of the line.
    EXPECT_EQ(nearEnd, ellipsis + pairs.right(previewLineLength));
    // 301 is odd, so it points at the second half of a pair, and a cut measured from it could fall
    // inside one.
    const QString inside = makeMatchPreview(0, {pairs}, 0, 301);
    ASSERT_LE(inside.size(), previewLineLength + 2);
    // Index 0 and the last index hold the ellipses, so the text itself runs from 1 to size() - 2.
    // It must begin with the first half of a pair and end with a second half.
    EXPECT_TRUE(inside.at(1).isHighSurrogate());
    EXPECT_TRUE(inside.at(inside.size() - 2).isLowSurrogate());
}

} // namespace
} // namespace lumarel::test
