#include "search/SearchFixture.h"
#include "search/internal/TextMatcher.h"
#include "search/internal/Utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace lumarel::test {
namespace {

using namespace search_internal;

// Valid UTF-8 texts long enough for the block loops, made of words, the query in several cases, a
// decomposed accent, other non-ASCII text and every kind of line break, including its near misses.
std::string randomText(std::mt19937& random)
{
    static const std::vector<std::string> pieces = {"a", "static ", "StAtIc", "sta\xCC\x81tic", "  ", "x",
        "\n", "\r", "\r\n", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xA7",
        "\xC2\x84", "\xC3\xA9", "tic", "sta", "0123456789abcdef",
        // Characters that fold apart from ASCII (a quote, CJK), and ones that fold into it or vanish: the
        // Kelvin sign, long s, a dotted capital I, a lone combining accent, one outside the first plane.
        "\xE2\x80\x99", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE2\x84\xAA", "\xC5\xBF", "\xC4\xB0", "\xCC\x81",
        "\xF0\x9F\x98\x80",
        // Sharp s, a ligature and a Hangul syllable, which fold or decompose into more than one character.
        "\xC3\x9F", "\xEF\xAC\x80", "\xEA\xB0\x80",
        // Letters with a diacritic that fold to a letter of the queries, and letters to put beside them.
        "\xC3\xAF", "\xC3\xA1", "c", "t", "st", "ti",
        // A capital A with diaeresis, a dash and a first strong isolate.
        "\xC3\x84", "\xE2\x80\x94", "\xE2\x81\xA8"};
    std::string text;
    const size_t count = random() % 40;
    for (size_t i = 0; i < count; ++i)
        text += pieces[random() % pieces.size()];
    return text;
}

const unsigned char* bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The scans pass blocks without candidates 32 bytes at a time where the processor can, else 16 at a time:
// each way is checked.
class ByteScan : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { TextMatcher::allowWideVectors(GetParam()); }
    void TearDown() override { TextMatcher::allowWideVectors(true); }
};

INSTANTIATE_TEST_SUITE_P(VectorWidths, ByteScan, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Wide" : "Narrow"; });

TEST(ByteLines, LineEndsAndStartsAreFoundAsByteByByte)
{
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const std::string text = randomText(random);
        const unsigned char* p = bytes(text);
        const size_t n = text.size();
        for (size_t at = 0; at <= n; ++at) {
            size_t end = at;
            while (end < n && lineBreakLength(p, n, end) == 0)
                ++end;
            ASSERT_EQ(lineEnd(p, n, at), end) << "\"" << text << "\" from " << at;
            size_t start = at;
            while (start > 0 && lineBreakBefore(p, start) == 0)
                --start;
            ASSERT_EQ(lineStart(p, at), start) << "\"" << text << "\" back from " << at;
        }
    }
}

