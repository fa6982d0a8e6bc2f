/*
 * Runs whole searches over temporary folder trees and checks what arrives in the session: hits,
 * order, previews, file counts and final state. Most tests build a tree along with the hits they
 * expect, change one setting of a standard configuration, let the service search and compare.
 * Several repeat this with different numbers of readers, because the results must not depend on
 * how the work is spread over threads. File sizes and contents are picked to reach particular ways
 * of reading. The last tests exercise the waiting helper thread and the session's state rules
 * directly.
 */
#include "search/GrepSearchTask.h"
#include "search/SearchFixture.h"
#include "search/internal/FileBytes.h"
#include "search/internal/ScanPipeline.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

namespace lumarel::test {
namespace {

namespace Kind = GrepSearchRunnerError;

// A search that cannot run is refused by `start` itself, with an error and no session. Each case
// spoils one thing in a configuration that would otherwise be accepted, so the error can come from
// that change alone.
TEST(GrepSearchStart, RefusesWhatCannotBeSearched)
{
    SearchTree tree;
    const QString file = tree.write(QStringLiteral("a.txt"), "x");
    struct Case
    {
        const char* name;
        std::function<void(GrepSearchConfiguration&)> change;
        GrepSearchRunnerError::Code code;
        // Where this is set, the whole error is compared, message included. Where it is empty, the
        // domain and the code are enough.
        QString detail;
    };
    // A blank query counts as empty for regular expressions too, although white space would be a
    // valid pattern. A root that is a file and one that does not exist share a code and differ in
    // the path they report.
    const std::vector<Case> cases = {
        {"blank query", [](auto& c) { c.query = QStringLiteral(" \n\t "); }, Kind::emptyQuery, {}},
        {"blank regex", [](auto& c) { c.query = QStringLiteral("  "), c.usesRegex = true; }, Kind::emptyQuery,
            {}},
        {"bad regex", [](auto& c) { c.query = QStringLiteral("("), c.usesRegex = true; }, Kind::invalidRegex,
            {}},
        {"no folder", [](auto& c) { c.rootURL = QUrl(); }, Kind::missingRoot, {}},
        {"file as folder", [&](auto& c) { c.rootURL = QUrl::fromLocalFile(file); }, Kind::unreadableRoot,
            file},
        {"missing folder", [&](auto& c) { c.rootURL = QUrl::fromLocalFile(tree.path("nope")); },
            Kind::unreadableRoot, tree.path("nope")},
    };
    GrepSearchRunnerService service;
    for (const Case& c : cases) {
        GrepSearchConfiguration configuration = searchConfiguration(tree.root(), QStringLiteral("x"));
        c.change(configuration);
        const auto start = service.start(configuration);
        // This has to stop the test, because there is no error to read from a start that
        // succeeded.
        ASSERT_FALSE(start) << c.name;
        EXPECT_EQ(start.error().domain, GrepSearchRunnerError::domain) << c.name;
        EXPECT_EQ(start.error().code, c.code) << c.name;
        if (!c.detail.isEmpty()) {
            EXPECT_EQ(start.error(), GrepSearchRunnerError::make(c.code, c.detail)) << c.name;
        }
    }
    GrepSearchConfiguration bad = searchConfiguration(tree.root(), QStringLiteral("("));
    bad.usesRegex = true;
    const auto badStart = service.start(bad);
    ASSERT_FALSE(badStart);
    // Only the beginning is compared: what follows it describes the fault in the pattern and is
    // not fixed here.
    EXPECT_TRUE(badStart.error().message.startsWith(QStringLiteral("The regular expression is invalid: ")));
    EXPECT_EQ(GrepSearchRunnerError::make(Kind::unreadableRoot, QStringLiteral("/x")).message,
        QStringLiteral("Lumarel could not read the search folder: /x"));
    EXPECT_EQ(GrepSearchRunnerError::make(Kind::emptyQuery).message,
        QStringLiteral("Enter search text before running this Lumarel Search."));
    EXPECT_EQ(GrepSearchRunnerError::make(Kind::missingRoot).message,
        QStringLiteral("Choose a folder before running this Lumarel Search."));
}

TEST(GrepSearchScan, WalksInOrderAndFollowsTheFolderRules)
{
    SearchTree tree;
    tree.write(QStringLiteral("b.txt"), "hit\n");
    tree.write(QStringLiteral("a.txt"), "hit\n");
    tree.write(QStringLiteral("sub/c.txt"), "hit\n");
    tree.write(QStringLiteral("sub/deeper/d.txt"), "no\nhit\n");
    tree.write(QStringLiteral(".env"), "hit\n");
    tree.write(QStringLiteral(".hidden/e.txt"), "hit\n");
    tree.write(QStringLiteral("Mail/inbox.txt"), "hit\n");
    tree.write(QStringLiteral("letter.eml"), "hit\n");
    // The link points to a file with a hit, yet no case below lists or counts it, so links to
    // files are passed over.
    ASSERT_EQ(::symlink(qPrintable(tree.path(QStringLiteral("a.txt"))),
                  qPrintable(tree.path(QStringLiteral("link.txt")))),
        0);

    struct Case
    {
        const char* name;
        std::function<void(GrepSearchConfiguration&)> change;
        QStringList hits;
        // Files that were looked at, with or without a hit; files that the rules leave out do not
        // count.
        qint64 scanned;
    };
    const std::vector<Case> cases = {
        {"defaults", [](auto&) {}, {"a.txt:1", "b.txt:1", "sub/c.txt:1", "sub/deeper/d.txt:2"}, 4},
        {"no subfolders", [](auto& c) { c.includesSubfolders = false; }, {"a.txt:1", "b.txt:1"}, 2},
        {"hidden", [](auto& c) { c.includesHiddenFiles = true; },
            {".env:1", ".hidden/e.txt:1", "a.txt:1", "b.txt:1", "sub/c.txt:1", "sub/deeper/d.txt:2"}, 6},
        {"e-mail only", [](auto& c) { c.emailMode = GrepSearchEmailMode::only; },
            {"Mail/inbox.txt:1", "letter.eml:1"}, 2},
        {"e-mail included", [](auto& c) { c.emailMode = GrepSearchEmailMode::include; },
            {"Mail/inbox.txt:1", "a.txt:1", "b.txt:1", "letter.eml:1", "sub/c.txt:1", "sub/deeper/d.txt:2"},
            6},
        {"pattern", [](auto& c) { c.filePattern = QStringLiteral(" ?.TXT "); },
            {"a.txt:1", "b.txt:1", "sub/c.txt:1", "sub/deeper/d.txt:2"}, 4},
        {"exclude", [](auto& c) { c.excludePattern = QStringLiteral("[a-c]*"); },
            {"a.txt:1", "b.txt:1", "sub/c.txt:1", "sub/deeper/d.txt:2"}, 4},
        {"exclude b", [](auto& c) { c.excludePattern = QStringLiteral("B*"); },
            {"a.txt:1", "sub/c.txt:1", "sub/deeper/d.txt:2"}, 3},
        {"exclude all", [](auto& c) { c.excludePattern = QStringLiteral("*"); }, {}, 0},
        {"names", [](auto& c) { c.matchMode = GrepSearchMatchMode::names, c.query = QStringLiteral("A.T"); },
            {"a.txt:0"}, 4},
        {"names case-sensitive",
            [](auto& c) {
                // The same query found `a.txt` in the case before. With case kept it finds
                // nothing, but the four files are still counted.
                c.matchMode = GrepSearchMatchMode::names, c.query = QStringLiteral("A.T"),
                c.caseSensitive = true;
            },
            {}, 4},
    };
    GrepSearchRunnerService service;
    for (const Case& c : cases) {
        GrepSearchConfiguration configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
        c.change(configuration);
        const auto session = runSearch(service, configuration);
        ASSERT_TRUE(session) << c.name;
        // A search without a single hit has succeeded as well.
        EXPECT_EQ(session->state(), GrepSearchSession::State::succeeded()) << c.name;
        EXPECT_EQ(hitList(session, tree.root()), c.hits) << c.name;
        EXPECT_EQ(session->scannedFileCount(), c.scanned) << c.name;
    }
}

// Lines with `hit` starting at every offset from 56 to 72, so that it lies across the edge of a
// 64-byte block in some of them.
QByteArray blockEdgeHits(const QByteArray& hit)
{
    QByteArray bytes;
    // The offset is counted from the start of the line. Each round adds two lines, the second with
    // 0 to 6 dots, which shifts where the next line starts in the file: offset 56 is followed by
    // an empty line, offset 57 by one dot.
    for (int offset = 56; offset <= 72; ++offset)
        bytes += QByteArray(offset, '-') + hit + "\n" + QByteArray(offset % 7, '.') + "\n";
    return bytes;
}

QStringList blockEdgeLines()
{
    QStringList lines;
    for (int i = 0; i <= 72 - 56; ++i)
        lines.append(QString::number(2 * i + 1));
    return lines;
}

// Fixes what counts as a line, what counts as text and how letters are compared. Bytes that are
// not valid UTF-8 rule out the whole file, even when the hit comes before them, as in the case of
// the cut-off sequence.
TEST(GrepSearchScan, LinesBreakAsTheTextDoes)
{
    SearchTree tree;
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString query;
        bool caseSensitive;
        bool regex;
        QStringList lines; // line numbers of the hits
    };
    const std::vector<Case> cases = {
        {"LF", "one\ntwo hit\nthree", "hit", false, false, {"2"}},
        {"CR LF counts an empty line", "one\r\ntwo hit\r\n", "hit", false, false, {"3"}},
        {"CR", "one\rhit", "hit", false, false, {"2"}},
        {"vertical tab and form feed", "a\vb\fhit", "hit", false, false, {"3"}},
        {"U+2028", "one\xE2\x80\xA8hit", "hit", false, false, {"2"}},
        {"U+2029 and NEL",
            "a\xE2\x80\xA9"
            "b\xC2\x85hit",
            "hit", false, false, {"3"}},
        {"case folded", "x\nHIT here", "hit", false, false, {"2"}},
        {"case kept", "x\nHIT here\nhit", "hit", true, false, {"3"}},
        {"diacritics ignored", "Résumé\nresume\n", "resume", false, false, {"1", "2"}},
        {"diacritics in query", "Resume\nrésumé\n", "RÉSUMÉ", false, false, {"1", "2"}},
        {"diacritics kept", "Résumé\nresume\n", "resume", true, false, {"2"}},
        {"decomposed accents", "Re\xCC\x81sume\xCC\x81", "résumé", false, false, {"1"}},
        {"several hits per line count once", "hit hit\nhit", "hit", false, false, {"1", "2"}},
        {"query spanning lines", "a\nb", "a\nb", false, false, {}},
        {"latin-1 is no text", "caf\xE9 hit\n", "hit", false, false, {}},
        {"cut-off sequence", "hit\n\xE2\x80", "hit", false, false, {}},
        {"surrogate is no text", "hit\xED\xA0\x80", "hit", false, false, {}},
        {"regex per line", "abc\nxyz\na1c\n", "^a.c$", false, true, {"1", "3"}},
        {"regex case", "ABC\nabc", "abc", true, true, {"2"}},
        {"regex empty last line", "a\n", "^$", false, true, {"2"}},
        {"byte order mark", "\xEF\xBB\xBFhit", "hit", false, false, {"1"}},
        {"empty file", "", "x", false, false, {}},
        // The byte search rules out blocks of bytes at a time: hits at their edges and the file's ends.
        {"hits at the file's ends", "hit\n" + QByteArray(200, 'a') + "\nzzzHIT", "hit", false, false,
            {"1", "3"}},
        {"hits across block edges", blockEdgeHits("HiT"), "hit", false, false, blockEdgeLines()},
        {"case kept across block edges", blockEdgeHits("hit"), "hit", true, false, blockEdgeLines()},
        {"one-letter query", QByteArray(130, 'y') + "X" + QByteArray(130, 'y') + "\nx", "x", false, false,
            {"1", "2"}},
        {"bytes a case bit apart", "{x\n[x\n`\n@\n~\n^\n", "[x", false, false, {"2"}},
        {"bytes a case bit apart, one byte", "{x\n[x\n`\n@\n~\n^\n", "@", false, false, {"4"}},
        {"long lines and every break",
            QByteArray(100, 'a') + "\r\n" + QByteArray(100, 'b') + "\xC2\x85" + QByteArray(100, 'c')
                + "\xE2\x80\xA8" + QByteArray(100, 'd') + "\v" + QByteArray(100, 'e') + " hit\n",
            "hit", false, false, {"6"}},
    };
    GrepSearchRunnerService service;
    for (const Case& c : cases) {
        // The same file is overwritten for each case, so that the tree holds nothing but the bytes
        // under test.
        tree.write(QStringLiteral("f.txt"), c.bytes);
        GrepSearchConfiguration configuration = searchConfiguration(tree.root(), c.query);
        configuration.caseSensitive = c.caseSensitive;
        configuration.usesRegex = c.regex;
        const auto session = runSearch(service, configuration);
        ASSERT_TRUE(session) << c.name;
        QStringList lines;
        // Just the numbers are compared. A line with two hits must appear once, as in "hit hit".
        for (const auto& result : session->results())
            lines.append(QString::number(result.lineNumber));
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(GrepSearchScan, PreviewsShowTheHitWithItsContext)
{
    SearchTree tree;
    // The lines are: 1 the first hit, 2 "second", 3 empty because of CR LF, 4 "third", 5 the
    // second hit, and 6 empty after the last break.
    tree.write(QStringLiteral("f.txt"), "  first hit  \nsecond\r\nthird\nfourth hit\n");
    GrepSearchRunnerService service;
    GrepSearchConfiguration configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
    // Without context the preview is the bare line, trimmed and without a number.
    configuration.contextLineCount = 0;
    auto session = runSearch(service, configuration);
    ASSERT_EQ(session->results().size(), 2);
    EXPECT_EQ(session->results()[0].preview, QStringLiteral("first hit"));

    configuration.contextLineCount = 2;
    session = runSearch(service, configuration);
    ASSERT_EQ(session->results().size(), 2);
    EXPECT_EQ(session->results()[0].preview, QStringLiteral("> 1:   first hit  \n  2: second\n  3: "));
    EXPECT_EQ(session->results()[1].lineNumber, 5);
    EXPECT_EQ(session->results()[1].preview, QStringLiteral("  3: \n  4: third\n> 5: fourth hit\n  6: "));

    configuration.matchMode = GrepSearchMatchMode::namesAndContents;
    configuration.query = QStringLiteral("f");
    configuration.contextLineCount = 0;
    session = runSearch(service, configuration);
    ASSERT_GE(session->results().size(), 2);
    EXPECT_EQ(session->results()[0].lineNumber, 0);
    EXPECT_EQ(session->results()[0].preview, QStringLiteral("Name: f.txt"));
    EXPECT_EQ(session->results()[1].lineNumber, 1);
}

TEST(GrepSearchScan, PreviewsAreTheLinesTextEachOnItsOwn)
{
    // Previews of many hits share their memory; each must still read, end and change as a string of its own.
    SearchTree tree;
    struct Case
    {
        const char* name;
        QByteArray bytes;
        qint64 context;
        QStringList previews;
    };
    // Up to 400 characters of a line are shown. In the hit's own line the end is kept when the hit
    // is there: 396 letters and the four characters of " hit" follow the ellipsis. Context lines
    // are cut at their end instead. The byte order mark belongs to no line, and trimming covers
    // the no-break and the ideographic space as well.
    const std::vector<Case> cases = {
        {"byte order mark dropped", "\xEF\xBB\xBFhit one\nhit two", 1,
            {QStringLiteral("> 1: hit one\n  2: hit two"), QStringLiteral("  1: hit one\n> 2: hit two")}},
        {"non-ASCII lines", "R\xC3\xA9sum\xC3\xA9 hit\n\xE2\x80\x93\nhit \xF0\x9F\x99\x82", 1,
            {QStringLiteral("> 1: Résumé hit\n  2: –"), QStringLiteral("  2: –\n> 3: hit 🙂")}},
        {"white space of every kind trimmed", "\xC2\xA0 hit \xE3\x80\x80\n\thit\t\n", 0,
            {QStringLiteral("hit"), QStringLiteral("hit")}},
        // Shown around the hit, cut with an ellipsis.
        {"long line", QByteArray(100000, 'a') + " hit", 0,
            {QChar(0x2026) + QString(396, QLatin1Char('a')) + QStringLiteral(" hit")}},
        {"long context lines", QByteArray(1000, 'b') + "\nhit\n" + QByteArray(1000, 'c'), 1,
            {QStringLiteral("  1: ") + QString(400, QLatin1Char('b')) + QChar(0x2026)
                + QStringLiteral("\n> 2: hit\n  3: ") + QString(400, QLatin1Char('c')) + QChar(0x2026)}},
    };
    GrepSearchRunnerService service;
    for (const Case& c : cases) {
        tree.write(QStringLiteral("f.txt"), c.bytes);
        GrepSearchConfiguration configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
        configuration.contextLineCount = c.context;
        const auto session = runSearch(service, configuration);
        ASSERT_TRUE(session) << c.name;
        QStringList previews;
        for (const GrepSearchResult& result : session->results()) {
            previews.append(result.preview);
            // Reads the terminator just past the last character. It must be there even where the
            // text is a piece of a larger block of memory.
            EXPECT_EQ(result.preview.utf16()[result.preview.size()], 0) << c.name;
        }
        EXPECT_EQ(previews, c.previews) << c.name;
        // The copy grows and then has its first character replaced. If either wrote into memory
        // shared with the stored previews, the second comparison would show it.
        QString changed = session->results().first().preview;
        changed.append(QStringLiteral("changed"));
        changed[0] = QLatin1Char('#');
        previews.clear();
        for (const GrepSearchResult& result : session->results())
            previews.append(result.preview);
        EXPECT_EQ(previews, c.previews) << c.name;
    }
}

// `a.txt` alone has 150 hits and `b.txt` adds one. A limit of 100 cuts inside the first file, and
// 152 is not reached, so all 151 arrive. Zero and negative limits are treated as one.
TEST(GrepSearchScan, TheLimitTrimsTheBatchThatReachesItAndStops)
{
    SearchTree tree;
    QByteArray many;
    for (int i = 0; i < 150; ++i)
        many += "hit\n";
    tree.write(QStringLiteral("a.txt"), many);
    tree.write(QStringLiteral("b.txt"), "hit\n");
    GrepSearchRunnerService service;
    struct Case
    {
        qint64 maxResults;
        qsizetype results;
    };
    for (const Case& c : std::vector<Case> {{100, 100}, {0, 1}, {-5, 1}, {152, 151}}) {
        GrepSearchConfiguration configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
        configuration.maxResults = c.maxResults;
        const auto session = runSearch(service, configuration);
        EXPECT_EQ(session->results().size(), c.results) << c.maxResults;
        // Running into the limit is a normal end and not a failure.
        EXPECT_EQ(session->state(), GrepSearchSession::State::succeeded());
        // The search stops at the file that reached the limit; b.txt is not counted then.
        EXPECT_EQ(session->scannedFileCount(), c.results == 151 ? 2 : 1) << c.maxResults;
        EXPECT_EQ(session->statusText(),
            c.results == 1 ? QStringLiteral("Found 1 match")
                           : QStringLiteral("Found %1 matches").arg(c.results));
    }
}

TEST(GrepSearchScan, AnUnreadableFolderFailsWithItsReason)
{
    // Root is not held back by the permissions, so the folder would be readable and the test
    // without meaning.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    SearchTree tree;
    const QString locked = tree.mkdir(QStringLiteral("locked"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    GrepSearchRunnerService service;
    // With and without subfolders, the failure is worded differently: "enumerate" for a walk of
    // the tree and "read" for a single folder.
    for (const bool subfolders : {true, false}) {
        GrepSearchConfiguration configuration = searchConfiguration(locked, QStringLiteral("x"));
        configuration.includesSubfolders = subfolders;
        const auto session = runSearch(service, configuration);
        const QString expected
            = (subfolders ? QStringLiteral("Could not enumerate ") : QStringLiteral("Could not read "))
            + locked + QLatin1Char('.');
        EXPECT_EQ(session->state(), GrepSearchSession::State::failed(expected));
        // The status stays short; the reason is found in the state.
        EXPECT_EQ(session->statusText(), QStringLiteral("Failed"));
        EXPECT_TRUE(session->results().isEmpty());
    }
    // Gives the permissions back, so that the folder can be opened again when the tree is removed.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(GrepSearchScan, LargeFilesAreMappedAndMatchedAcrossWindows)
{
    SearchTree tree;
    // Larger than what is read into memory, with hits on both sides of the matcher's 64 KiB windows.
    QByteArray big;
    big.reserve(6 << 20);
    qint64 line = 0;
    QList<qint64> expected;
    while (big.size() < (6 << 20)) {
        ++line;
        // Besides every 20011th line, a line becomes a hit when it starts in the last five bytes
        // of a 64 KiB window. The word begins three bytes into the line, so from a start at 65531
        // it begins at 65534 and runs over the edge.
        if (line % 20011 == 0 || (big.size() % 65536) > 65530) {
            big += "xx NeedLE yy\n";
            expected.append(line);
        } else {
            big += "some ordinary text of a line\n";
        }
    }
    tree.write(QStringLiteral("big.log"), big);
    GrepSearchRunnerService service;
    auto configuration = searchConfiguration(tree.root(), QStringLiteral("needle"));
    // High enough that the limit cannot hide missing or surplus hits.
    configuration.maxResults = 1'000'000;
    const auto session = runSearch(service, configuration);
    QList<qint64> lines;
    for (const auto& result : session->results())
        lines.append(result.lineNumber);
    EXPECT_EQ(lines, expected);
}

TEST(GrepSearchScan, FilesOfEverySizeAroundTheReadBufferAreMatchedToTheirLastLine)
{
    // One reader takes the files in turn, so its buffer grows and is reused: each file is matched whole,
    // whether it fits the room left by the file before, fills it exactly, or needs more.
    constexpr qsizetype first = qsizetype(search_internal::FileBytesLimits::firstRead);
    // The sizes lie one below, at and one above several limits, and small files follow large ones.
    // A buffer that kept bytes of the file before, or stopped one byte short, would change the
    // hits.
    const std::vector<qsizetype> sizes = {20, first - 1, first, first + 1, 65535, 65536, 65537, 131071,
        131072, 131073, 2 * first, 200000, 100, 1 << 20, (1 << 20) + 1, 65536};
    SearchTree tree;
    QStringList expected;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Each file starts and ends with a hit, so both its first and its last bytes must have
        // been read.
        QByteArray bytes = "needle\n";
        qint64 lines = 1;
        // A further line of 100 bytes is added while it and the six bytes of the final word still
        // fit.
        while (bytes.size() + 100 + 6 <= sizes[i]) {
            bytes += QByteArray(99, 'x') + '\n';
            ++lines;
        }
        bytes += QByteArray(sizes[i] - bytes.size() - 6, 'y') + "needle";
        ASSERT_EQ(bytes.size(), sizes[i]);
        // Two digits keep the order by name the same as the order of the list, which is what makes
        // the files reach the reader in that sequence.
        const QString name = QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        tree.write(name, bytes);
        expected << name + QStringLiteral(":1") << name + QStringLiteral(":%1").arg(lines + 1);
    }
    GrepSearchRunnerService service;
    // One reader has to take all the files; with more, the sizes would be spread over several
    // buffers.
    service.setReaderCount(1);
    const auto session = runSearch(service, searchConfiguration(tree.root(), QStringLiteral("needle")));
    EXPECT_EQ(hitList(session, tree.root()), expected);
    EXPECT_EQ(session->scannedFileCount(), qint64(sizes.size()));
}

TEST(GrepSearchScan, LinesLongerThanTheReadBufferAreMatchedToo)
{
    // Files are read a stretch of lines at a time; a line that does not fit is matched a piece at a time
    // in a larger buffer, or its file whole when the buffer holds other line breaks too.
    SearchTree tree;
    // The long line ends with a hit, and another line follows it, so both the tail of the long
    // line and the return to ordinary reading are checked.
    tree.write(QStringLiteral("a.txt"), "needle\n" + QByteArray(300000, 'x') + "needle\nneedle\n");
    // The CR LF after the long line counts as two breaks: the long line is 2, the empty one 3 and
    // the last hit 4.
    tree.write(QStringLiteral("b.txt"), "needle\n" + QByteArray(3 << 20, 'y') + "\r\nneedle");
    tree.write(QStringLiteral("c.txt"), QByteArray(200000, 'z') + "\rneedle\r");
    // Here the hit lies in the middle of the long line, two megabytes from its start and one from
    // its end. The last line is longer still and has neither a hit nor a break.
    tree.write(QStringLiteral("d.txt"),
        "x\n" + QByteArray(2 << 20, 'w') + "needle" + QByteArray(1 << 20, 'w') + "\nneedle\n"
            + QByteArray(5 << 20, 'v'));
    // Large enough to be matched in parts by several threads, with a stretch in the middle longer than
    // any room whose lines end with CR alone: the file is then matched whole, from its first bytes.
    QByteArray parts;
    QStringList partHits;
    for (int row = 1, line = 1; size_t(parts.size()) < 2 * search_internal::bytesPerPartThread + 777;
         ++row, ++line) {
        if (row == 50000) {
            for (int k = 0; k < 140000; ++k, ++line)
                parts += "plain words\r";
            parts += "needle\n";
        } else {
            parts
                += row % 9973 == 1 ? "row with the needle\n" : "row of plain text without it, long enough\n";
        }
        // Has to come after the rows are written: by then `line` has passed the CR lines and
        // stands on the hit.
        if (row == 50000 || row % 9973 == 1)
            partHits.append(QStringLiteral("e.txt:%1").arg(line));
    }
    tree.write(QStringLiteral("e.txt"), parts);
    QStringList expected
        = {"a.txt:1", "a.txt:2", "a.txt:3", "b.txt:1", "b.txt:4", "c.txt:2", "d.txt:2", "d.txt:3"};
    expected += partHits;
    // The same list is expected from one reader and from four.
    for (const int readers : {1, 4}) {
        SCOPED_TRACE(readers);
        GrepSearchRunnerService service;
        service.setReaderCount(readers);
        const auto session = runSearch(service, searchConfiguration(tree.root(), QStringLiteral("needle")));
        EXPECT_EQ(hitList(session, tree.root()), expected);
    }
}

TEST(GrepSearchScan, AMailFolderAboveTheSearchedFolderLeavesItsFilesOutByDefault)
{
    struct Case
    {
        const char* folder;
        QStringList hits;
    };
    // A part of the path counts as mail when it is exactly "Mail" or ends with ".mbox". "Mailbox"
    // merely begins like it and "mail" differs in case, so files below those are searched.
    const std::vector<Case> cases = {
        {"Mail/inbox", {}},
        {"old.mbox/cur", {}},
        {"Mailbox/inbox", {"a.txt:1"}},
        {"mail/inbox", {"a.txt:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Each case has a tree of its own, so that a folder of an earlier one cannot add hits.
        SearchTree tree;
        const QString root = tree.path(QString::fromLatin1(c.folder));
        tree.write(QString::fromLatin1(c.folder) + QStringLiteral("/a.txt"), "hit\n");
        GrepSearchRunnerService service;
        auto configuration = searchConfiguration(root, QStringLiteral("hit"));
        // The test is about the default, so it first makes sure that nobody set another mode.
        EXPECT_EQ(configuration.emailMode, GrepSearchEmailMode::exclude);
        const auto session = runSearch(service, configuration);
        EXPECT_EQ(hitList(session, root), c.hits);
    }
}

TEST(GrepSearchScan, LargeFilesAreMatchedAStretchAtATimeAsAWhole)
{
    // Files of some megabytes are matched a stretch of lines at a time, and larger ones in parts by
    // several threads: line numbers, previews, the limit and the all-or-nothing rule for bytes that are
    // not text hold across stretches and parts, whatever ends the lines.
    // Three threads for the parts.
    constexpr qsizetype stretches = (3 << 20) + 777,
                        parts = qsizetype(3 * search_internal::bytesPerPartThread) + 777;
    // Leaves the last 4 MiB for hits, so that the parts before them have none to report.
    constexpr qsizetype lastParts = parts - (4 << 20);
    struct Case
    {
        const char* name;
        QByteArray lineBreak;
        QByteArray tail; // after the last line
        qint64 maxResults;
        bool hits;
        qsizetype size = stretches;
        // The expected line numbers take no account of this, so it can be used only in cases
        // without hits.
        QByteArray head = {}; // before the first line
        qsizetype hitsFrom = 0; // no hits before this offset
        bool caseSensitive = false; // then only lines with the query's bytes are looked at
    };
    // Bytes that are not text make the whole file count as no text, wherever they are. That holds
    // even when the limit of 2 was reached long before them, or when they are in a line without
    // the query's bytes, which would not otherwise be looked at. The hits of one part therefore
    // cannot be settled until the other parts are known to be text.
    const std::vector<Case> cases = {
        {"LF", "\n", {}, 1'000'000, true},
        {"CR LF", "\r\n", {}, 1'000'000, true},
        {"CR alone, no LF to cut at", "\r", {}, 1'000'000, true},
        {"not text at the very end", "\n", "\xFF\n", 1'000'000, false},
        {"not text past the limit", "\n", "\xFF\n", 2, false},
        {"a long run of stray continuation bytes", "\n", QByteArray(3 << 19, '\x80'), 1'000'000, false},
        {"LF, in parts", "\n", {}, 1'000'000, true, parts},
        {"CR LF, in parts", "\r\n", {}, 1'000'000, true, parts},
        {"CR alone, in parts", "\r", {}, 1'000'000, true, parts},
        {"the limit in the first part", "\n", {}, 5, true, parts},
        {"not text at the very end, in parts", "\n", "\xFF\n", 1'000'000, false, parts},
        {"not text in the first part, before any hit", "\n", {}, 1'000'000, false, parts, "\xFF\n",
            lastParts},
        {"hits in the last parts alone", "\n", {}, 1'000'000, true, parts, {}, lastParts},
        {"not text where no line is looked at, before any hit", "\n", {}, 1'000'000, false, parts, "\xFF\n",
            lastParts, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchTree tree;
        QByteArray bytes = c.head;
        QList<qint64> expected;
        QStringList previews;
        // A break of two characters ends two lines, with an empty one between them.
        const qint64 linesPerRow = c.lineBreak.size();
        for (qint64 row = 0; bytes.size() < c.size; ++row) {
            // Rows 7, 5006, 10005 and so on are hits, far enough apart to fall into different
            // stretches.
            const bool hit = row % 4999 == 7 && bytes.size() >= c.hitsFrom;
            const QByteArray text = hit ? "row " + QByteArray::number(row) + " holds the needle"
                                        : "row " + QByteArray::number(row) + " is plain text of no interest";
            bytes += text + c.lineBreak;
            if (hit) {
                const qint64 line = row * linesPerRow + 1;
                expected.append(line);
                previews.append(QString::fromLatin1(text));
            }
        }
        bytes += c.tail;
        tree.write(QStringLiteral("big.txt"), bytes);
        GrepSearchRunnerService service;
        service.setReaderCount(4);
        auto configuration = searchConfiguration(tree.root(), QStringLiteral("needle"));
        configuration.maxResults = c.maxResults;
        configuration.caseSensitive = c.caseSensitive;
        const auto session = runSearch(service, configuration);
        QList<qint64> lines;
        QStringList shown;
        for (const GrepSearchResult& result : session->results()) {
            lines.append(result.lineNumber);
            shown.append(result.preview);
        }
        // For these cases the lists built above say where hits would have been, and none of them
        // may be reported.
        if (!c.hits) {
            EXPECT_TRUE(lines.isEmpty());
            continue;
        }
        // Guards the test itself: with ten hits or fewer, the limits of 2 and 5 might cut little
        // or nothing.
        ASSERT_GT(expected.size(), 10);
        expected = expected.mid(0, c.maxResults);
        previews = previews.mid(0, c.maxResults);
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(shown, previews);
    }
}

TEST(GrepSearchScan, AHitInALineOfGigabytesIsPreviewedAroundItself)
{
    // Sparse files: zero bytes without a line break, which take no room on disk. Only a window around
    // the hit is decoded, whatever the match rule; the rules that decode lines are tried on a line of
    // some megabytes, the plain search on one of gigabytes.
    SearchTree tree;
    const auto writeSparse = [&](const QString& relative, qint64 hitOffset) {
        tree.mkdir(QFileInfo(relative).path());
        QFile file(tree.path(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("first line\n");
        EXPECT_TRUE(file.seek(hitOffset - 2));
        file.write("\xC3\xA9 Needle here\nlast line\n");
    };
    // The offset is above 2^31, so it does not fit a signed 32-bit number.
    writeSparse(QStringLiteral("gigabytes/sparse.bin"), (qint64(2) << 30) + 12345);
    writeSparse(QStringLiteral("megabytes/sparse.bin"), (qint64(40) << 20) + 12345);
    struct Case
    {
        const char* folder;
        QString query;
        bool regex;
        qint64 context;
    };
    const std::vector<Case> cases = {
        {"gigabytes", QStringLiteral("Needle"), false, 1},
        {"megabytes", QStringLiteral("Nee+dle h"), true, 0},
        {"megabytes", QStringLiteral("NEEDLE"), false, 0}, // folded, from the line's non-ASCII letter
    };
    GrepSearchRunnerService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        GrepSearchConfiguration configuration
            = searchConfiguration(tree.path(QString::fromLatin1(c.folder)), c.query);
        configuration.usesRegex = c.regex;
        // Makes the first two cases keep the case. The third folds it, and its query in capitals
        // must still find "Needle".
        configuration.caseSensitive = c.regex || c.context > 0;
        configuration.contextLineCount = c.context;
        const auto session = runSearch(service, configuration);
        ASSERT_TRUE(session);
        ASSERT_EQ(session->results().size(), 1);
        const GrepSearchResult& hit = session->results().first();
        EXPECT_EQ(hit.lineNumber, 2);
        // The long line is cut to some 400 characters, and the rest of the bound leaves room for
        // the numbers and the short lines around it.
        EXPECT_LE(hit.preview.size(), 460);
        // The letter of two bytes shows that the window is decoded properly just before the hit.
        EXPECT_TRUE(hit.preview.contains(QStringLiteral("\u00E9 Needle here")))
            << hit.preview.right(40).toStdString();
        if (c.context > 0) {
            EXPECT_TRUE(hit.preview.startsWith(QStringLiteral("  1: first line\n> 2: \u2026")));
            EXPECT_TRUE(hit.preview.endsWith(QStringLiteral("\u00E9 Needle here\n  3: last line")));
        } else {
            EXPECT_TRUE(hit.preview.startsWith(QStringLiteral("\u2026")));
            EXPECT_TRUE(hit.preview.endsWith(QStringLiteral("\u00E9 Needle here")));
        }
    }
}

TEST(GrepSearchScan, KeepsListingOrderBeyondTheEntriesInFlight)
{
    // More entries than the pipeline holds in flight at once, so its slots are reused.
    SearchTree tree;
    QStringList expected;
    // Files 0 to 8399 go into nine folders, the last with 400 files. Every seventh is a hit, which
    // makes 1200.
    for (int i = 0; i < 8400; ++i) {
        const QString name
            = QStringLiteral("d%1/f%2.txt").arg(i / 1000).arg(i % 1000, 4, 10, QLatin1Char('0'));
        tree.write(name, i % 7 == 0 ? "x\nhit\n" : "miss\n");
        if (i % 7 == 0)
            expected.append(name + QStringLiteral(":2"));
    }
    // One digit for the folder and four for the file make the order of the strings equal to the
    // order of the walk.
    expected.sort();
    for (const int readers : {1, 3, 8}) {
        GrepSearchRunnerService service;
        service.setReaderCount(readers);
        auto configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
        const auto session = runSearch(service, configuration);
        EXPECT_EQ(hitList(session, tree.root()), expected) << readers;
        EXPECT_EQ(session->scannedFileCount(), 8400) << readers;
        // No file holds this: no result hurries the committing on, yet every entry is counted and the
        // walk gets its room back.
        const auto none = runSearch(service, searchConfiguration(tree.root(), QStringLiteral("absent")));
        EXPECT_TRUE(none->results().isEmpty()) << readers;
        EXPECT_EQ(none->scannedFileCount(), 8400) << readers;
        EXPECT_EQ(none->state(), GrepSearchSession::State::succeeded()) << readers;
    }
}

TEST(GrepSearchScan, KeepsTheWalkOrderOfADeepTreeListedAhead)
{
    // More folders than are listed ahead of the walk, nested three deep, with files beside folders; with
    // short names, and with top folders whose long names begin alike, so that their paths differ only far
    // in, and some of which begin with the whole name of another ("a02" and "a02-more").
    for (const QString& top : {QStringLiteral("a%1"), QStringLiteral("a-long-name-all-begin-with-%1")}) {
        SearchTree tree;
        QStringList expected;
        for (int a = 0; a < 9; ++a) {
            const QString topName
                = top.arg(a / 2, 2, 10, QLatin1Char('0')) + (a % 2 ? QStringLiteral("-more") : QString());
            for (int b = 0; b < 9; ++b) {
                for (int c = 0; c < 9; ++c) {
                    const QString folder = QStringLiteral("%1/b%2/c%3")
                                               .arg(topName)
                                               .arg(b, 2, 10, QLatin1Char('0'))
                                               .arg(c, 2, 10, QLatin1Char('0'));
                    tree.write(folder + QStringLiteral("/f.txt"), (a + b + c) % 5 == 0 ? "hit\n" : "miss\n");
                    if ((a + b + c) % 5 == 0)
                        expected.append(folder + QStringLiteral("/f.txt:1"));
                }
                const QString beside
                    = QStringLiteral("%1/b%2.txt").arg(topName).arg(b, 2, 10, QLatin1Char('0'));
                // A file named like the folder beside it plus ".txt". Compared as plain strings,
                // "b00.txt" would come before "b00/c00", because the full stop sorts before the
                // slash. The expected list is therefore kept as built and not sorted.
                tree.write(beside, "hit\n");
                expected.append(beside + QStringLiteral(":1"));
            }
        }
        // Built in the walk's order: a folder's contents come before the file named like it plus ".txt", and
        // before the folder named like it plus "-more".
        for (const int readers : {1, 8}) {
            GrepSearchRunnerService service;
            service.setReaderCount(readers);
            const auto session = runSearch(service, searchConfiguration(tree.root(), QStringLiteral("hit")));
            const QStringList hits = hitList(session, tree.root());
            // The sizes must agree first, because the comparison below steps through both lists by
            // the length of one.
            ASSERT_EQ(hits.size(), expected.size()) << readers;
            // Finds the first difference, so that a failure names one entry instead of printing
            // both lists.
            const auto mismatch = std::mismatch(hits.begin(), hits.end(), expected.begin());
            EXPECT_TRUE(mismatch.first == hits.end())
                << readers << ": " << qPrintable(*mismatch.first) << " where " << qPrintable(*mismatch.second)
                << " belongs";
            // 729 files in the innermost folders and 81 beside the folders of the middle level,
            // 810 in all.
            EXPECT_EQ(session->scannedFileCount(), 9 * 9 * 9 + 9 * 9) << readers;
        }
    }
}

TEST(GrepSearchScan, ASearchThatStopsEarlyLetsGoOfEveryFolderItListed)
{
    // Folders listed ahead of the walk hold descriptors; a search that stops before the walk comes to
    // them, at the limit or cancelled, must still close every one.
    SearchTree tree;
    // Spreads 600 files over as many folders: 6 at the top, 10 in each of those and 10 again in
    // each of these.
    for (int i = 0; i < 600; ++i)
        tree.write(QStringLiteral("a%1/b%2/c%3/f.txt").arg(i / 100).arg(i / 10 % 10).arg(i % 10), "hit\n");
    // Counts the entries of this process's descriptor folder on Linux. Reading the folder opens a
    // descriptor itself, but it does so in both counts and cancels out.
    const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    for (const bool cancel : {false, true}) {
        for (const int readers : {1, 8}) {
            const qsizetype before = openDescriptors();
            GrepSearchRunnerService service;
            service.setReaderCount(readers);
            auto configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
            // The first hit ends the search, with nearly all folders still to come.
            configuration.maxResults = 1;
            auto start = service.start(configuration);
            ASSERT_TRUE(start);
            const std::shared_ptr<GrepSearchSession> session = *start;
            if (cancel)
                session->cancel();
            // The workers must have ended before the count, since one still running may rightly
            // hold a folder open.
            ASSERT_TRUE(session->task()->waitForFinished(std::chrono::seconds(120))) << cancel << readers;
            drainEvents();
            // The service is still alive here, so the descriptors must be closed by the end of the
            // search and not by its destruction.
            EXPECT_EQ(openDescriptors(), before) << cancel << " " << readers;
        }
    }
}

TEST(GrepSearchScan, TheLimitCutsTheListingWhereverEntriesAreCommitted)
{
    // Many small files, each one hit: the limit falls inside whatever run of entries is committed at once.
    SearchTree tree;
    for (int i = 0; i < 3000; ++i)
        tree.write(QStringLiteral("d%1/f%2.txt").arg(i / 500).arg(i % 500, 3, 10, QLatin1Char('0')), "hit\n");
    for (const qint64 limit : {1, 777, 2999}) {
        for (const int readers : {1, 8}) {
            GrepSearchRunnerService service;
            service.setReaderCount(readers);
            auto configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
            configuration.maxResults = limit;
            const auto session = runSearch(service, configuration);
            const QStringList hits = hitList(session, tree.root());
            // Stops before the last hit is asked for, which an empty list would not have.
            ASSERT_EQ(hits.size(), limit) << limit << " " << readers;
            // Files are numbered from 0, so the last hit is number limit - 1: for 777 it is 776,
            // which is `d1/f276.txt`.
            EXPECT_EQ(hits.last(),
                QStringLiteral("d%1/f%2.txt:1")
                    .arg((limit - 1) / 500)
                    .arg((limit - 1) % 500, 3, 10, QLatin1Char('0')))
                << limit << " " << readers;
            // The entries after the one that reached the limit are not counted.
            EXPECT_EQ(session->scannedFileCount(), limit) << limit << " " << readers;
            EXPECT_EQ(session->state(), GrepSearchSession::State::succeeded());
        }
    }
}

TEST(GrepSearchScan, CancellingStopsTheWorkersPromptly)
{
    SearchTree tree;
    // About 24 megabytes in 120 files, so that two readers still have work in hand when the cancel
    // comes.
    for (int i = 0; i < 120; ++i)
        tree.write(QStringLiteral("d%1/f%2.txt").arg(i % 10).arg(i), QByteArray(200000, 'a') + "\nhit\n");
    GrepSearchRunnerService service;
    service.setReaderCount(2);
    auto configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
    configuration.maxResults = 1'000'000;
    auto start = service.start(configuration);
    ASSERT_TRUE(start);
    const std::shared_ptr<GrepSearchSession> session = *start;
    // Taken before cancelling, so that waiting for the workers does not depend on what the session
    // keeps afterwards.
    const auto task = session->task();
    session->cancel();
    // The state changes within the call, without waiting for the workers to stop.
    EXPECT_EQ(session->state(), GrepSearchSession::State::cancelled());
    EXPECT_EQ(session->statusText(), QStringLiteral("Cancelled"));
    EXPECT_TRUE(task->isCancelled());
    EXPECT_TRUE(task->waitForFinished(std::chrono::seconds(5)));
    drainEvents(); // the workers are done: all they delivered is queued
    // Nothing delivered after the cancel changes the session.
    EXPECT_EQ(session->state(), GrepSearchSession::State::cancelled());
    // No events ran between the start and the cancel, so whatever was found could only arrive
    // afterwards, when the session no longer takes it.
    EXPECT_TRUE(session->results().isEmpty());
    // Cancelling a second time changes nothing.
    session->cancel();
    EXPECT_EQ(session->state(), GrepSearchSession::State::cancelled());
}

TEST(GrepSearchScan, BundlesOfASelectedKindAreOneEntry)
{
    // A folder is entered unless its extension makes it a bundle of a kind being searched.
    SearchTree tree;
    tree.write(QStringLiteral("A.scptd/Contents/Resources/Scripts/main.scpt"), "hit");
    // The extension is recognised in capitals too, and the script is found directly in `Resources`
    // as well as in its `Scripts` folder.
    tree.write(QStringLiteral("B.SCPTD/Contents/Resources/main.scpt"), "hit");
    // This folder is called "scptd" but has no extension, so it is entered like any other.
    tree.write(QStringLiteral("scptd/inner.scpt"), "hit");
    tree.write(QStringLiteral("plain/one.applescript"), "hit\n");
    struct Case
    {
        const char* name;
        std::function<void(GrepSearchConfiguration&)> change;
        QStringList hits;
        qint64 scanned;
    };
    const auto scripts
        = [](GrepSearchConfiguration& c) { c.fileTypeFilters = {GrepSearchFileTypeFilter::appleScript}; };
    // When scripts are the selected kind, a bundle is one entry and its inside is not listed. With
    // the default filters it is an entry and is entered besides, so the script inside gives a
    // second hit and six files are counted. Capitals sort before small letters, which puts
    // "B.SCPTD" ahead of "plain".
    const std::vector<Case> cases = {
        {"script bundles", scripts,
            {"A.scptd:1", "B.SCPTD:1", "plain/one.applescript:1", "scptd/inner.scpt:1"}, 4},
        {"top level only",
            [&](auto& c) {
                // Adds to the first case, so the filter is the same and only the depth differs.
                // Bundles at the top still count, since they are entries and not subfolders.
                scripts(c);
                c.includesSubfolders = false;
            },
            {"A.scptd:1", "B.SCPTD:1"}, 2},
        {"every text file", [](auto&) {},
            {"A.scptd:1", "A.scptd/Contents/Resources/Scripts/main.scpt:1", "B.SCPTD:1",
                "B.SCPTD/Contents/Resources/main.scpt:1", "plain/one.applescript:1", "scptd/inner.scpt:1"},
            6},
    };
    GrepSearchRunnerService service;
    for (const Case& c : cases) {
        GrepSearchConfiguration configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
        configuration.appleScriptContentMode = GrepSearchAppleScriptContentMode::search;
        c.change(configuration);
        const auto session = runSearch(service, configuration);
        ASSERT_TRUE(session) << c.name;
        // Compared as one joined string, so that a failure prints both lists in readable form.
        EXPECT_EQ(hitList(session, tree.root()).join(QLatin1Char(' ')).toStdString(),
            c.hits.join(QLatin1Char(' ')).toStdString())
            << c.name;
        EXPECT_EQ(session->scannedFileCount(), c.scanned) << c.name;
    }
}

TEST(GrepSearchScan, EveryResultHasARandomIdOfItsOwn)
{
    // The result window finds results by id; readers draw ids each on their own.
    SearchTree tree;
    // Two hits in each of 400 files, so that ids must differ within a file as well as between
    // readers.
    for (int i = 0; i < 400; ++i)
        tree.write(QStringLiteral("d%1/f%2.txt").arg(i % 4).arg(i), "hit\nhit\n");
    GrepSearchRunnerService service;
    service.setReaderCount(8);
    const auto session = runSearch(service, searchConfiguration(tree.root(), QStringLiteral("hit")));
    ASSERT_EQ(session->results().size(), 800);
    QSet<QUuid> ids;
    for (const GrepSearchResult& result : session->results()) {
        EXPECT_EQ(result.id.version(), QUuid::Random);
        EXPECT_EQ(result.id.variant(), QUuid::DCE);
        ids.insert(result.id);
    }
    // A set drops duplicates, so its size equals the number of results only if all ids differ.
    EXPECT_EQ(ids.size(), 800);
}

TEST(GrepSearchScan, ManyResultsArriveInOrderAcrossDeliveries)
{
    // More results than go to the main thread at once, and a list long enough to grow in large steps.
    SearchTree tree;
    QByteArray lines;
    // One miss and eight hits in turn, which makes 500 misses and 4000 hits in 4500 lines, and
    // 80000 hits in the 20 files.
    for (int i = 0; i < 4500; ++i)
        lines += i % 9 == 0 ? "miss\n" : "hit\n";
    for (int f = 0; f < 20; ++f)
        tree.write(QStringLiteral("f%1.txt").arg(f, 2, 10, QLatin1Char('0')), lines);
    GrepSearchRunnerService service;
    for (const qint64 limit : {qint64(50000), qint64(1'000'000)}) {
        auto configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
        configuration.maxResults = limit;
        const auto session = runSearch(service, configuration);
        const GrepSearchResults& results = session->results();
        ASSERT_EQ(results.size(), std::min<qint64>(limit, 80000)) << limit;
        for (qsizetype i = 0; i < results.size(); ++i) {
            const qsizetype file = i / 4000, hit = i % 4000;
            // Each run of eight hits follows a miss.
            const qint64 line = hit / 8 * 9 + hit % 8 + 2;
            // Stops at the first wrong result, since after one slip the many thousands that follow
            // would fail too.
            ASSERT_EQ(
                results[i].fileURL.fileName(), QStringLiteral("f%1.txt").arg(file, 2, 10, QLatin1Char('0')))
                << limit << " " << i;
            ASSERT_EQ(results[i].lineNumber, line) << limit << " " << i;
            ASSERT_EQ(results[i].preview, QStringLiteral("hit")) << limit << " " << i;
        }
        EXPECT_EQ(session->state(), GrepSearchSession::State::succeeded()) << limit;
        // 50000 hits are twelve files of 4000 and half of the thirteenth, so the search stops
        // there. The higher limit is not reached and all 20 files count.
        EXPECT_EQ(session->scannedFileCount(), limit < 80000 ? 13 : 20) << limit;
    }
}

TEST(GrepSearchScan, PreviewsAreReadWhenShownFromTheFileAsItIsThen)
{
    // Results keep where their lines are; a file that shrank or went away since shows an empty preview.
    SearchTree tree;
    const QString a = tree.write(QStringLiteral("a.txt"), "one\ntwo hit\nthree\n");
    tree.write(QStringLiteral("b.txt"), QByteArray(5000, 'x') + "\nlast hit\n");
    GrepSearchRunnerService service;
    auto configuration = searchConfiguration(tree.root(), QStringLiteral("hit"));
    configuration.contextLineCount = 1;
    const auto session = runSearch(service, configuration);
    const GrepSearchResults& results = session->results();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results.preview(0), QStringLiteral("  1: one\n> 2: two hit\n  3: three"));
    EXPECT_TRUE(results.preview(1).endsWith(QStringLiteral("x\u2026\n> 2: last hit\n  3: ")));
    EXPECT_EQ(results.fileURL(0), QUrl::fromLocalFile(a));

    // The new content is far shorter than the place where the hit was, so there is nothing left to
    // read at that position.
    tree.write(QStringLiteral("b.txt"), "short\n");
    QFile::remove(a);
    GrepSearchResults copy = results; // reads the files afresh
    EXPECT_EQ(copy.preview(1), QString());
    EXPECT_EQ(copy.preview(0), QString());
    // The line number is kept with the result and does not depend on the file.
    EXPECT_EQ(copy.lineNumber(1), 2);
}

TEST(GrepSearchScan, AWaitingHelperRunsTheWorkHandedToItOnceOrEndsWithoutIt)
{
    using search_internal::WaitingHelper;
    // Not started yet: there is no thread to hand work to.
    {
        auto helper = std::make_shared<WaitingHelper>();
        // The helper refuses, and the work must not run later either: it would report a failure.
        EXPECT_FALSE(helper->take([] { ADD_FAILURE(); }));
        helper->close();
    }
    // Started: the work runs once, on the helper's own thread, which the taker joins.
    {
        auto helper = std::make_shared<WaitingHelper>();
        WaitingHelper::start(helper);
        int runs = 0;
        std::thread::id ranOn;
        // The thread passes to the caller, who must join it, because destroying a `std::thread`
        // that is still joinable ends the program. The work refers to local variables, which is
        // sound because the join comes before they go.
        std::optional<std::thread> thread = helper->take([&] {
            ranOn = std::this_thread::get_id();
            ++runs;
        });
        ASSERT_TRUE(thread);
        // A helper takes work once. The second request is refused whether or not the first has
        // finished.
        EXPECT_FALSE(helper->take([] { ADD_FAILURE(); }));
        thread->join();
        // The join orders the thread's writes before these reads, so plain variables are enough.
        EXPECT_EQ(runs, 1);
        EXPECT_NE(ranOn, std::this_thread::get_id());
        helper->close();
    }
    // Closed with no work, before or after its start (a search that ends first): the thread ends.
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst);
        auto helper = std::make_shared<WaitingHelper>();
        if (!closedFirst)
            WaitingHelper::start(helper);
        // Nobody took the thread here, so nobody can join it. Closing has to be enough to let it
        // end, also when the start comes later.
        helper->close();
        if (closedFirst)
            WaitingHelper::start(helper);
        EXPECT_FALSE(helper->take([] { ADD_FAILURE(); }));
        // Its thread holds the helper until it ends.
        EXPECT_TRUE(waitUntil([&] { return helper.use_count() == 1; }));
    }
}

TEST(GrepSearchSession, FollowsTheStateRules)
{
    // Built without a task, which shows that the state rules do not need a running search. The
    // query is trimmed on the way in.
    GrepSearchSession session(
        QStringLiteral("T"), QStringLiteral("  q \n"), QUrl::fromLocalFile(QStringLiteral("/")));
    EXPECT_EQ(session.query(), QStringLiteral("q"));
    EXPECT_EQ(session.statusText(), QStringLiteral("Searching"));
    const auto result = [](int line) {
        return GrepSearchResult {QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/a")), line, {}};
    };
    // The limit is for the whole list and not for one call: two of these three are kept, and the
    // next call adds nothing.
    session.appendGrepSearchResults({result(1), result(2), result(3)}, 2);
    EXPECT_EQ(session.results().size(), 2);
    session.appendGrepSearchResults({result(4)}, 2);
    EXPECT_EQ(session.results().size(), 2);
    session.addScannedFiles(3);
    session.finishGrepSearchSession(GrepSearchSession::State::succeeded());
    EXPECT_EQ(session.statusText(), QStringLiteral("Found 2 matches"));
    // The session has already succeeded, and the first end is final. Cancelling, failing, counting
    // and appending afterwards must leave the state, the three files and the two results as they
    // are, even though the last call has room for ten.
    session.cancel();
    session.finishGrepSearchSession(GrepSearchSession::State::failed(QStringLiteral("x")));
    session.addScannedFiles(1);
    session.appendGrepSearchResults({result(5)}, 10);
    EXPECT_EQ(session.state(), GrepSearchSession::State::succeeded());
    EXPECT_EQ(session.scannedFileCount(), 3);
    EXPECT_EQ(session.results().size(), 2);
}

} // namespace
} // namespace lumarel::test
