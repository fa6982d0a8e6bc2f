/*
 * Searches a text by testing two bytes of the needle at many places at once and comparing the
 * whole needle only where both agree. The constructor chooses those two bytes from a table of how
 * common bytes are. find() makes sure the needle fits, then hands over to the widest search
 * available: 32 places at a time, 16, or blocks of 64 in plain loops where the x86 code is not
 * built. Each search goes through the places in rising order and confirms with matchesAt, so they
 * agree on the first match.
 */
#include "search/internal/NeedleSearch.h"

#include <bit>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define LUMAREL_NEEDLE_X86 1
#endif

namespace lumarel::search_internal {

namespace {

// Bytes common in source code and prose, most common first, from a count over system headers,
// documentation and scripts; a letter stands for both of its cases. Every other byte is rarer.
constexpr char commonBytes[] = " etsniora_cldp\nufmhg/b*)(,yvkx.-0>w<1:\"#;2=\t'3594j6q8[]z`7\\{}&@+|";

// A higher result means a more common byte: the space, first in the table, scores the table's
// size, the last entry scores 2 and an unlisted byte 0.
int commonness(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        c += 0x20;
    // strchr would find the table's terminating zero and score this byte 1, above the other
    // unlisted ones.
    if (c == 0)
        return 0;
    const char* at = std::strchr(commonBytes, c);
    return at ? int(sizeof commonBytes - size_t(at - commonBytes)) : 0;
}

} // namespace

NeedleSearch::NeedleSearch(const char* needle, size_t size, bool ignoreAsciiCase)
    : m_needle(needle, needle + size)
    , m_fold(size, 0)
{
    if (size == 0)
        return;
    for (size_t k = 0; k < size; ++k) {
        // OR-ing 0x20 turns 'A' (0x41) into 'a' (0x61). Other bytes keep a fold of 0; otherwise
        // '@' (0x40) in the text would match a needle byte of 0x60.
        if (ignoreAsciiCase && m_needle[k] >= 'a' && m_needle[k] <= 'z')
            m_fold[k] = 0x20;
    }
    // The rarest byte, then the rarest other byte (a different one where there is one).
    const auto rarest = [&](auto usable) {
        // `size` means that no usable place was found. The strict comparison keeps the earliest of
        // equally rare bytes.
        size_t best = size;
        for (size_t k = 0; k < size; ++k) {
            if (usable(k) && (best == size || commonness(m_needle[k]) < commonness(m_needle[best])))
                best = k;
        }
        return best;
    };
    // In "string", g is the rarest byte and r the next, so the places are 5 and 2: the second may
    // lie before the first. "aaa" has no different byte and falls back to places 0 and 1; a
    // one-byte needle tests place 0 twice.
    m_first = rarest([](size_t) { return true; });
    m_second = rarest([&](size_t k) { return k != m_first && m_needle[k] != m_needle[m_first]; });
    if (m_second == size)
        m_second = rarest([&](size_t k) { return k != m_first; });
    if (m_second == size)
        m_second = m_first;
}

size_t NeedleSearch::find(const unsigned char* text, size_t size, size_t from) const
{
    const size_t m = m_needle.size();
    // The order matters: `size - from` would wrap around if `from` were past the end. The searches
    // below rely on this check when they subtract the needle's size.
    if (m == 0 || from >= size || size - from < m)
        return npos;
#ifdef LUMAREL_NEEDLE_X86
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    return hasAvx2 ? findAvx2(text, size, from) : findSse2(text, size, from);
#else
    return findScalar(text, size, from);
#endif
}

size_t NeedleSearch::findScalar(const unsigned char* p, size_t n, size_t from) const
{
    const size_t last = n - m_needle.size(); // the last place the needle can start
    const unsigned char a = m_needle[m_first], foldA = m_fold[m_first];
    const unsigned char b = m_needle[m_second], foldB = m_fold[m_second];
    const unsigned char* pa = p + m_first;
    const unsigned char* pb = p + m_second;
    constexpr size_t block = 64;
    size_t i = from;
    // A block is taken only when the needle fits at all 64 places. With 100 bytes and a needle of
    // 5, `last` is 95: places 0 to 63 go as a block, 64 to 95 one by one.
    while (i + block <= last + 1) {
        unsigned char any = 0;
        for (size_t k = 0; k < block; ++k)
            any |= ((pa[i + k] | foldA) == a) & ((pb[i + k] | foldB) == b);
        if (any) {
            for (size_t k = i; k < i + block; ++k) {
                if (matchesAt(p + k))
                    return k;
            }
        }
        i += block;
    }
    for (; i <= last; ++i) {
        if (matchesAt(p + i))
            return i;
    }
    return npos;
}

#ifdef LUMAREL_NEEDLE_X86

size_t NeedleSearch::findSse2(const unsigned char* p, size_t n, size_t from) const
{
    const size_t last = n - m_needle.size();
    const __m128i a = _mm_set1_epi8(char(m_needle[m_first])), foldA = _mm_set1_epi8(char(m_fold[m_first]));
    const __m128i b = _mm_set1_epi8(char(m_needle[m_second])), foldB = _mm_set1_epi8(char(m_fold[m_second]));
    const unsigned char* pa = p + m_first;
    const unsigned char* pb = p + m_second;
    size_t i = from;
    // Both loads end at or before the needle's last byte at the block's last place, inside the text.
    for (; i + 16 <= last + 1; i += 16) {
        const __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i)), foldA);
        const __m128i y = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i)), foldB);
        unsigned mask
            = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b))));
        // Bit k stands for place i + k. Clearing the lowest set bit each time visits the
        // candidates in rising order.
        for (; mask; mask &= mask - 1) {
            const size_t at = i + size_t(std::countr_zero(mask));
            if (matchesAt(p + at))
                return at;
        }
    }
    for (; i <= last; ++i) {
        if (matchesAt(p + i))
            return i;
    }
    return npos;
}

// The attribute lets this one function use AVX2 in a build for plain x86-64, so it may be called
// only after the processor check in find().
__attribute__((target("avx2"))) size_t NeedleSearch::findAvx2(
    const unsigned char* p, size_t n, size_t from) const
{
    const size_t last = n - m_needle.size();
    const __m256i a = _mm256_set1_epi8(char(m_needle[m_first]));
    const __m256i foldA = _mm256_set1_epi8(char(m_fold[m_first]));
    const __m256i b = _mm256_set1_epi8(char(m_needle[m_second]));
    const __m256i foldB = _mm256_set1_epi8(char(m_fold[m_second]));
    const unsigned char* pa = p + m_first;
    const unsigned char* pb = p + m_second;
    size_t i = from;
    for (; i + 32 <= last + 1; i += 32) {
        const __m256i x
            = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pa + i)), foldA);
        const __m256i y
            = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + i)), foldB);
        unsigned mask = unsigned(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, b))));
        for (; mask; mask &= mask - 1) {
            const size_t at = i + size_t(std::countr_zero(mask));
            if (matchesAt(p + at))
                return at;
        }
    }
    // The rest, fewer than 32 places, sixteen at a time and then one by one.
    return findSse2(p, n, i);
}

#endif

} // namespace lumarel::search_internal
