#include "search/internal/NeedleSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace lumarel::test {
namespace {

using search_internal::NeedleSearch;

bool sameAt(const std::string& text, size_t at, const std::string& needle, bool ignoreCase)
{
    for (size_t k = 0; k < needle.size(); ++k) {
        char c = text[at + k];
        if (ignoreCase && c >= 'A' && c <= 'Z')
            c = char(c + 0x20);
        if (c != needle[k])
            return false;
    }
    return true;
}

size_t naiveFind(const std::string& text, size_t from, const std::string& needle, bool ignoreCase)
{
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (sameAt(text, i, needle, ignoreCase))
            return i;
    }
    return NeedleSearch::npos;
}

// Texts made of the needle's own letters in both cases and their neighbours in ASCII (so that a bit
// too many or too few in the case test shows), with the needle planted around the 16- and 32-byte
// blocks' edges and at the very end, searched from every place.
TEST(NeedleSearch, FindsTheFirstPlaceAsAPlainSearchDoes)
{
    struct Case
    {
        std::string needle;
        bool ignoreCase;
    };
    const std::vector<Case> cases = {
        {"s", true},
        {"st", true},
        {"static", true},
        {"q_object", true},
        {"Q_OBJECT", false},
        {"aA", false},
        {"ss", true},
        {"[a]@`{", true}, // bytes next to the letters, which the case bit must not join to them
        {std::string(40, 'x') + "y", true},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        std::string alphabet = c.needle + "@[`{ \n";
        for (const char ch : c.needle) {
            if (ch >= 'a' && ch <= 'z')
                alphabet += char(ch - 0x20);
            if (ch >= 'A' && ch <= 'Z')
                alphabet += char(ch + 0x20);
        }
        for (int round = 0; round < 60; ++round) {
            std::string text(size_t(random() % 100), ' ');
            for (char& ch : text)
                ch = alphabet[random() % alphabet.size()];
            const size_t plantAt = round % 3 == 0 ? text.size() : size_t(random() % (text.size() + 1));
            if (round % 2 == 0)
                text.insert(std::min(plantAt, text.size()), c.needle);
            const NeedleSearch search(c.needle.data(), c.needle.size(), c.ignoreCase);
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
            for (size_t from = 0; from <= text.size(); ++from) {
                ASSERT_EQ(
                    search.find(bytes, text.size(), from), naiveFind(text, from, c.needle, c.ignoreCase))
                    << "needle " << c.needle << " in \"" << text << "\" from " << from;
            }
        }
    }
}

} // namespace
} // namespace lumarel::test