// Valid UTF-8 is what the standard allows and nothing else, wherever a character stands: at the start, in
// the middle or at the end of a block, cut by a block's end, or cut by the end of the bytes.
TEST(ByteLines, TextIsValidUtf8ExactlyAsTheStandardSays)
{
    struct Case
    {
        const char* name;
        std::string character;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"two bytes", "\xC3\xA9", true},
        {"smallest of two bytes", "\xC2\x80", true},
        {"three bytes", "\xE2\x80\x99", true},
        {"smallest of three bytes", "\xE0\xA0\x80", true},
        {"last before the surrogates", "\xED\x9F\xBF", true},
        {"first after the surrogates", "\xEE\x80\x80", true},
        {"byte order mark", "\xEF\xBB\xBF", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"largest character", "\xF4\x8F\xBF\xBF", true},
        {"several in a row", "\xC3\xA9\xE2\x80\x99\xF0\x9F\x98\x80\xC3\xA9", true},
        {"overlong two bytes", "\xC0\x80", false},
        {"overlong two bytes, C1", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"last surrogate", "\xED\xBF\xBF", false},
        {"past the largest character", "\xF4\x90\x80\x80", false},
        {"lead byte F5", "\xF5\x80\x80\x80", false},
        {"byte FF", "\xFF", false},
        {"lone continuation", "\x80", false},
        {"continuation after a whole character", "\xC3\xA9\xBF", false},
        {"lead before ASCII",
            "\xC3"
            "A",
            false},
        {"three-byte lead cut after one",
            "\xE2\x80"
            "A",
            false},
        {"four-byte lead cut after two",
            "\xF0\x9F\x98"
            "A",
            false},
        {"lead before a lead", "\xC3\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        // Before it: 0 to 130 bytes of ASCII, across the ends of blocks of 32 and 128; after it: none, a
        // little, or more than a block.
        for (size_t before = 0; before <= 130; ++before) {
            for (const size_t after : {size_t(0), size_t(1), size_t(5), size_t(40), size_t(140)}) {
                const std::string text = std::string(before, 'a') + c.character + std::string(after, 'b');
                EXPECT_EQ(isValidUtf8(bytes(text), text.size()), c.valid)
                    << c.name << " after " << before << " bytes, before " << after;
            }
        }
    }
    // A character cut by the end of the bytes.
    for (const std::string cut : {"\xC3", "\xE2\x80", "\xF0\x9F\x98", "\xF0"}) {
        for (size_t before = 0; before <= 130; ++before) {
            const std::string text = std::string(before, 'a') + cut;
            EXPECT_FALSE(isValidUtf8(bytes(text), text.size())) << "cut after " << before << " bytes";
        }
    }
    EXPECT_TRUE(isValidUtf8(nullptr, 0));
    // Every text made of valid pieces is valid, and a byte past what a character allows in it is not.
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        std::string text = randomText(random) + randomText(random) + randomText(random) + randomText(random);
        ASSERT_TRUE(isValidUtf8(bytes(text), text.size())) << text;
        text.insert(random() % (text.size() + 1), "\xFE");
        ASSERT_FALSE(isValidUtf8(bytes(text), text.size())) << text;
    }
}

// Bytes that are no text anywhere in a file leave it without hits, wherever they stand: in a line of
// characters that fold apart from the query, in a line that has to be folded, in the hit's line, after it.
TEST_P(ByteScan, BytesThatAreNoTextLeaveTheFileWithoutHitsWhereverTheyStand)
{
    TextMatcher matcher(searchConfiguration(QStringLiteral("/"), QStringLiteral("needle")));
    std::string filler;
    for (int i = 0; i < 200; ++i)
        filler += "plain words \xE2\x80\x9Cquoted\xE2\x80\x9D caf\xC3\xA9\n";
    const std::string hit = "the NeedLe is here\n";
    struct Case
    {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"among characters that fold apart", "\xE2\x80\x9C\xE2\x80 \xE2\x80\x9D\n" + filler + hit},
        {"a surrogate", filler + "\xE2\x80\x9C\xED\xA0\x80\n" + hit},
        {"in a line that is folded",
            filler
                + "n\xC3\xA9\xFF"
                  "edle\n"
                + hit},
        {"in the hit's line", filler + "the NeedLe \xC3(\n"},
        {"after the hit", hit + filler + "\xC3(\n" + filler},
        {"cut at the very end", hit + filler + "\xE2\x80"},
    };
    std::vector<TextMatcher::LineHit> hits;
    ASSERT_TRUE(matcher.scanBytes(bytes(filler + hit), filler.size() + hit.size(), 10, nullptr, hits));
    ASSERT_EQ(hits.size(), 1u);
    for (const Case& c : cases) {
        EXPECT_FALSE(matcher.scanBytes(bytes(c.text), c.text.size(), 10, nullptr, hits)) << c.name;
        EXPECT_TRUE(hits.empty()) << c.name;
    }
}

