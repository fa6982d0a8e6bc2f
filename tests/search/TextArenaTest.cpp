#include "search/internal/TextArena.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumarel::test {
namespace {

using search_internal::TextArena;

// Enough text to go through the small blocks and into several of the large ones, in lengths that
// leave blocks with odd room at their ends; every string keeps its own text and terminating null.
TEST(TextArena, StringsKeepTheirTextAcrossEveryBlock)
{
    TextArena arena;
    std::vector<QString> strings;
    qsizetype total = 0;
    for (int i = 0; total < 24 * 1024 * 1024; ++i) {
        const qsizetype length = (i * 7919) % 1500;
        char16_t* out = arena.reserve(length + 10);
        for (qsizetype k = 0; k < length; ++k)
            out[k] = char16_t(u'a' + (i + k) % 26);
        strings.push_back(arena.take(length));
        total += length;
    }
    for (int i = 0; i < int(strings.size()); ++i) {
        const QString& s = strings[size_t(i)];
        ASSERT_EQ(s.size(), (i * 7919) % 1500) << i;
        for (qsizetype k = 0; k < s.size(); ++k)
            ASSERT_EQ(s.at(k).unicode(), char16_t(u'a' + (i + k) % 26)) << i << " " << k;
        ASSERT_EQ(s.utf16()[s.size()], 0) << i;
    }
    // A string that is changed gets its own copy: the block and its neighbours stay as they were.
    QString changed = strings[1];
    changed[0] = u'!';
    EXPECT_NE(strings[1].at(0), QChar(u'!'));
}

} // namespace
} // namespace lumarel::test
