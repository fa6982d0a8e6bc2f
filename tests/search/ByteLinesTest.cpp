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
        "\xC2\x84", "\xC3\xA9", "tic", "sta", "0123456789abcdef"};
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

} // namespace
} // namespace lumarel::test