// The line of a hit after a long stretch without one, and a whole text's line breaks, are counted as
// byte by byte, whatever the breaks (of one, two or three bytes) and wherever they fall.
TEST_P(ByteScan, LineBreaksAreCountedAcrossLongStretches)
{
    GrepSearchConfiguration configuration = searchConfiguration(QStringLiteral("/"), QStringLiteral("zzhit"));
    TextMatcher matcher(configuration);
    const auto breaksIn = [](const std::string& text, size_t to) {
        const unsigned char* p = bytes(text);
        qint64 count = 0;
        for (size_t i = 0; i < to;) {
            const size_t length = lineBreakLength(p, text.size(), i);
            count += length ? 1 : 0;
            i += length ? length : 1;
        }
        return count;
    };
    std::mt19937 random(9);
    std::vector<TextMatcher::LineHit> hits;
    for (int round = 0; round < 300; ++round) {
        std::string stretch;
        // Some stretches of tens of kilobytes: many blocks passed at a time, and where they end.
        const int pieces = int(random() % 40) + (round % 10 == 0 ? 400 : 0);
        for (int i = 0; i < pieces; ++i)
            stretch += randomText(random);
        // Up to 40 random texts (a few kilobytes) before the hit.
        const std::string text = stretch + "\nzzhit" + randomText(random);
        ASSERT_TRUE(matcher.scanBytes(bytes(text), text.size(), 10, nullptr, hits));
        ASSERT_EQ(hits.size(), 1u) << text;
        EXPECT_EQ(hits[0].lineIndex, breaksIn(text, stretch.size() + 1)) << text;
        qint64 lineBreaks = -1;
        ASSERT_TRUE(matcher.scanBytes(bytes(stretch), stretch.size(), 10, nullptr, hits, &lineBreaks));
        EXPECT_TRUE(hits.empty());
        EXPECT_EQ(lineBreaks, breaksIn(stretch, stretch.size())) << stretch;
    }
}

// The file scan (byte search, line counting, non-ASCII candidates) finds the lines that matching each
// line on its own finds.
TEST_P(ByteScan, TheFileScanFindsTheLinesThatMatchOneByOne)
{
    struct Case
    {
        const char* query;
        bool caseSensitive;
    };
    const std::vector<Case> cases = {
        {"static", false},
        {"tic", false},
        {"StAtIc", true},
        {"\xC3\xA9", false},
        {"tick", false},
        {"ti", false},
        {"ss", false},
        {"\xE2\x80\x99", false},
        {"xa", false},
        {"c0", false},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        GrepSearchConfiguration configuration
            = searchConfiguration(QStringLiteral("/"), QString::fromUtf8(c.query));
        configuration.caseSensitive = c.caseSensitive;
        TextMatcher matcher(configuration);
        std::vector<TextMatcher::LineHit> hits;
        for (int round = 0; round < 300; ++round) {
            // From a few bytes to a few kilobytes, some of tens of kilobytes: many blocks without a
            // candidate between the lines.
            std::string text;
            for (int piece = 0; piece < 3 + round % 25 + (round % 10 == 0 ? 400 : 0); ++piece)
                text += randomText(random);
            const unsigned char* p = bytes(text);
            const size_t n = text.size();
            std::vector<TextMatcher::LineHit> expected;
            size_t start = 0;
            qint64 index = 0;
            for (;;) {
                size_t end = start;
                while (end < n && lineBreakLength(p, n, end) == 0)
                    ++end;
                if (matcher.matches(decodeUtf8(p + start, end - start, start == 0)))
                    expected.push_back({index, start, end});
                if (end == n)
                    break;
                start = end + lineBreakLength(p, n, end);
                ++index;
            }
            ASSERT_TRUE(matcher.scanBytes(p, n, 1000, nullptr, hits));
            ASSERT_EQ(hits.size(), expected.size()) << c.query << " in \"" << text << "\"";
            for (size_t i = 0; i < hits.size(); ++i) {
                EXPECT_EQ(hits[i].lineIndex, expected[i].lineIndex) << c.query << " in \"" << text << "\"";
                EXPECT_EQ(hits[i].start, expected[i].start) << c.query << " in \"" << text << "\"";
                EXPECT_EQ(hits[i].end, expected[i].end) << c.query << " in \"" << text << "\"";
            }
        }
    }
}

