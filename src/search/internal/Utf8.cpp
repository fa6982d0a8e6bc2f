#include "search/internal/Utf8.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define LUMAREL_UTF8_X86 1
#endif

namespace lumarel::search_internal {

namespace {

// One character at a time, runs of ASCII skipped a block at a time.
bool isValidUtf8Scalar(const unsigned char* p, size_t n)
{
    size_t i = asciiPrefixLength(p, n);
    while (i < n) {
        if (n - i >= 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

#ifdef LUMAREL_UTF8_X86

// Thirty-two bytes at a time without a branch per character: each byte pair is classed by three table
// look-ups (the first byte's high and low half, the second's high half) whose common bits name an error;
// the bytes that must continue a three- or four-byte character are checked apart. (The method of Keiser
// and Lemire, "Validating UTF-8 in less than one instruction per byte".)
namespace lookup {

constexpr uint8_t tooShort = 1 << 0; // a lead not followed by a continuation
constexpr uint8_t tooLong = 1 << 1; // a continuation after ASCII
constexpr uint8_t overlong3 = 1 << 2;
constexpr uint8_t tooLarge = 1 << 3;
constexpr uint8_t surrogate = 1 << 4;
constexpr uint8_t overlong2 = 1 << 5;
constexpr uint8_t tooLarge1000 = 1 << 6;
constexpr uint8_t overlong4 = 1 << 6;
constexpr uint8_t twoContinuations = 1 << 7;
constexpr uint8_t carry = tooShort | tooLong | twoContinuations;

__attribute__((target("avx2"))) inline __m256i table(const uint8_t (&t)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

// The 32 bytes before `input` shifted in by `N`: byte k is the byte N places before input's byte k.
template <int N> __attribute__((target("avx2"))) inline __m256i previous(__m256i input, __m256i before)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(before, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) inline __m256i highHalf(__m256i bytes)
{
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

__attribute__((target("avx2"))) inline __m256i errors(__m256i input, __m256i before)
{
    static constexpr uint8_t firstHigh[16] = {tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong,
        tooLong, twoContinuations, twoContinuations, twoContinuations, twoContinuations, tooShort | overlong2,
        tooShort, tooShort | overlong3 | surrogate, tooShort | tooLarge | tooLarge1000 | overlong4};
    static constexpr uint8_t firstLow[16] = {carry | overlong3 | overlong2 | overlong4, carry | overlong2,
        carry, carry, carry | tooLarge, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
        carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
        carry | tooLarge | tooLarge1000 | surrogate, carry | tooLarge | tooLarge1000,
        carry | tooLarge | tooLarge1000};
    static constexpr uint8_t secondHigh[16] = {tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,
        tooShort, tooShort, tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4,
        tooLong | overlong2 | twoContinuations | overlong3 | tooLarge,
        tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
        tooLong | overlong2 | twoContinuations | surrogate | tooLarge, tooShort, tooShort, tooShort,
        tooShort};
    const __m256i previous1 = previous<1>(input, before);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(table(firstHigh), highHalf(previous1)),
            _mm256_shuffle_epi8(table(firstLow), _mm256_and_si256(previous1, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(table(secondHigh), highHalf(input)));
    // The second continuation of a three-byte lead, the second and third of a four-byte one.
    const __m256i third = _mm256_subs_epu8(previous<2>(input, before), _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(previous<3>(input, before), _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i mustContinue
        = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(mustContinue, special);
}

// Nonzero where the block ends inside a character: its last three bytes hold a lead whose character
// goes on past it.
__attribute__((target("avx2"))) inline __m256i incomplete(__m256i input)
{
    alignas(32) static constexpr uint8_t maximum[32]
        = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
            255, 255, 255, 255, 255, 255, 255, 255, 255, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1};
    return _mm256_subs_epu8(input, _mm256_load_si256(reinterpret_cast<const __m256i*>(maximum)));
}

} // namespace lookup

// Takes in the next 32 bytes.
__attribute__((target("avx2"))) inline void validateBlock(
    __m256i input, __m256i& error, __m256i& before, __m256i& pending)
{
    if (_mm256_movemask_epi8(input) == 0) {
        error = _mm256_or_si256(error, pending);
        pending = _mm256_setzero_si256();
    } else {
        error = _mm256_or_si256(error, lookup::errors(input, before));
        pending = lookup::incomplete(input);
    }
    before = input;
}

__attribute__((target("avx2"))) bool isValidUtf8Avx2(const unsigned char* p, size_t n)
{
    __m256i error = _mm256_setzero_si256();
    __m256i before = _mm256_setzero_si256();
    __m256i pending = _mm256_setzero_si256(); // the last block ended inside a character
    size_t i = 0;
    for (; n - i >= 128; i += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 64));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 96));
        // Four blocks of ASCII at once; the last ended inside no character, or this is the error.
        if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d))) == 0) {
            error = _mm256_or_si256(error, pending);
            pending = _mm256_setzero_si256();
            before = d;
            continue;
        }
        validateBlock(a, error, before, pending);
        validateBlock(b, error, before, pending);
        validateBlock(c, error, before, pending);
        validateBlock(d, error, before, pending);
        if (!_mm256_testz_si256(error, error))
            return false;
    }
    for (; n - i >= 32; i += 32)
        validateBlock(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), error, before, pending);
    if (i < n) {
        // The tail padded with zero bytes, which end any character cut at the end as an error.
        alignas(32) unsigned char last[32] = {};
        std::memcpy(last, p + i, n - i);
        validateBlock(_mm256_load_si256(reinterpret_cast<const __m256i*>(last)), error, before, pending);
    }
    error = _mm256_or_si256(error, pending);
    return _mm256_testz_si256(error, error);
}

#endif

} // namespace

bool isValidUtf8(const unsigned char* p, size_t n)
{
#ifdef LUMAREL_UTF8_X86
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2)
        return isValidUtf8Avx2(p, n);
#endif
    return isValidUtf8Scalar(p, n);
}

} // namespace lumarel::search_internal
