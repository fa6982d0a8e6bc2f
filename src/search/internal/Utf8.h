#pragma once

#include <QString>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lumarel::search_internal {

// The number of ASCII bytes at the start; looks at sixteen bytes at a time.
inline size_t asciiPrefixLength(const unsigned char* p, size_t n)
{
    size_t i = 0;
#ifdef __SSE2__
    for (; n - i >= 64; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))))
            break;
    }
    for (; n - i >= 16; i += 16) {
        const unsigned high
            = unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
        if (high)
            return i + size_t(std::countr_zero(high));
    }
#endif
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// Writes the ASCII bytes at the start of [p, p + n) to `out` as UTF-16, sixteen at a time where it can;
// returns how many there were.
inline size_t widenAscii(char16_t* out, const unsigned char* p, size_t n)
{
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(bytes))
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < n && p[i] < 0x80; ++i)
        out[i] = p[i];
    return i;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool isValidUtf8(const unsigned char* p, size_t n);

// Valid UTF-8 as text; a byte-order mark at the very start is dropped, as the strict decoder does.
inline QString decodeUtf8(const unsigned char* p, size_t n, bool atFileStart = true)
{
    if (atFileStart && n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        p += 3;
        n -= 3;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(n));
}

// Line breaks are U+000A–U+000D, U+0085, U+2028 and U+2029; each one ends a line of its own, so CR LF
// gives an empty line between its two characters. The length of the break starting at `i`, or 0.
inline size_t lineBreakLength(const unsigned char* p, size_t n, size_t i)
{
    const unsigned char c = p[i];
    if (c >= 0x0A && c <= 0x0D)
        return 1;
    if (c == 0xC2)
        return i + 1 < n && p[i + 1] == 0x85 ? 2 : 0;
    if (c == 0xE2)
        return i + 2 < n && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9) ? 3 : 0;
    return 0;
}

// The length of the break that ends just before `end`, or 0.
inline size_t lineBreakBefore(const unsigned char* p, size_t end)
{
    if (end == 0)
        return 0;
    const unsigned char c = p[end - 1];
    if (c >= 0x0A && c <= 0x0D)
        return 1;
    if (c == 0x85 && end >= 2 && p[end - 2] == 0xC2)
        return 2;
    if ((c == 0xA8 || c == 0xA9) && end >= 3 && p[end - 2] == 0x80 && p[end - 3] == 0xE2)
        return 3;
    return 0;
}

// The start of the first line break at or after `from`, or `n`. Runs of ASCII without breaks are passed
// sixteen bytes at a time.
inline size_t lineEnd(const unsigned char* p, size_t n, size_t from)
{
    size_t i = from;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(0x0A), three = _mm_set1_epi8(3);
    while (i <= n && n - i >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i offset = _mm_sub_epi8(bytes, first);
        // One-byte breaks, and bytes outside ASCII (which may start one).
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, three), offset)))
            | unsigned(_mm_movemask_epi8(bytes));
        if (!mask) {
            i += 16;
            continue;
        }
        i += size_t(std::countr_zero(mask));
        if (lineBreakLength(p, n, i))
            return i;
        ++i;
    }
#endif
    for (; i < n; ++i) {
        const unsigned char c = p[i];
        if (c > 0x0D && c < 0x80)
            continue;
        if (lineBreakLength(p, n, i))
            return i;
    }
    return n;
}

// The start of the line that ends at `end`: just after the last line break that ends at or before it, or 0.
inline size_t lineStart(const unsigned char* p, size_t end)
{
    size_t s = end;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(0x0A), three = _mm_set1_epi8(3);
    while (s >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s - 16));
        const __m128i offset = _mm_sub_epi8(bytes, first);
        // Bytes a break can end with: the one-byte breaks and the last bytes of U+0085, U+2028, U+2029.
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(offset, three), offset),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0x85))),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xA8))),
                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xA9))))));
        const unsigned mask = unsigned(_mm_movemask_epi8(ends));
        if (!mask) {
            s -= 16;
            continue;
        }
        const size_t last = s - 16 + size_t(31 - std::countl_zero(mask));
        if (lineBreakBefore(p, last + 1))
            return last + 1;
        s = last;
    }
#endif
    while (s > 0 && lineBreakBefore(p, s) == 0)
        --s;
    return s;
}

// The byte offset in valid UTF-8 at which the UTF-16 index `index` of its decoded text falls.
inline size_t utf8OffsetOfIndex(const unsigned char* p, size_t n, qsizetype index)
{
    size_t i = 0;
    for (qsizetype units = 0; i < n && units < index;) {
        const unsigned char c = p[i];
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return std::min(i, n);
}

// `i` moved back to the first byte of the character it falls in.
inline size_t characterStart(const unsigned char* p, size_t i)
{
    while (i > 0 && (p[i] & 0xC0) == 0x80)
        --i;
    return i;
}

inline bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace lumarel::search_internal