// After many lines of a character that folds apart, its neighbour in how the scan tells characters apart
// still counts: a letter that folds into the query is found (a capital A with diaeresis beside a control
// character, an i with diaeresis beside a macron), and a line separator still ends a line (beside a
// first strong isolate, and after a diaeresis, which has the same place among the Latin-1 characters).
TEST_P(ByteScan, CharactersAreToldApartFromTheirNeighboursThatFoldApart)
{
    struct Case
    {
        const char* apart;
        const char* hit;
        const char* lineBreak;
    };
    const std::vector<Case> cases = {
        {"\xC2\x84", "st\xC3\x84tic", "\n"},
        {"\xC2\xAF",
            "stat\xC3\xAF"
            "c",
            "\n"},
        {"\xE2\x81\xA8", "static", "\xE2\x80\xA8"},
        {"\xC2\xA8", "static", "\xE2\x80\xA8"},
    };
    TextMatcher matcher(searchConfiguration(QStringLiteral("/"), QStringLiteral("static")));
    for (const Case& c : cases) {
        std::string filler;
        for (int i = 0; i < 20; ++i)
            filler += std::string(" words ") + c.apart;
        std::string text;
        for (int line = 0; line < 300; ++line)
            text += filler + c.lineBreak;
        text += "the " + std::string(c.hit) + " line" + c.lineBreak;
        for (int line = 0; line < 300; ++line)
            text += filler + c.lineBreak;
        std::vector<TextMatcher::LineHit> hits;
        ASSERT_TRUE(matcher.scanBytes(bytes(text), text.size(), 10, nullptr, hits)) << c.hit;
        ASSERT_EQ(hits.size(), 1u) << c.hit;
        EXPECT_EQ(hits[0].lineIndex, 300) << c.hit;
    }
}

