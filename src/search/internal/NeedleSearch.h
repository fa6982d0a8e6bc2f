#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    // Its bytes as given (for a search ignoring ASCII case, in lower case).
    const std::vector<unsigned char>& bytes() const { return m_needle; }

    // The two bytes tested first, at their places in the needle: a place where the needle may start has
    // `a` at `first` and `b` at `second` after it, once OR-ed with their folds.
    struct Probe
    {
        size_t first = 0;
        size_t second = 0;
        unsigned char a = 0;
        unsigned char foldA = 0;
        unsigned char b = 0;
        unsigned char foldB = 0;
    };
    Probe probe() const
    {
        return {m_first, m_second, m_needle[m_first], m_fold[m_first], m_needle[m_second], m_fold[m_second]};
    }

    // The places in [at, at + 64) of the `size` bytes where the needle may start, bit k for at + k, as its
    // two tested bytes tell: only places where the whole of it fits. Each is then checked by matchesAt.
    uint64_t candidates(const unsigned char* text, size_t size, size_t at) const
    {
        const size_t m = m_needle.size();
        if (m == 0 || at >= size || size - at < m)
            return 0;
        const size_t places = size - at - m + 1; // places left where it fits
#ifdef __SSE2__
        if (places >= 64) {
            const __m128i a = _mm_set1_epi8(char(m_needle[m_first]));
            const __m128i foldA = _mm_set1_epi8(char(m_fold[m_first]));
            const __m128i b = _mm_set1_epi8(char(m_needle[m_second]));
            const __m128i foldB = _mm_set1_epi8(char(m_fold[m_second]));
            const unsigned char* pa = text + at + m_first;
            const unsigned char* pb = text + at + m_second;
            uint64_t mask = 0;
            for (size_t k = 0; k < 64; k += 16) {
                const __m128i x
                    = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + k)), foldA);
                const __m128i y
                    = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + k)), foldB);
                mask |= uint64_t(unsigned(
                            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b)))))
                    << k;
            }
            return mask;
        }
#endif
        const unsigned char a = m_needle[m_first], foldA = m_fold[m_first];
        const unsigned char b = m_needle[m_second], foldB = m_fold[m_second];
        uint64_t mask = 0;
        for (size_t k = 0; k < std::min<size_t>(places, 64); ++k) {
            const unsigned char* q = text + at + k;
            if (((q[m_first] | foldA) == a) & ((q[m_second] | foldB) == b))
                mask |= uint64_t(1) << k;
        }
        return mask;
    }

    // Whether the needle starts at `text`, which holds at least size() bytes.
    bool matchesAt(const unsigned char* text) const
    {
        for (size_t k = 0; k < m_needle.size(); ++k) {
            if ((text[k] | m_fold[k]) != m_needle[k])
                return false;
        }
        return true;
    }

private:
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
