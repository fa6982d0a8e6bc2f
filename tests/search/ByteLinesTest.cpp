#include "search/SearchFixture.h"
#include "search/internal/TextMatcher.h"
#include "search/internal/Utf8.h"

#include <gtest/gtest.h>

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
        "\xC3\x9F", "\xEF\xAC\x80", "\xEA\xB0\x80"};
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

// The file scan (byte search, line counting, non-ASCII candidates) finds the lines that matching each
// line on its own finds.
TEST(ByteLines, TheFileScanFindsTheLinesThatMatchOneByOne)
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
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        GrepSearchConfiguration configuration
            = searchConfiguration(QStringLiteral("/"), QString::fromUtf8(c.query));
        configuration.caseSensitive = c.caseSensitive;
        TextMatcher matcher(configuration);
        std::vector<TextMatcher::LineHit> hits;
        for (int round = 0; round < 300; ++round) {
            std::string text = randomText(random) + randomText(random) + randomText(random);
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

// Lines with characters outside ASCII: the line's hit and the match's place (in a line too long to show
// whole) are what folding the line finds, whether those characters fold apart from ASCII or into it.
TEST(ByteLines, LinesWithOtherCharactersMatchAsTheirFoldedText)
{
    const std::string longRun(450, 'x');
    const std::string quote = "\xE2\x80\x99", cjk = "\xE6\x97\xA5", accent = "\xC3\xA9";
    struct Case
    {
        std::string text;
        const char* query;
        std::vector<std::pair<qint64, size_t>> hits; // line and where its match is reported
    };
    const std::vector<Case> cases = {
        {quote + "MemMem" + quote, "memmem", {{0, 0}}}, {"a\n" + cjk + "memmem", "memmem", {{1, 2}}},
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

} // namespace
} // namespace lumarel::test