// Lines with characters outside ASCII: the line's hit and the match's place (in a line too long to show
// whole) are what folding the line finds, whether those characters fold apart from ASCII or into it.
TEST_P(ByteScan, LinesWithOtherCharactersMatchAsTheirFoldedText)
{
    const std::string longRun(450, 'x');
    const std::string quote = "\xE2\x80\x99", cjk = "\xE6\x97\xA5", accent = "\xC3\xA9";
    std::string marks, marksOverStretch;
    for (int i = 0; i < 200; ++i)
        marks += "\xCC\x81";
    while (marksOverStretch.size() < TextMatcher::matchStretchBytes * 3 / 2)
        marksOverStretch += marks;
    std::string accentedLine;
    while (accentedLine.size() < TextMatcher::matchStretchBytes * 3 / 2)
        accentedLine += "caf" + accent + " na" + "\xC3\xAF" + "ve " + quote + "x" + quote + " ";
    struct Case
    {
        std::string text;
        const char* query;
        std::vector<std::pair<qint64, size_t>> hits; // line and where its match is reported
    };
    const std::vector<Case> cases = {
        {quote + "MemMem" + quote, "memmem", {{0, 0}}},
        {"a\n" + cjk + "memmem", "memmem", {{1, 2}}},
        {"a\n" + cjk + quote + "mEmmem", "memmem", {{1, 2}}}, // at the very end, no break after it
        {"mem" + quote + "mem\n" + cjk + "memme", "memmem", {}}, // kept apart by a character between
        {longRun + quote + "memmem\n", "memmem", {{0, 453}}},
        {longRun + accent + "memmem\n", "memmem", {{0, 452}}}, // folded into ASCII: the slow way
        {longRun + quote + "memmem" + quote + "memmem", "memmem", {{0, 453}}}, // the first of two
        {"me\xCC\x81mmem " + quote, "memmem", {{0, 0}}}, // an accent that vanishes joins the needle
        {quote
                + "\xE2\x84\xAA"
                  "ELVIN",
            "kelvin", {{0, 0}}}, // the Kelvin sign folds to k
        {"\xC5\xBF"
         "tatic" + cjk
                + "\nstatic",
            "static", {{0, 0}, {1, 11}}}, // long s folds to s
        {"\xF0\x9F\x98\x80memmem", "memmem", {{0, 0}}}, // outside the first plane
        {"it" + quote + "s\nit's\nIT" + quote + "S", "it\xE2\x80\x99s", {{0, 0}, {2, 12}}}, // not ASCII
        {longRun + accent + cjk + "MEMMEM", "memmem", {{0, 455}}}, // after characters that fold to one
        // A character folding into the query where nothing else in its block could start a match: the
        // first time it is met, and again once known.
        {longRun
                + "\xE2\x84\xAA"
                  "ELVIN",
            "kelvin", {{0, 450}}},
        {longRun + quote
                + "\xE2\x84\xAA"
                  "ELVIN\n"
                + longRun
                + "\xE2\x84\xAA"
                  "elvin",
            "kelvin", {{0, 453}, {1, 462 + 450}}},
        // Lines longer than a stretch with accents all along: the needle past the first stretch, and one
        // across the first stretch's end.
        {accentedLine + "MemMem\n", "memmem", {{0, accentedLine.size()}}},
        {accentedLine.substr(0, TextMatcher::matchStretchBytes - 3) + "memmem", "memmem",
            {{0, TextMatcher::matchStretchBytes - 3}}},
        {accentedLine + "IT" + quote + "S", "it\xE2\x80\x99s", {{0, accentedLine.size()}}},
        // Characters folding into ASCII the query holds, or into ASCII it does not; marks that vanish.
        {longRun + "r" + accent + "sum" + accent, "resume", {{0, 450}}},
        {longRun + "caf" + accent + " zqx", "zqx", {{0, 456}}},
        {longRun + "caf" + accent + " CAFE", "cafe", {{0, 450}}}, // the folded match comes first
        {longRun + "cafe caf" + accent, "cafe", {{0, 450}}},
        {longRun + "mem" + marks + "mem", "memmem", {{0, 450}}},
        {marksOverStretch + "MEMMEM", "memmem", {{0, marksOverStretch.size()}}},
        // A character folding into the query is part of a match only with the query going on into its
        // neighbours: in the middle, in either case, at either end, or beside others outside ASCII; not
        // where its neighbours cannot carry the query on.
        {"s\xC3\xAFgprocmask", "sigprocmask", {{0, 0}}},
        {"x S\xC3\x8FGPROCMASK", "sigprocmask", {{0, 0}}},
        {"x\n\xC3\xAFgprocmask\nsigprocmas\xC4\xB7", "igprocmask", {{1, 2}, {2, 14}}},
        {"sigprocmas\xC4\xB7", "sigprocmask", {{0, 0}}},
        {"na\xC3\xAFve\n\xC3\xA9\xC3\xAFgprocmask\nsi\xC3\xAF\xC3\xAFprocmask", "sigprocmask", {}},
        {longRun + "na\xC3\xAFve s" + "\xC3\xAFgprocmask", "sigprocmask", {{0, 457}}},
        // Lines whose only other characters fold apart from the query, beside ones that fold into it.
        {quote + cjk + "\n" + quote + "r" + accent + "sum" + accent, "resume", {{1, 7}}},
        {quote + "x" + quote + "\nzq" + quote + "x\nZQX", "zqx", {{2, 15}}},
        {cjk + "zq\n" + cjk + "x\nzq" + accent + "x" + quote + "\n" + quote + "zqx" + quote, "zqx",
            {{3, 20}}},
    };
    for (const Case& c : cases) {
        const QString query = QString::fromUtf8(c.query);
        TextMatcher matcher(searchConfiguration(QStringLiteral("/"), query));
        std::vector<TextMatcher::LineHit> hits;
        const unsigned char* p = bytes(c.text);
        ASSERT_TRUE(matcher.scanBytes(p, c.text.size(), 1000, nullptr, hits)) << c.text;
        ASSERT_EQ(hits.size(), c.hits.size()) << c.query << " in \"" << c.text << "\"";
        for (size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].lineIndex, c.hits[i].first) << c.query << " in \"" << c.text << "\"";
            EXPECT_EQ(hits[i].match, c.hits[i].second) << c.query << " in \"" << c.text << "\"";
            const QString line
                = decodeUtf8(p + hits[i].start, hits[i].end - hits[i].start, hits[i].start == 0);
            EXPECT_TRUE(matcher.matches(line)) << c.query << " in \"" << c.text << "\"";
        }
    }
}

