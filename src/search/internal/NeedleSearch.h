#pragma once

#include <cstddef>
#include <vector>

namespace lumarel::search_internal {

// Finds a byte string in text, exactly or with ASCII letters in either case. Places are ruled out by two
// of the needle's bytes that are rare in text, sixteen or thirty-two places at a time, so that a needle
// starting with common letters ("st", "pr") does not send most blocks to the byte-by-byte check.
class NeedleSearch
{
public:
    NeedleSearch() = default;
    // `needle` as it must appear; with `ignoreAsciiCase`, its letters must be in lower case and match
    // either case in the text.
    NeedleSearch(const char* needle, size_t size, bool ignoreAsciiCase);

    static constexpr size_t npos = size_t(-1);

    // The first place at or after `from` where the needle starts, or npos.
    size_t find(const unsigned char* text, size_t size, size_t from) const;

    size_t size() const { return m_needle.size(); }

private:
    bool matchesAt(const unsigned char* text) const
    {
        for (size_t k = 0; k < m_needle.size(); ++k) {
            if ((text[k] | m_fold[k]) != m_needle[k])
                return false;
        }
        return true;
    }
    size_t findScalar(const unsigned char* text, size_t size, size_t from) const;
#if defined(__GNUC__) && defined(__x86_64__)
    size_t findSse2(const unsigned char* text, size_t size, size_t from) const;
    size_t findAvx2(const unsigned char* text, size_t size, size_t from) const;
#endif

    std::vector<unsigned char> m_needle;
    std::vector<unsigned char> m_fold; // 0x20 for a letter matched in either case, else 0
    size_t m_first = 0; // the two places tested first
    size_t m_second = 0;
};

} // namespace lumarel::search_internal
