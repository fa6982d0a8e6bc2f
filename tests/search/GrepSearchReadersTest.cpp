/*
 * Checks how searchable text is drawn from property lists, compiled scripts, bundles and shortcut
 * files. The lower tests call the readers directly: one turns raw bytes into runs of printable
 * text, one flattens a property list into a line per key or value, and `searchableText` chooses
 * between such sources by the entry and the content modes. `shouldSearchContents` is asked
 * separately, as it can say yes where no text comes out. The last test runs a whole search, so
 * that hits carry line numbers of the extracted text and not of the file's bytes.
 */
#include "search/GrepSearchReaders.h"
#include "search/SearchFixture.h"

#include <gtest/gtest.h>

namespace lumarel::test {
namespace {

using Filter = GrepSearchFileTypeFilter;

// The length is passed by hand because the data holds zero bytes, at which a plain literal would
// end. Three tests share this array, so a change to it must keep the expected strings and the
// offsets patched in the cyclic case in step.
const QByteArray binaryPlist = QByteArray(
    "\x62\x70\x6c\x69\x73\x74\x30\x30\xd2\x01\x02\x03\x0d\x57\x61\x63\x74\x69\x6f\x6e\x73\x55\x7a\x6e\x61\x6d"
    "\x65\xa1\x04\xd4\x05\x06\x07\x08\x09\x0a\x0b\x0c\x57\x63\x6f\x6d\x6d\x61\x6e\x64\x54\x66\x6c\x61\x67\x51"
    "\x6e\x51\x72\x6a\x00\x65\x00\x63\x00\x68\x00\x6f\x00\x20\x00\x68\x00\xe9\x00\x6c\x00\x6c\x00\x6f\x09\x10"
    "\x03\x23\x3f\xf8\x00\x00\x00\x00\x00\x00\x5f\x10\x10\x52\x75\x6e\x20\x53\x68\x65\x6c\x6c\x20\x53\x63\x72"
    "\x69\x70\x74\x08\x0d\x15\x1b\x1d\x26\x2e\x33\x35\x37\x4c\x4d\x4f\x58\x00\x00\x00\x00\x00\x00\x01\x01\x00"
    "\x00\x00\x00\x00\x00\x00\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x6b",
    153);

// The entries are chosen for their different outcomes: `&amp;` comes out as `&`, `false` as 0 and
// the integer as -7, while the date and the data leave no line of their own after their keys.
const QByteArray xmlPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>actions</key>
  <array><dict><key>command</key><string>say &amp; done</string><key>on</key><false/></dict></array>
  <key>count</key><integer>-7</integer>
  <key>when</key><date>2020-01-01T00:00:00Z</date>
  <key>blob</key><data>AAAA</data>
</dict>
</plist>
)";

// The root and the query are fillers: the tests that use this call the readers without a walk, so
// just the filters and the content modes matter.
GrepSearchConfiguration configuration(std::set<Filter> filters)
{
    GrepSearchConfiguration c = searchConfiguration(QStringLiteral("/"), QStringLiteral("x"));
    c.fileTypeFilters = std::move(filters);
    return c;
}

TEST(GrepSearchReaders, PrintableRunsBecomeLines)
{
    // Bytes that do not print end a run, and so does a space. The two zeros in a row give one line
    // break, and the last byte adds none, so nine bytes become the three lines AB, C and D.
    EXPECT_EQ(
        printableTextRuns(QByteArray("\x00\x41\x42\x00\x00\x43\x20\x44\xFF", 9)), QStringLiteral("AB\nC\nD"));
    EXPECT_EQ(printableTextRuns(QByteArray("\x01\x02", 2)), QString());
    // A run needs no minimum length: one letter is enough.
    EXPECT_EQ(printableTextRuns(QByteArray("x")), QStringLiteral("x"));
}

TEST(GrepSearchReaders, PropertyListsGiveTheirStringsInOrder)
{
    SearchTree tree;
    const QString xml = tree.write(QStringLiteral("a.wflow"), xmlPlist);
    // Keys and values come in document order, one to a line. The keys `when` and `blob` stand
    // without a value line.
    EXPECT_EQ(propertyListSearchText(xml),
        QStringLiteral("actions\ncommand\nsay & done\non\n0\ncount\n-7\nwhen\nblob"));
    const QString binary = tree.write(QStringLiteral("b.shortcut"), binaryPlist);
    // Numbers and truth values become text too: `flag` is followed by 1, `n` by 3 and `r` by 1.5.
    // The accented letter has to come through intact, because the search test below relies on it.
    EXPECT_EQ(propertyListSearchText(binary),
        QStringLiteral("actions\ncommand\necho héllo\nflag\n1\nn\n3\nr\n1.5\nzname\nRun Shell Script"));
    // Damaged and foreign bytes are no property list.
    EXPECT_FALSE(propertyListSearchText(tree.write(QStringLiteral("c"), binaryPlist.left(120))));
    EXPECT_FALSE(propertyListSearchText(tree.write(QStringLiteral("d"), "just text\n")));
    // The markup is well formed, but the key has no value, and that fails the list as a whole
    // instead of giving the text "k".
    EXPECT_FALSE(
        propertyListSearchText(tree.write(QStringLiteral("e"), "<plist><dict><key>k</key></dict></plist>")));
    // A list that holds itself ends instead of running on.
    QByteArray cyclic = binaryPlist;
    // Writing to the copy detaches it, so the shared array stays as it is. Because the array holds
    // itself twice, a reader without a guard would not just recurse but double its work at every
    // level.
    cyclic[27] = '\xa2'; // the actions array now holds itself, twice
    cyclic[28] = '\x03';
    cyclic[29] = '\x03';
    EXPECT_FALSE(propertyListSearchText(tree.write(QStringLiteral("f"), cyclic)));
}

TEST(GrepSearchReaders, ScriptsBundlesAndWorkflowsYieldTheirText)
{
    SearchTree tree;
    // The literal is split after each escape because the "d" of "display" and "dialog" is a
    // hexadecimal digit and would be taken into the escape before it. The pieces add up to 2 + 7 +
    // 1 + 6 = 16 bytes.
    const QString scpt = tree.write(QStringLiteral("c.scpt"),
        QByteArray("\x00\x01"
                   "display\x02"
                   "dialog",
            16));
    // The applet gets three possible sources of text at once, so that the result below shows which
    // one wins.
    const QString applet = tree.mkdir(QStringLiteral("A.app"));
    tree.write(QStringLiteral("A.app/Contents/Resources/Scripts/main.scpt"), "from-scpt");
    tree.write(QStringLiteral("A.app/Contents/Resources/Scripts/main.recover.rtf"), "from-rtf");
    tree.write(QStringLiteral("A.app/Contents/document.wflow"), xmlPlist);
    const QString empty = tree.mkdir(QStringLiteral("E.app"));
    const QString workflow = tree.mkdir(QStringLiteral("W.workflow"));
    const QString textWorkflow = tree.write(QStringLiteral("t.wflow"), "plain workflow text\n");
    const QString shortcut = tree.write(QStringLiteral("s.shortcut"), binaryPlist);

    GrepSearchConfiguration c = configuration({Filter::allTextFiles, Filter::automator});
    c.appleScriptContentMode = GrepSearchAppleScriptContentMode::search;
    c.workflowContentMode = GrepSearchWorkflowContentMode::search;
    c.shortcutContentMode = GrepSearchShortcutContentMode::search;
    EXPECT_EQ(searchableText(GrepSearchEntry::fromPath(scpt), c), QStringLiteral("display\ndialog"));
    // The recovered rich text is preferred to both the compiled script and the workflow document.
    EXPECT_EQ(searchableText(GrepSearchEntry::fromPath(applet), c), QStringLiteral("from-rtf"));
    // A bundle with nothing to read gives no value at all, which differs from an empty text.
    EXPECT_EQ(searchableText(GrepSearchEntry::fromPath(empty), c), std::nullopt);
    EXPECT_EQ(searchableText(GrepSearchEntry::fromPath(workflow), c), std::nullopt);
    // These bytes are no property list, so the file's own text is returned unchanged, with its
    // final line break.
    EXPECT_EQ(
        searchableText(GrepSearchEntry::fromPath(textWorkflow), c), QStringLiteral("plain workflow text\n"));
    EXPECT_TRUE(
        searchableText(GrepSearchEntry::fromPath(shortcut), c)->contains(QStringLiteral("echo héllo")));

    // An applet is both kinds: ignoring either leaves it without text.
    c.appleScriptContentMode = GrepSearchAppleScriptContentMode::ignore;
    EXPECT_EQ(searchableText(GrepSearchEntry::fromPath(applet), c), std::nullopt);
    c.appleScriptContentMode = GrepSearchAppleScriptContentMode::search;
    c.workflowContentMode = GrepSearchWorkflowContentMode::ignore;
    // The contents may still be searched as far as this check goes, yet no text comes out below. A
    // caller has to handle both answers.
    EXPECT_TRUE(shouldSearchContents(GrepSearchEntry::fromPath(applet), c));
    EXPECT_EQ(searchableText(GrepSearchEntry::fromPath(applet), c), std::nullopt);
}

TEST(GrepSearchReaders, OnlyModesSwitchOffOrdinaryFiles)
{
    // Nothing is written to disk for these entries: the decision is tested on the entry's fields
    // and the configuration alone.
    const GrepSearchEntry text
        = GrepSearchEntry {QStringLiteral("/t/a.txt"), QStringLiteral("a.txt"), true, false};
    const GrepSearchEntry shortcut
        = GrepSearchEntry {QStringLiteral("/t/a.shortcut"), QStringLiteral("a.shortcut"), true, false};
    GrepSearchConfiguration c = configuration({Filter::allTextFiles});
    EXPECT_TRUE(shouldSearchContents(text, c));
    EXPECT_FALSE(shouldSearchContents(shortcut, c)); // ignore by default
    c.shortcutContentMode = GrepSearchShortcutContentMode::only;
    EXPECT_FALSE(shouldSearchContents(text, c));
    EXPECT_TRUE(shouldSearchContents(shortcut, c));
    // Starting from a fresh configuration clears the shortcut mode, so that the workflow mode is
    // tested by itself.
    c = configuration({Filter::allTextFiles});
    c.workflowContentMode = GrepSearchWorkflowContentMode::only;
    EXPECT_FALSE(shouldSearchContents(text, c));
}

TEST(GrepSearchScan, FindsWordsInCompiledScriptsAndOnlyModes)
{
    SearchTree tree;
    tree.write(QStringLiteral("c.scpt"),
        QByteArray("\x00\x01"
                   "display\x02"
                   "dialog",
            16));
    tree.write(QStringLiteral("note.txt"), "display\n");
    tree.write(QStringLiteral("s.shortcut"), binaryPlist);
    GrepSearchRunnerService service;
    GrepSearchConfiguration c = searchConfiguration(tree.root(), QStringLiteral("display"));
    // `note.txt` holds the same word and would be a second hit if the mode did not leave ordinary
    // files out.
    c.appleScriptContentMode = GrepSearchAppleScriptContentMode::only;
    auto session = runSearch(service, c);
    EXPECT_EQ(hitList(session, tree.root()), QStringList {QStringLiteral("c.scpt:1")});
    EXPECT_EQ(session->results().value(0).preview, QStringLiteral("display"));

    c = searchConfiguration(tree.root(), QStringLiteral("HELLO"));
    c.shortcutContentMode = GrepSearchShortcutContentMode::only;
    session = runSearch(service, c);
    // The query matches "echo héllo" despite its case and the accent. That is the third line of
    // the extracted text, after "actions" and "command".
    EXPECT_EQ(hitList(session, tree.root()), QStringList {QStringLiteral("s.shortcut:3")});
}

} // namespace
} // namespace lumarel::test