// Folding: decomposed, non-spacing marks dropped, case folded; the same for a text of any length, also
// where marks follow ASCII letters and across the places where a long text is taken in pieces.
TEST(ByteLines, FoldingIsTheSameForATextOfAnyLength)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Cr\xC3\xA8me BR\xC3\x9BL\xC3\x89"
         "E",
            "creme brulee"},
        {"Cafe\xCC\x81 NA\xC3\x8FVE", "cafe naive"}, // a combining accent after an ASCII letter
        {"q\xCC\x87\xCC\xA3x", "qx"}, // two marks that decomposition reorders
        {"\xE2\x84\xAB\xE2\x84\xAA", "ak"}, // the angstrom and Kelvin signs
        {"\xE2\x80\x9CIt\xE2\x80\x99s\xE2\x80\x9D", "\xE2\x80\x9Cit\xE2\x80\x99s\xE2\x80\x9D"},
        {"\xEA\xB0\x80\xF0\x9F\x98\x80Z", "\xE1\x84\x80\xE1\x85\xA1\xF0\x9F\x98\x80z"}, // Hangul, astral
    };
    for (const auto& [input, expected] : cases) {
        const QString one = QString::fromUtf8(input), folded = QString::fromUtf8(expected);
        EXPECT_EQ(TextMatcher::fold(one), folded) << input;
        for (const qsizetype copies : {qsizetype(5000), qsizetype(200000)}) {
            const QString many = one.repeated(copies);
            ASSERT_EQ(TextMatcher::fold(many), folded.repeated(copies)) << input << " times " << copies;
        }
    }
}

// Matches `text` as a file read into a room of `capacity` bytes a stretch at a time (claimed to be
// `claimedSize` bytes long when not 0) and checks it against the same bytes matched whole: the same hits
// and validity; with `fits` false, the file is to be matched whole instead.
void expectStretchesMatchAsAWhole(TextMatcher& matcher, const std::string& text, size_t capacity,
    size_t maximumHits, size_t claimedSize, bool fits)
{
    std::vector<TextMatcher::LineHit> expected;
    const bool expectedValid = matcher.scanBytes(bytes(text), text.size(), maximumHits, nullptr, expected);
    std::vector<unsigned char> room(capacity);
    const size_t filled = std::min(capacity, text.size());
    std::memcpy(room.data(), text.data(), filled);
    const auto read = [&](size_t offset, unsigned char* into, size_t count) -> ssize_t {
        EXPECT_GE(into, room.data());
        EXPECT_LE(into + count, room.data() + capacity);
        if (offset >= text.size())
            return 0;
        count = std::min(count, text.size() - offset);
        std::memcpy(into, text.data() + offset, count);
        return ssize_t(count);
    };
    std::vector<TextMatcher::LineHit> hits;
    const std::optional<bool> valid = matcher.scanStretches(room.data(), capacity, filled,
        claimedSize ? claimedSize : text.size(), read, maximumHits, nullptr, hits);
    if (!fits) {
        EXPECT_FALSE(valid.has_value());
        EXPECT_TRUE(hits.empty());
        return;
    }
    ASSERT_TRUE(valid.has_value());
    EXPECT_EQ(*valid, expectedValid);
    ASSERT_EQ(hits.size(), expected.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].lineIndex, expected[i].lineIndex);
        EXPECT_EQ(hits[i].start, expected[i].start);
        EXPECT_EQ(hits[i].end, expected[i].end);
        EXPECT_EQ(hits[i].match, expected[i].match);
    }
}

// A file read a stretch of whole lines at a time into a small room has the hits, the line numbers and
// the all-or-nothing text rule of the same bytes matched whole.
TEST_P(ByteScan, AFileReadInStretchesMatchesAsAWhole)
{
    constexpr size_t capacity = 64;
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += i % 7 == 3 ? "a NeedLe here\n" : "plain words " + std::to_string(i) + "\n";
    std::string accents; // characters cut by the reads that check the bytes after the last hit
    for (int i = 0; i < 30; ++i)
        accents += "\xC3\xA9\xC3\xA9x\xE6\x97\xA5\n";
    struct Case
    {
        const char* name;
        std::string text;
        size_t maximumHits = 1000;
        size_t claimedSize = 0; // more than the text when the file shrank after it was opened
        bool fits = true; // false when a line is longer than the room
    };
    const std::vector<Case> cases = {
        {"lines", lines},
        {"needle first and last", "needle\n" + lines + "needle"},
        {"CR LF", "x\r\nneedle\r\n" + lines + "\r\n\r\nneedle\r\n"},
        {"limit reached", lines, 2},
        {"invalid before a hit", "plain\n\xFF\n" + lines},
        {"invalid after the limit", lines + "\xC3(\n", 1},
        {"invalid at the very end", lines + "\xE6\x97"},
        {"invalid among characters that fold apart, before a hit",
            "\xE2\x80\x9Cq\xE2\x80\n\xED\xA0\x80 \xE2\x80\x9D\n" + lines},
        {"a character cut at the very end, no hit", "plain \xE2\x80\x9C \xE2\x80"},
        {"characters cut when checked", "needle\n" + accents, 1},
        {"shrank", lines, 1000, lines.size() + 500},
        {"a line longer than the room", lines + std::string(100, 'x') + "\n" + lines, 1000, 0, false},
        {"no line break at all", std::string(200, 'y') + "needle", 1000, 0, false},
    };
    TextMatcher matcher(searchConfiguration(QStringLiteral("/"), QStringLiteral("needle")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectStretchesMatchAsAWhole(matcher, c.text, capacity, c.maximumHits, c.claimedSize, c.fits);
    }
}

// A line longer than the room is matched a piece at a time as the file is read, with the same hits as
// the whole bytes matched at once: a match in any piece or across two, the line's true start and end, the
// lines after it counted on, and the all-or-nothing text rule.
TEST(ByteLines, ALineLongerThanTheRoomIsMatchedInPieces)
{
    constexpr size_t capacity = size_t(1) << 18;
    std::string words;
    while (words.size() < 3 * capacity)
        words += words.size() % 997 < 13 ? "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D " : "plain words ";
    const auto withNeedleAt = [&](size_t at) {
        std::string line = words;
        line.replace(at, 6, "NeedLe");
        return line;
    };
    const size_t piece
        = capacity - TextMatcher::matchOverlapBytes; // where the second piece's new bytes start
    struct Case
    {
        const char* name;
        std::string text;
        QString query = QStringLiteral("needle");
        size_t maximumHits = 1000;
        bool fits = true; // false when the file is to be matched whole
    };
    const std::vector<Case> cases = {
        {"in the first piece", withNeedleAt(5000) + "\nneedle\n"},
        {"across the first piece's end", withNeedleAt(capacity - 4) + "\nshort\nneedle\n"},
        {"only in the second piece", withNeedleAt(capacity + 1000) + "\nneedle"},
        {"in the last bytes, without a break", "needle\n" + withNeedleAt(words.size() - 6)},
        {"none in the long line, then one after it", words + "\n" + words + "\nx needle\n"},
        {"a query outside ASCII", withNeedleAt(piece + 10) + "\n", QStringLiteral("CAFE \u201Cquoted")},
        {"limit reached in the long line", withNeedleAt(2 * capacity) + "\nneedle\n",
            QStringLiteral("needle"), 1},
        {"invalid after the long line's hit", withNeedleAt(100) + "\n\xFF\n"},
        {"stray continuation bytes after the long line's hit",
            withNeedleAt(100) + std::string(capacity + 5, '\x80') + "\nneedle\n"},
        {"invalid in a piece without a hit", words.substr(0, capacity) + "\xC3(" + words + "\nneedle\n"},
        {"CR LF after the long line", withNeedleAt(capacity + 7) + "\r\nneedle\r\n"},
        {"a room of nothing but continuation bytes",
            "needle\n" + std::string(capacity + 5, '\x80') + "\nneedle\n", QStringLiteral("needle"), 1000,
            false},
        {"another break inside the room", words.substr(0, 1000) + "\r" + withNeedleAt(capacity),
            QStringLiteral("needle"), 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextMatcher matcher(searchConfiguration(QStringLiteral("/"), c.query));
        // The rows are written to hold hits, so that the comparison is not between two empty lists.
        std::vector<TextMatcher::LineHit> whole;
        if (matcher.scanBytes(bytes(c.text), c.text.size(), c.maximumHits, nullptr, whole)) {
            EXPECT_FALSE(whole.empty());
        }
        expectStretchesMatchAsAWhole(matcher, c.text, capacity, c.maximumHits, 0, c.fits);
    }
}

} // namespace
} // namespace lumarel::test
