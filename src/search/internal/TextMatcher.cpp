#include "search/internal/TextMatcher.h"

#include "search/internal/Utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include <sys/mman.h>
#include <unistd.h>

namespace lumarel::search_internal {

namespace {

constexpr size_t npos = size_t(-1);

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QRegularExpression::PatternOptions regexOptions(bool caseSensitive)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return options;
}

} // namespace

namespace {

// What a character folds to, as an ASCII query sees it: its ASCII characters as they are and every
// other one as 0x80, up to seven bytes. Folding is the same for a character wherever it stands (accents
// it drops are dropped alone too), so a line's folded text is its characters' forms one after another,
// and the form of each is learnt once for every thread to reuse.
class FoldedForm
{
public:
    explicit FoldedForm(char16_t code)
    {
        static std::atomic<uint64_t> known[0x10000]; // 0 not yet known; else the form, below
        m_bits = known[code].load(std::memory_order_relaxed);
        if (m_bits == 0) {
            m_bits = learn(code);
            known[code].store(m_bits, std::memory_order_relaxed);
        }
    }
    // False when the form is longer than seven bytes.
    bool known() const { return (m_bits & 0xFF) != 0xFF; }
    size_t size() const { return size_t(m_bits & 0xFF) - 1; }
    unsigned char at(size_t i) const { return (unsigned char)(m_bits >> (8 * (i + 1))); }
    // Whether it holds something and none of the bytes in `bytes` (a set of ASCII, a bit each): then no
    // match of a query made of them reaches into it or across it.
    bool apartFrom(const std::array<uint64_t, 2>& bytes) const
    {
        if (m_bits >> 63)
            return true;
        if (!known() || size() == 0)
            return false;
        for (size_t k = 0; k < size(); ++k) {
            const unsigned char c = at(k);
            if (c < 0x80 && (bytes[c >> 6] >> (c & 63)) & 1)
                return false;
        }
        return true;
    }

private:
    // The low byte is the size plus one (0xFF when too long), the next seven the bytes, the top bit set
    // when the form is not empty and all 0x80.
    static uint64_t learn(char16_t code)
    {
        const QChar character(code);
        const QString folded = TextMatcher::fold(QStringView(&character, 1));
        if (folded.size() > 7)
            return 0xFF;
        uint64_t bits = uint64_t(folded.size() + 1);
        bool apart = !folded.isEmpty();
        for (qsizetype i = 0; i < folded.size(); ++i) {
            const char16_t c = folded.at(i).unicode();
            apart = apart && c >= 0x80;
            bits |= uint64_t(c < 0x80 ? c : 0x80) << (8 * (i + 1));
        }
        return apart ? bits | (uint64_t(1) << 63) : bits;
    }

    uint64_t m_bits = 0;
};

// Whether the character at [at, after) of the n bytes at p, of form `form`, can be part of a match of
// the ASCII `needle`: where its form lies in the needle, the needle must go on into the characters beside
// it, and an ASCII one there folds to itself. A character outside ASCII beside it, or the edge of the
// bytes, may be anything. A form with no ASCII query byte is apart anyway; one that is empty, not known,
// not all ASCII or as long as the needle is not ruled out here.
bool mayJoinMatch(const unsigned char* p, size_t n, size_t at, size_t after, const FoldedForm& form,
    const std::vector<unsigned char>& needle)
{
    const ptrdiff_t m = ptrdiff_t(needle.size());
    if (!form.known() || form.size() == 0 || ptrdiff_t(form.size()) >= m)
        return true;
    const ptrdiff_t f = ptrdiff_t(form.size());
    for (ptrdiff_t i = 0; i < f; ++i) {
        if (form.at(size_t(i)) >= 0x80)
            return true;
    }
    const auto fits = [](unsigned char raw, unsigned char wanted) {
        return raw >= 0x80 || (raw >= 'A' && raw <= 'Z' ? raw + ('a' - 'A') : raw) == wanted;
    };
    // The form starts at needle[d]: some of it lies in the needle for every d from 1 - f to m - 1.
    for (ptrdiff_t d = 1 - f; d < m; ++d) {
        bool same = true;
        for (ptrdiff_t i = std::max<ptrdiff_t>(0, -d); same && i < std::min(f, m - d); ++i)
            same = form.at(size_t(i)) == needle[size_t(d + i)];
        if (!same)
            continue;
        if (d > 0 && at > 0 && !fits(p[at - 1], needle[size_t(d - 1)]))
            continue;
        if (d + f < m && after < n && !fits(p[after], needle[size_t(d + f)]))
            continue;
        return true;
    }
    return false;
}

// The next character of the valid UTF-8 line at `i` (which it passes), or false for one outside the
// first plane.
bool nextCharacter(const unsigned char* p, size_t& i, char16_t& code)
{
    const unsigned char c = p[i];
    if (c < 0xE0) {
        code = char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
        i += 2;
    } else if (c < 0xF0) {
        code = char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
        i += 3;
    } else {
        return false;
    }
    return true;
}

// The start of the character that ends just before `i` in the valid UTF-8 bytes from `floor` on.
size_t previousCharacter(const unsigned char* p, size_t floor, size_t i)
{
    do
        --i;
    while (i > floor && (p[i] & 0xC0) == 0x80);
    return i;
}

// Where a stretch must start that ends at `i` and holds `count` folded bytes before it (or starts at
// `floor`); npos when a character there has no known form.
size_t foldedBytesBefore(const unsigned char* p, size_t floor, size_t i, size_t count)
{
    size_t folded = 0;
    while (i > floor && folded < count) {
        if (p[i - 1] < 0x80) {
            --i;
            ++folded;
            continue;
        }
        const size_t character = previousCharacter(p, floor, i);
        size_t next = character;
        char16_t code;
        if (!nextCharacter(p, next, code) || !FoldedForm(code).known())
            return npos;
        folded += FoldedForm(code).size();
        i = character;
    }
    return i;
}

// The valid UTF-8 line [from, to) folded as an ASCII query sees it (ASCII in either case, every other
// character 0x80); false when a character's form is not known that way.
bool foldForAsciiQuery(const unsigned char* p, size_t from, size_t to, std::vector<unsigned char>& out)
{
    out.clear();
    size_t i = from;
    for (;;) {
        const size_t ascii = asciiPrefixLength(p + i, to - i);
        out.insert(out.end(), p + i, p + i + ascii);
        i += ascii;
        if (i >= to)
            return true;
        char16_t code;
        if (!nextCharacter(p, i, code))
            return false;
        const FoldedForm form(code);
        if (!form.known())
            return false;
        for (size_t k = 0; k < form.size(); ++k)
            out.push_back(form.at(k));
    }
}

// The place in the valid UTF-8 stretch [from, to) of the character whose form, as foldForAsciiQuery made
// it, holds the folded byte `at`.
size_t sourceOfFolded(const unsigned char* p, size_t from, size_t to, size_t at)
{
    size_t i = from, folded = 0;
    for (;;) {
        const size_t ascii = asciiPrefixLength(p + i, to - i);
        if (at < folded + ascii)
            return i + (at - folded);
        folded += ascii;
        i += ascii;
        if (i >= to)
            return to;
        const size_t character = i;
        char16_t code;
        if (!nextCharacter(p, i, code))
            return character;
        folded += FoldedForm(code).size();
        if (at < folded)
            return character;
    }
}

} // namespace

TextMatcher::TextMatcher(const GrepSearchConfiguration& configuration)
{
    const QString& query = configuration.query;
    if (configuration.usesRegex) {
        m_regex = QRegularExpression(query, regexOptions(configuration.caseSensitive));
        if (m_regex.isValid()) {
            m_mode = Mode::regex;
            m_regex.optimize();
            return;
        }
        // Compiled in start but not untrimmed: the query is matched as plain text.
    }
    if (configuration.caseSensitive) {
        m_mode = Mode::exact;
        m_query = query;
        const QByteArray needle = query.toUtf8();
        m_needle = NeedleSearch(needle.constData(), size_t(needle.size()), false);
    } else {
        m_mode = Mode::folded;
        m_query = fold(query);
        m_needleUsable = isAscii(m_query);
        if (m_needleUsable) {
            const QByteArray needle = m_query.toLatin1();
            m_needle = NeedleSearch(needle.constData(), size_t(needle.size()), true);
            for (const char c : needle) {
                for (const char k : {c, char(QChar::toUpper(char32_t(c)))})
                    m_needleBytes[size_t(k) >> 6] |= uint64_t(1) << (size_t(k) & 63);
            }
        }
    }
    m_canMatch = !m_query.isEmpty() && std::none_of(m_query.begin(), m_query.end(), isLineBreak);
}

TextMatcher::TextMatcher(const TextMatcher& other)
    : m_mode(other.m_mode)
    , m_query(other.m_query)
    , m_regex(other.m_regex.pattern(), other.m_regex.patternOptions())
    , m_needle(other.m_needle)
    , m_needleBytes(other.m_needleBytes)
    , m_needleUsable(other.m_needleUsable)
    , m_canMatch(other.m_canMatch)
{
    if (m_mode == Mode::regex)
        m_regex.optimize();
}

QString TextMatcher::fold(QStringView text)
{
    if (isAscii(text))
        return text.toString().toLower();
    // ASCII is copied lowered and only the runs between it are decomposed: nothing combines or reorders
    // across an ASCII character, so the runs' forms joined are the whole text's. (Qt decomposes a string
    // in place, moving its tail for every character that grows: a long text decomposed whole is
    // quadratic.)
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            out.append(QChar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
            ++i;
            continue;
        }
        qsizetype to = i + 1;
        while (to < n && text.at(to).unicode() >= 0x80)
            ++to;
        const QString decomposed = text.sliced(i, to - i).toString().normalized(QString::NormalizationForm_D);
        QString kept;
        kept.reserve(decomposed.size());
        for (const QChar k : decomposed) {
            if (k.category() != QChar::Mark_NonSpacing)
                kept.append(k);
        }
        out.append(kept.toCaseFolded());
        i = to;
    }
    return out;
}

bool TextMatcher::matches(QStringView text) const
{
    switch (m_mode) {
    case Mode::regex:
        return m_regex.match(QString::fromRawData(text.data(), text.size())).hasMatch();
    case Mode::exact:
        return !m_query.isEmpty() && text.contains(m_query);
    case Mode::folded:
        return !m_query.isEmpty() && fold(text).contains(m_query);
    }
    return false;
}

qsizetype TextMatcher::matchStart(QStringView text) const
{
    switch (m_mode) {
    case Mode::regex:
        return m_regex.match(QString::fromRawData(text.data(), text.size())).capturedStart();
    case Mode::exact:
        return m_query.isEmpty() ? -1 : text.indexOf(m_query);
    case Mode::folded: {
        if (m_query.isEmpty())
            return -1;
        // Lowering ASCII keeps every index; other folding may not, so the shortest prefix that holds
        // the match is sought instead.
        if (isAscii(text))
            return text.toString().toLower().indexOf(m_query);
        if (!fold(text).contains(m_query))
            return -1;
        qsizetype low = 0, high = text.size();
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (fold(text.first(middle)).contains(m_query))
                high = middle;
            else
                low = middle + 1;
        }
        return std::max<qsizetype>(low - m_query.size(), 0);
    }
    }
    return -1;
}

std::optional<size_t> TextMatcher::lineMatch(const unsigned char* data, size_t start, size_t end) const
{
    // A stretch at a time, each ending on a character boundary, so no line is decoded whole.
    size_t from = start;
    for (;;) {
        size_t to = end;
        if (end - from > matchStretchBytes)
            to = characterStart(data, from + matchStretchBytes);
        const bool atFileStart = from == 0;
        const QString text = decodeUtf8(data + from, to - from, atFileStart);
        if (end - start <= wholeLineBytes) {
            if (matches(text))
                return start;
        } else if (const qsizetype at = matchStart(text); at >= 0) {
            const size_t mark
                = atFileStart && to - from >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3
                                                                                                         : 0;
            return from + mark + utf8OffsetOfIndex(data + from + mark, to - from - mark, at);
        }
        if (to == end)
            return std::nullopt;
        from = characterStart(data, to - matchOverlapBytes);
    }
}

bool TextMatcher::foldedLineMatch(
    const unsigned char* data, size_t start, size_t end, size_t needleAt, std::optional<size_t>& match)
{
    // A match made of nothing but the line's ASCII is a byte hit of the needle. Any other holds the form
    // of a character that folds into the query's bytes or vanishes, and lies within the query's length
    // of it: only stretches around such characters are folded. (How far they reach back is bounded as
    // stretches overlap.)
    const bool wholeLine = end - start <= wholeLineBytes;
    size_t best = needleAt < end ? needleAt : npos;
    const size_t reach = m_needle.size() - 1;
    const auto floorOf = [&](size_t i) {
        return i - start > matchOverlapBytes ? characterStart(data, i - matchOverlapBytes) : start;
    };
    size_t i = start;
    while (i < end && !(wholeLine && best != npos)) {
        i += asciiPrefixLength(data + i, end - i);
        if (i >= end)
            break;
        const size_t character = i;
        char16_t code;
        if (!nextCharacter(data, i, code))
            return false;
        const FoldedForm form(code);
        if (!form.known())
            return false;
        if (form.apartFrom(m_needleBytes))
            continue;
        const size_t from = foldedBytesBefore(data, floorOf(character), character, reach);
        if (from == npos)
            return false;
        if (from >= best)
            break;
        // On to `reach` folded bytes past the last such character, within a stretch's length.
        size_t to = i, after = 0;
        while (to < end && after < reach && to - character < matchStretchBytes) {
            const size_t ascii = std::min(asciiPrefixLength(data + to, end - to), reach - after);
            to += ascii;
            after += ascii;
            if (after >= reach || to >= end)
                break;
            char16_t next;
            size_t past = to;
            if (!nextCharacter(data, past, next))
                return false;
            const FoldedForm nextForm(next);
            if (!nextForm.known())
                return false;
            after = nextForm.apartFrom(m_needleBytes) ? after + nextForm.size() : 0;
            to = past;
        }
        if (!foldForAsciiQuery(data, from, to, m_folded))
            return false;
        if (const size_t at = m_needle.find(m_folded.data(), m_folded.size(), 0); at != NeedleSearch::npos)
            best = std::min(best, sourceOfFolded(data, from, to, at));
        if (to - character < matchStretchBytes) {
            i = to;
        } else {
            // Cut short: on from far enough back to find a match across the cut.
            i = foldedBytesBefore(data, floorOf(to), to, reach);
            if (i == npos)
                return false;
        }
    }
    if (best == npos)
        match.reset();
    else
        match = wholeLine ? start : best;
    return true;
}

// Without the popcnt instruction in the target, std::popcount is a library call per block.
static int bitCount(uint64_t x)
{
#ifdef __POPCNT__
    return std::popcount(x);
#else
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((x * 0x0101010101010101ULL) >> 56);
#endif
}

// Counts the line breaks in [from, to), which holds no cut break at its end. Runs of ASCII are counted a
// block at a time.
qint64 countLineBreaksSse2(const unsigned char* p, size_t n, size_t from, size_t to)
{
    constexpr size_t block = 64;
    qint64 count = 0;
    size_t i = from;
    while (i < to) {
        if (to - i >= block) {
            uint64_t high = 0, breaks = 0;
#ifdef __SSE2__
            const __m128i first = _mm_set1_epi8(0x0A), three = _mm_set1_epi8(3);
            for (size_t k = 0; k < block; k += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k));
                const __m128i offset = _mm_sub_epi8(bytes, first);
                high |= uint64_t(unsigned(_mm_movemask_epi8(bytes))) << k;
                breaks |= uint64_t(unsigned(
                              _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, three), offset))))
                    << k;
            }
#else
            for (size_t k = 0; k < block; ++k) {
                const unsigned char c = p[i + k];
                high |= uint64_t(c >> 7) << k;
                breaks |= uint64_t((unsigned char)(c - 0x0A) < 4) << k;
            }
#endif
            // Other bytes: only a lead byte of U+0085, U+2028 or U+2029 starts a break among them. One
            // that ends past the block is counted here; its other bytes are no lead bytes in the next.
            count += bitCount(breaks);
            for (uint64_t rest = high; rest; rest &= rest - 1) {
                const size_t at = i + size_t(std::countr_zero(rest));
                if ((p[at] == 0xC2 || p[at] == 0xE2) && lineBreakLength(p, n, at))
                    ++count;
            }
            i += block;
            continue;
        }
        // A block with other bytes, or the tail: one break at a time.
        const size_t end = std::min(to, i + block);
        while (i < end) {
            const size_t length = lineBreakLength(p, n, i);
            if (length) {
                i += length;
                ++count;
            } else {
                ++i;
            }
        }
    }
    return count;
}

#if defined(__GNUC__) && defined(__x86_64__)
// As countLineBreaksSse2 for the whole blocks of 64 bytes from `from` on; moves `from` to where it
// stopped. One-byte breaks are summed in byte lanes, added up every 127 blocks; only the lead bytes of
// U+0085, U+2028 and U+2029 are looked at one by one.
__attribute__((target("avx2"))) qint64 countLineBreakBlocksAvx2(
    const unsigned char* p, size_t n, size_t& from, size_t to)
{
    constexpr size_t block = 64;
    const __m256i first = _mm256_set1_epi8(0x0A), three = _mm256_set1_epi8(3);
    const __m256i c2 = _mm256_set1_epi8(char(0xC2)), notBit5 = _mm256_set1_epi8(char(0xDF));
    const __m256i zero = _mm256_setzero_si256();
    qint64 count = 0;
    __m256i lanes = zero; // each byte lane counts down (a break is -1), at most 2 per block
    __m256i sums = zero;
    unsigned inLanes = 0;
    size_t i = from;
    for (; to - i >= block; i += block) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        const __m256i offsetA = _mm256_sub_epi8(a, first), offsetB = _mm256_sub_epi8(b, first);
        lanes = _mm256_add_epi8(lanes, _mm256_cmpeq_epi8(_mm256_min_epu8(offsetA, three), offsetA));
        lanes = _mm256_add_epi8(lanes, _mm256_cmpeq_epi8(_mm256_min_epu8(offsetB, three), offsetB));
        // 0xC2 and 0xE2 alone are 0xC2 without their 0x20 bit.
        const __m256i leadsA = _mm256_cmpeq_epi8(_mm256_and_si256(a, notBit5), c2);
        const __m256i leadsB = _mm256_cmpeq_epi8(_mm256_and_si256(b, notBit5), c2);
        if (const __m256i leads = _mm256_or_si256(leadsA, leadsB); !_mm256_testz_si256(leads, leads)) {
            const uint64_t at = uint64_t(uint32_t(_mm256_movemask_epi8(leadsA)))
                | uint64_t(uint32_t(_mm256_movemask_epi8(leadsB))) << 32;
            for (uint64_t rest = at; rest; rest &= rest - 1) {
                if (lineBreakLength(p, n, i + size_t(std::countr_zero(rest))))
                    ++count;
            }
        }
        if (++inLanes == 127) {
            sums = _mm256_add_epi64(sums, _mm256_sad_epu8(_mm256_sub_epi8(zero, lanes), zero));
            lanes = zero;
            inLanes = 0;
        }
    }
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(_mm256_sub_epi8(zero, lanes), zero));
    alignas(32) uint64_t parts[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(parts), sums);
    count += qint64(parts[0] + parts[1] + parts[2] + parts[3]);
    from = i;
    return count;
}
#endif

qint64 countLineBreaks(const unsigned char* p, size_t n, size_t from, size_t to)
{
    qint64 count = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2)
        count = countLineBreakBlocksAvx2(p, n, from, to);
#endif
    return count + countLineBreaksSse2(p, n, from, to);
}

namespace {

// What the quick pass over blocks may pass of the bytes outside ASCII.
struct QuietHighs
{
    // Every character outside ASCII makes its block one to look at.
    bool noneQuiet = false;
    // When given, a character passes only when its entry here says it holds no byte of the query (two
    // bits a character of the first plane: 1 when it does not, 2 when it does, 0 when not yet known).
    const uint8_t* apart = nullptr;
    // With `apart`: the query's bytes and the size of the bytes looked at, so that a character whose form
    // holds some of them passes when the characters beside it cannot make a match with it.
    const std::vector<unsigned char>* needle = nullptr;
    size_t size = 0;
    // With `apart`: the same for the characters met most in European text, a bit each (set when known
    // apart), laid out to be looked up 32 at a time (see quickApartPlace): Latin-1's letters and signs
    // (U+0080–U+00FF) in the first 16 bytes, general punctuation (U+2000–U+207F) in the next 16.
    const uint8_t* quick = nullptr;
};

// Where a character's bit lies in QuietHighs::quick (byte, bit), or nothing for the characters it does
// not hold. Line breaks are never passed, so they have none.
std::optional<std::pair<unsigned, unsigned>> quickApartPlace(char16_t code)
{
    const bool latin = code >= 0x80 && code <= 0xFF;
    const bool punctuation = code >= 0x2000 && code <= 0x207F;
    if ((!latin && !punctuation) || isLineBreak(QChar(code)))
        return std::nullopt;
    return std::pair<unsigned, unsigned>(
        (punctuation ? 16u : 0u) | ((code >> 6) & 1u) << 3 | ((code >> 3) & 7u), code & 7u);
}

// Whether the character at q (with two bytes after it to read) may be passed: not a line break, in the
// first plane, and with a table, known to be apart from the query. Without branches on the bytes, as
// characters outside ASCII come in no order a predictor could learn.
inline bool passableAt(const unsigned char* q, const QuietHighs& highs)
{
    const unsigned c0 = q[0], c1 = q[1] & 0x3Fu, c2 = q[2] & 0x3Fu;
    const unsigned two = ((c0 & 0x1Fu) << 6) | c1;
    const unsigned three = ((c0 & 0x0Fu) << 12) | (c1 << 6) | c2;
    const unsigned code = c0 < 0xE0 ? two : three;
    bool ok = (c0 < 0xF0) & (code != 0x85) & (code != 0x2028) & (code != 0x2029);
    if (highs.apart)
        ok &= ((highs.apart[code >> 2] >> ((code & 3) * 2)) & 3) == 1;
    return ok;
}

// Whether the characters that start at the `leads` (bit k for b + k) of the bytes at p, with at least two
// more bytes after the block, may all be passed.
inline bool passable(const unsigned char* p, size_t b, uint64_t leads, const QuietHighs& highs)
{
    if (highs.noneQuiet)
        return !leads;
    const uint64_t rest = leads & (leads - 1);
    if (rest & (rest - 1)) {
        for (; leads; leads &= leads - 1) {
            if (!passableAt(p + b + size_t(std::countr_zero(leads)), highs))
                return false;
        }
        return true;
    }
    // One or two, the usual: both looked at, one in place of none.
    const size_t first = size_t(std::countr_zero(leads | (uint64_t(1) << 63)));
    const size_t second = size_t(std::countr_zero(rest | (uint64_t(1) << 63)));
    return (!leads | passableAt(p + b + first, highs)) & (!rest | passableAt(p + b + second, highs));
}

// As passable, for the block at b of the bytes at p, also passing a character that holds some of the
// query's bytes where its neighbours rule out a match through it (see mayJoinMatch). With branches: for
// the few blocks that passable did not pass.
bool passableBeside(const unsigned char* p, size_t b, uint64_t leads, const QuietHighs& highs)
{
    if (!highs.needle)
        return false;
    for (; leads; leads &= leads - 1) {
        const size_t at = b + size_t(std::countr_zero(leads));
        if (passableAt(p + at, highs))
            continue;
        size_t after = at;
        char16_t code;
        if (!nextCharacter(p, after, code) || isLineBreak(QChar(code)))
            return false;
        if (((highs.apart[code >> 2] >> ((code & 3) * 2)) & 3) != 2
            || mayJoinMatch(p, highs.size, at, after, FoldedForm(code), *highs.needle))
            return false;
    }
    return true;
}

// Passes the blocks of 64 bytes from `b` on, up to the one that starts past `last` (every place of the
// needle in them fits in the bytes, with two more after them), that hold no place where the needle (when
// `needle`) may start and only characters outside ASCII that `highs` lets pass, adding their line breaks to
// `breaks`: the start of the first block that holds one. One-byte breaks are summed in byte lanes; a block
// with a longer one is never passed. `sawHigh` is set when a passed block holds a byte outside ASCII.
template <bool needle>
size_t skipQuietBlocksSse2(const unsigned char* p, size_t b, size_t last, const NeedleSearch::Probe& probe,
    const QuietHighs& highs, qint64& breaks, bool& sawHigh)
{
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(0x0A), three = _mm_set1_epi8(3), zero = _mm_setzero_si128();
    const __m128i belowLead = _mm_set1_epi8(char(0xC0));
    const __m128i a = _mm_set1_epi8(char(probe.a)), foldA = _mm_set1_epi8(char(probe.foldA));
    const __m128i c = _mm_set1_epi8(char(probe.b)), foldC = _mm_set1_epi8(char(probe.foldB));
    __m128i lanes = zero, sums = zero;
    unsigned inLanes = 0;
    for (; b <= last; b += 64) {
        __m128i x[4];
        __m128i high = zero, hits = zero;
        for (size_t k = 0; k < 4; ++k) {
            x[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + b + 16 * k));
            high = _mm_or_si128(high, x[k]);
            if constexpr (needle) {
                const __m128i u = _mm_or_si128(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + b + probe.first + 16 * k)), foldA);
                const __m128i v = _mm_or_si128(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + b + probe.second + 16 * k)), foldC);
                hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(u, a), _mm_cmpeq_epi8(v, c)));
            }
        }
        if (_mm_movemask_epi8(_mm_or_si128(high, hits))) {
            if (_mm_movemask_epi8(hits))
                break;
            // Lead bytes: outside ASCII and not 0x80–0xBF (below 0xC0 as signed bytes).
            uint64_t leads = 0;
            for (size_t k = 0; k < 4; ++k)
                leads |= uint64_t(unsigned(
                             _mm_movemask_epi8(_mm_andnot_si128(_mm_cmplt_epi8(x[k], belowLead), x[k]))))
                    << (16 * k);
            if (!passable(p, b, leads, highs) && !passableBeside(p, b, leads, highs))
                break;
            sawHigh = true;
        }
        for (size_t k = 0; k < 4; ++k) {
            const __m128i offset = _mm_sub_epi8(x[k], first);
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_min_epu8(offset, three), offset));
        }
        // Each lane gains at most four a block.
        if (++inLanes == 63) {
            sums = _mm_add_epi64(sums, _mm_sad_epu8(lanes, zero));
            lanes = zero;
            inLanes = 0;
        }
    }
    sums = _mm_add_epi64(sums, _mm_sad_epu8(lanes, zero));
    breaks += qint64(_mm_cvtsi128_si64(sums)) + qint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#else
    Q_UNUSED(p);
    Q_UNUSED(last);
    Q_UNUSED(probe);
    Q_UNUSED(highs);
    Q_UNUSED(breaks);
    Q_UNUSED(sawHigh);
#endif
    return b;
}

// What the wide quick pass learnt of up to 64 blocks from `start` on, kept while a scan looks at the
// candidates among them, so that each block is looked at once.
struct QuickWindow
{
    size_t start = 0;
    size_t count = 0; // none yet
    uint64_t needleBlocks = 0; // a bit for each block that holds a place where the needle may start
    uint64_t highBlocks = 0; // and for each that holds a byte outside ASCII
    uint32_t breaksBefore[65] = {}; // the line breaks in the window's blocks before each
};

// The bits of a window's blocks from `from` up to `to`.
inline uint64_t blockRange(size_t from, size_t to)
{
    const uint64_t below = to >= 64 ? ~uint64_t(0) : (uint64_t(1) << to) - 1;
    return below & (~uint64_t(0) << from);
}

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i load32(const unsigned char* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The top bits of the bytes of `low` and then of `high`, a bit each.
__attribute__((target("avx2"))) inline uint64_t bits64(__m256i low, __m256i high)
{
    return uint64_t(uint32_t(_mm256_movemask_epi8(low)))
        | uint64_t(uint32_t(_mm256_movemask_epi8(high))) << 32;
}

// The quick table of QuietHighs in both halves of a register, with the bit of each place in a byte.
struct QuickApart
{
    __m256i latin;
    __m256i punctuation;
    __m256i bits;
};

__attribute__((target("avx2"))) inline QuickApart loadQuickApart(const uint8_t* quick)
{
    const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, char(128), 1, 2, 4, 8, 16, 32, 64, char(128));
    return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(quick))),
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(quick + 16))),
        _mm256_broadcastsi128_si256(bits)};
}

// Of the 32 bytes at q (with two more after them), those that lead a character the quick table knows to
// be apart: a bit each. No branch on the bytes.
__attribute__((target("avx2"))) inline uint32_t quickApartLeads(
    const unsigned char* q, const QuickApart& quick)
{
    const __m256i x = load32(q), n1 = load32(q + 1), n2 = load32(q + 2);
    const __m256i zero = _mm256_setzero_si256(), seven = _mm256_set1_epi8(7), one = _mm256_set1_epi8(1);
    const __m256i top = _mm256_set1_epi8(char(0xC0)), follows = _mm256_set1_epi8(char(0x80));
    // Two bytes, C2 or C3 and a continuation, or three, E2 80 or E2 81 and a continuation: the table byte
    // from the low bit of the byte before the last and bits 3–5 of the last, the bit from its bits 0–2.
    const __m256i punctuation = _mm256_cmpeq_epi8(x, _mm256_set1_epi8(char(0xE2)));
    const __m256i before = _mm256_blendv_epi8(x, n1, punctuation);
    const __m256i last = _mm256_blendv_epi8(n1, n2, punctuation);
    const __m256i leadWanted
        = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_andnot_si256(one, x), _mm256_set1_epi8(char(0xC2))),
            _mm256_and_si256(punctuation, _mm256_cmpeq_epi8(_mm256_andnot_si256(one, n1), follows)));
    const __m256i wanted
        = _mm256_and_si256(leadWanted, _mm256_cmpeq_epi8(_mm256_and_si256(last, top), follows));
    const __m256i index = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(before, one), 3),
        _mm256_and_si256(_mm256_srli_epi16(last, 3), seven));
    const __m256i table = _mm256_blendv_epi8(
        _mm256_shuffle_epi8(quick.latin, index), _mm256_shuffle_epi8(quick.punctuation, index), punctuation);
    const __m256i bits
        = _mm256_and_si256(table, _mm256_shuffle_epi8(quick.bits, _mm256_and_si256(last, seven)));
    return uint32_t(_mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi8(bits, zero), wanted)));
}

// Fills the window from block `b` on (up to 64 blocks, none starting past `last`), without a branch on the
// bytes.
template <bool needle>
__attribute__((target("avx2"))) void fillQuickWindow(
    const unsigned char* p, size_t b, size_t last, const NeedleSearch::Probe& probe, QuickWindow& window)
{
    const __m256i first = _mm256_set1_epi8(0x0A), three = _mm256_set1_epi8(3);
    const __m256i a = _mm256_set1_epi8(char(probe.a)), foldA = _mm256_set1_epi8(char(probe.foldA));
    const __m256i c = _mm256_set1_epi8(char(probe.b)), foldC = _mm256_set1_epi8(char(probe.foldB));
    window.start = b;
    window.count = std::min<size_t>(64, (last - b) / 64 + 1);
    uint64_t needleBlocks = 0, highBlocks = 0;
    uint32_t breaks = 0;
    for (size_t k = 0; k < window.count; ++k) {
        const unsigned char* q = p + b + 64 * k;
        const __m256i x = load32(q), y = load32(q + 32);
        if constexpr (needle) {
            const unsigned char* pa = q + probe.first;
            const unsigned char* pc = q + probe.second;
            const __m256i hits0 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(load32(pa), foldA), a),
                _mm256_cmpeq_epi8(_mm256_or_si256(load32(pc), foldC), c));
            const __m256i hits1
                = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(load32(pa + 32), foldA), a),
                    _mm256_cmpeq_epi8(_mm256_or_si256(load32(pc + 32), foldC), c));
            const __m256i hits = _mm256_or_si256(hits0, hits1);
            needleBlocks |= uint64_t(!_mm256_testz_si256(hits, hits)) << k;
        }
        highBlocks |= uint64_t(_mm256_movemask_epi8(_mm256_or_si256(x, y)) != 0) << k;
        const __m256i offsetX = _mm256_sub_epi8(x, first), offsetY = _mm256_sub_epi8(y, first);
        const uint64_t lineBreaks = bits64(_mm256_cmpeq_epi8(_mm256_min_epu8(offsetX, three), offsetX),
            _mm256_cmpeq_epi8(_mm256_min_epu8(offsetY, three), offsetY));
        window.breaksBefore[k] = breaks;
        breaks += uint32_t(std::popcount(lineBreaks));
    }
    window.breaksBefore[window.count] = breaks;
    window.needleBlocks = needleBlocks;
    window.highBlocks = highBlocks;
}

// As skipQuietBlocksSse2, 64 blocks at a time: first which blocks hold a place of the needle or a byte
// outside ASCII, without a branch on the bytes (characters outside ASCII come in no order a predictor
// could learn), then only the latter are looked at, up to the first of the former.
template <bool needle>
__attribute__((target("avx2"))) size_t skipQuietBlocksAvx2(const unsigned char* p, size_t b, size_t last,
    const NeedleSearch::Probe& probe, const QuietHighs& highs, qint64& breaks, bool& sawHigh,
    QuickWindow& window)
{
    const __m256i belowLead = _mm256_set1_epi8(char(0xC0));
    static const uint8_t noQuick[32] = {};
    const QuickApart quick = loadQuickApart(highs.quick ? highs.quick : noQuick);
    while (b <= last) {
        if (b < window.start || b >= window.start + 64 * window.count)
            fillQuickWindow<needle>(p, b, last, probe, window);
        const size_t from = (b - window.start) / 64;
        const uint64_t needleBlocks = window.needleBlocks & blockRange(from, 64);
        size_t stop = needleBlocks ? size_t(std::countr_zero(needleBlocks)) : window.count;
        for (uint64_t look = window.highBlocks & blockRange(from, stop); look; look &= look - 1) {
            const size_t k = size_t(std::countr_zero(look));
            const size_t at = window.start + 64 * k;
            const __m256i x = load32(p + at), y = load32(p + at + 32);
            // Lead bytes: outside ASCII and not 0x80–0xBF (below 0xC0 as signed bytes).
            const uint64_t leads = bits64(_mm256_andnot_si256(_mm256_cmpgt_epi8(belowLead, x), x),
                                       _mm256_andnot_si256(_mm256_cmpgt_epi8(belowLead, y), y))
                & ~(uint64_t(quickApartLeads(p + at, quick))
                    | uint64_t(quickApartLeads(p + at + 32, quick)) << 32);
            if (leads && !passable(p, at, leads, highs) && !passableBeside(p, at, leads, highs)) {
                stop = k;
                break;
            }
        }
        breaks += qint64(window.breaksBefore[stop] - window.breaksBefore[from]);
        sawHigh = sawHigh || (window.highBlocks & blockRange(from, stop));
        b = window.start + 64 * stop;
        if (stop < window.count)
            break;
    }
    return b;
}
#endif

std::atomic<bool> wideVectorsAllowed = true;

size_t skipQuietBlocks(const unsigned char* p, size_t b, size_t last, const NeedleSearch::Probe* probe,
    const QuietHighs& highs, qint64& breaks, bool& sawHigh, QuickWindow& window)
{
    static const NeedleSearch::Probe none;
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && wideVectorsAllowed.load(std::memory_order_relaxed))
        return probe ? skipQuietBlocksAvx2<true>(p, b, last, *probe, highs, breaks, sawHigh, window)
                     : skipQuietBlocksAvx2<false>(p, b, last, none, highs, breaks, sawHigh, window);
#endif
    return probe ? skipQuietBlocksSse2<true>(p, b, last, *probe, highs, breaks, sawHigh)
                 : skipQuietBlocksSse2<false>(p, b, last, none, highs, breaks, sawHigh);
}

// Goes through bytes 64 at a time, each block once and in order, and notes in it where the needle may
// start, the bytes outside ASCII and where line breaks start: one pass finds a scan's candidates and
// counts the lines before each, instead of a pass for each with a new start at every candidate.
class BlockCursor
{
public:
    BlockCursor(const unsigned char* p, size_t n, const NeedleSearch* needle, bool high, QuietHighs quiet)
        : m_p(p)
        , m_n(n)
        , m_needle(needle && needle->size() > 0 ? needle : nullptr)
        , m_useHigh(high)
        , m_quiet(quiet)
    {
        if (m_needle)
            m_probe = m_needle->probe();
        // Whole blocks in which every place of the needle fits, with two bytes after them for a character
        // cut by their end, are passed quickly while quiet.
        const size_t reach = std::max<size_t>(66, 64 + (m_needle ? m_needle->size() - 1 : 0));
        m_quietLast = n >= reach ? n - reach : 0;
        m_canSkip = n >= reach;
        skipAndLoad();
    }

    // The first place at or after `needleFrom` where the needle may start, or at or after `highFrom`
    // that holds a byte outside ASCII; npos when there is none. Neither ever goes back.
    size_t next(size_t needleFrom, size_t highFrom)
    {
        for (;;) {
            const uint64_t mask = (m_needleMask & from(needleFrom)) | (m_highMask & from(highFrom));
            if (mask)
                return m_block + size_t(std::countr_zero(mask));
            if (m_n - m_block <= 64)
                return npos;
            m_breaksBefore += bitCount(m_breakMask);
            m_block += 64;
            skipAndLoad();
        }
    }
    // For a place in the current block.
    bool needleMayStart(size_t at) const { return (m_needleMask >> (at - m_block)) & 1; }
    bool isHigh(size_t at) const { return (m_highMask >> (at - m_block)) & 1; }
    // The line breaks that start before a place in the current block.
    qint64 breaksBefore(size_t at) const
    {
        const size_t k = at - m_block;
        return m_breaksBefore + (k == 0 ? 0 : bitCount(m_breakMask << (64 - k)));
    }
    // The line breaks in all the bytes.
    qint64 allBreaks() const
    {
        const size_t rest = std::min(m_n, m_block + 64);
        return m_breaksBefore + bitCount(m_breakMask) + countLineBreaks(m_p, m_n, rest, m_n);
    }
    // Whether every block was looked at, and none holds a byte outside ASCII.
    bool allAscii() const { return m_n - m_block <= 64 && !m_sawHigh; }

private:
    // The bits of the current block at and after `at`.
    uint64_t from(size_t at) const
    {
        if (at <= m_block)
            return ~uint64_t(0);
        return at - m_block >= 64 ? 0 : ~uint64_t(0) << (at - m_block);
    }

    void skipAndLoad()
    {
        if (m_canSkip && m_block <= m_quietLast)
            m_block = skipQuietBlocks(m_p, m_block, m_quietLast, m_needle ? &m_probe : nullptr, m_quiet,
                m_breaksBefore, m_sawHigh, m_window);
        load();
    }

    void load()
    {
        const unsigned char* q = m_p + m_block;
        const size_t size = std::min<size_t>(64, m_n - m_block);
        m_needleMask = m_needle ? m_needle->candidates(m_p, m_n, m_block) : 0;
        uint64_t high = 0, leads = 0, breaks = 0;
#ifdef __SSE2__
        if (size == 64) {
            const __m128i first = _mm_set1_epi8(0x0A), three = _mm_set1_epi8(3);
            const __m128i belowLead = _mm_set1_epi8(char(0xC0));
            for (size_t k = 0; k < 64; k += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k));
                const __m128i offset = _mm_sub_epi8(bytes, first);
                high |= uint64_t(unsigned(_mm_movemask_epi8(bytes))) << k;
                leads |= uint64_t(unsigned(
                             _mm_movemask_epi8(_mm_andnot_si128(_mm_cmplt_epi8(bytes, belowLead), bytes))))
                    << k;
                breaks |= uint64_t(unsigned(
                              _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, three), offset))))
                    << k;
            }
        } else
#endif
        {
            for (size_t k = 0; k < size; ++k) {
                high |= uint64_t(q[k] >> 7) << k;
                leads |= uint64_t(q[k] >= 0xC0) << k;
                breaks |= uint64_t((unsigned char)(q[k] - 0x0A) < 4) << k;
            }
        }
        // Among other bytes only the lead bytes of U+0085, U+2028 and U+2029 start a break.
        for (uint64_t rest = leads; rest; rest &= rest - 1) {
            const size_t k = size_t(std::countr_zero(rest));
            if ((q[k] == 0xC2 || q[k] == 0xE2) && lineBreakLength(m_p, m_n, m_block + k))
                breaks |= uint64_t(1) << k;
        }
        m_sawHigh = m_sawHigh || high;
        // Characters outside ASCII are looked at from their lead bytes: a character a block starts inside
        // was looked at, or passed, with the block its lead byte is in.
        m_highMask = m_useHigh ? leads : 0;
        m_breakMask = breaks;
    }

    const unsigned char* m_p;
    size_t m_n;
    const NeedleSearch* m_needle;
    NeedleSearch::Probe m_probe;
    bool m_useHigh;
    QuietHighs m_quiet;
    bool m_canSkip = false;
    size_t m_quietLast = 0; // the last block start the quick pass may look at
    bool m_sawHigh = false;
    size_t m_block = 0; // where the current block starts
    uint64_t m_needleMask = 0;
    uint64_t m_highMask = 0;
    uint64_t m_breakMask = 0;
    qint64 m_breaksBefore = 0; // in the blocks before the current one
    QuickWindow m_window;
};

} // namespace

bool TextMatcher::scanBytes(const unsigned char* p, size_t n, size_t maximumHits,
    const std::atomic<bool>* cancelled, std::vector<LineHit>& hits, qint64* lineBreaks)
{
    hits.clear();
    if (lineBreaks)
        *lineBreaks = 0;
    if (maximumHits == 0)
        return true;
    bool validated = false;
    const auto valid = [&] {
        if (!validated)
            validated = isValidUtf8(p, n) ? true : (hits.clear(), false);
        return validated;
    };
    const auto isCancelled = [&] { return cancelled && cancelled->load(std::memory_order_relaxed); };

    if (m_mode == Mode::regex) {
        if (!valid())
            return false;
        size_t start = 0;
        qint64 index = 0;
        for (;;) {
            if ((index & 1023) == 0 && isCancelled())
                return false;
            const size_t end = lineEnd(p, n, start);
            if (const std::optional<size_t> match = lineMatch(p, start, end)) {
                hits.push_back({index, start, end, *match});
                if (hits.size() >= maximumHits)
                    return true;
            }
            if (end == n) {
                if (lineBreaks)
                    *lineBreaks = index;
                return true;
            }
            start = end + lineBreakLength(p, n, end);
            ++index;
        }
    }
    if (!m_canMatch) {
        if (lineBreaks)
            *lineBreaks = countLineBreaks(p, n, 0, n);
        return true;
    }

    // Lines are found from candidates: byte hits of the needle, and (for folded matching) every line
    // that holds a non-ASCII byte, since folding can make such a line match.
    const bool useNeedle = m_mode == Mode::exact || m_needleUsable;
    const bool useHigh = m_mode == Mode::folded;
    QuietHighs quiet;
    quiet.noneQuiet = useHigh && !m_needleUsable;
    if (useHigh && m_needleUsable) {
        if (!m_apart)
            m_apart = std::make_unique<uint8_t[]>(0x10000 / 4);
        quiet.apart = m_apart.get();
        quiet.needle = &m_needle.bytes();
        quiet.size = n;
        quiet.quick = m_quickApart.data();
    }
    const auto apartFromQuery = [this](char16_t code) {
        uint8_t& entry = m_apart[code >> 2];
        const unsigned shift = (code & 3) * 2;
        unsigned known = (entry >> shift) & 3;
        if (known == 0) {
            known = FoldedForm(code).apartFrom(m_needleBytes) ? 1 : 2;
            entry = uint8_t(entry | (known << shift));
            if (const auto place = quickApartPlace(code); place && known == 1)
                m_quickApart[place->first] = uint8_t(m_quickApart[place->first] | 1u << place->second);
        }
        return known == 1;
    };
    BlockCursor cursor(p, n, useNeedle ? &m_needle : nullptr, useHigh, quiet);
    // `pos` starts a line; the needle and bytes outside ASCII are looked for on from their own places.
    size_t pos = 0, needleFrom = 0, highFrom = 0;
    unsigned rounds = 0;
    while (pos < n) {
        if ((++rounds & 255) == 0 && isCancelled())
            return false;
        const size_t at = cursor.next(needleFrom, highFrom);
        if (at == npos)
            break;
        const bool needleHit = at >= needleFrom && cursor.needleMayStart(at) && m_needle.matchesAt(p + at);
        if (!needleHit) {
            if (at >= needleFrom && cursor.needleMayStart(at))
                needleFrom = at + 1;
            if (at < highFrom || !cursor.isHigh(at))
                continue;
            highFrom = at + 1;
            // For an ASCII query, a character whose form holds none of its bytes can only stand beside a
            // match, never be part of one: a line with nothing else is found by the needle alone, so
            // such characters are passed over here rather than making their lines candidates.
            // The bytes need not be valid text here: without a hit their validity does not matter, and
            // with one they are checked whole. A character cut by the end of the bytes is a candidate.
            if (m_needleUsable) {
                size_t after = at;
                char16_t code;
                if (n - at >= (p[at] < 0xE0 ? 2u : 3u) && nextCharacter(p, after, code)
                    && (apartFromQuery(code)
                        || !mayJoinMatch(p, n, at, after, FoldedForm(code), m_needle.bytes()))) {
                    highFrom = after;
                    continue;
                }
            }
        }
        const size_t start = pos + lineStart(p + pos, at - pos);
        const size_t end = lineEnd(p, n, at);
        std::optional<size_t> match;
        if (needleHit) {
            match = end - start <= wholeLineBytes ? start : at;
        } else {
            // A line is decoded only as valid text; the rest is checked once there is a hit. (A file
            // with bytes that are no text has no hits, however it is found.)
            if (!validated && !isValidUtf8(p + start, end - start)) {
                hits.clear();
                return false;
            }
            const size_t needleAt = useNeedle ? m_needle.find(p, end, start) : npos;
            if (!m_needleUsable || !foldedLineMatch(p, start, end, needleAt, match))
                match = lineMatch(p, start, end);
        }
        if (match) {
            // No line break lies between the line's start and `at`.
            hits.push_back({cursor.breaksBefore(at), start, end, *match});
            if (hits.size() >= maximumHits)
                break;
        }
        if (end == n)
            break;
        // Step over the line and its break.
        pos = end + lineBreakLength(p, n, end);
        needleFrom = highFrom = pos;
    }
    if (!hits.empty() && !validated && !cursor.allAscii() && !valid())
        return false;
    if (lineBreaks)
        *lineBreaks = cursor.allBreaks();
    return true;
}

} // namespace lumarel::search_internal

namespace lumarel::search_internal {

namespace {

// The end of a stretch that starts at `from`: just after the last LF within about `segmentBytes`, else
// after the next one, else the end of the bytes. A stretch so ends on a line's end and a character's.
size_t segmentEnd(const unsigned char* p, size_t n, size_t from)
{
    if (n - from <= TextMatcher::segmentBytes)
        return n;
    const size_t limit = from + TextMatcher::segmentBytes;
    const size_t window = TextMatcher::segmentBytes / 4;
    if (const void* lf = ::memrchr(p + limit - window, '\n', window))
        return size_t(static_cast<const unsigned char*>(lf) - p) + 1;
    if (const void* lf = std::memchr(p + limit, '\n', n - limit))
        return size_t(static_cast<const unsigned char*>(lf) - p) + 1;
    return n;
}

// Drops the whole pages of [from, to) from the process; they are read again from the page cache if
// touched.
void releasePages(const unsigned char* from, const unsigned char* to)
{
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(from) + page - 1) & ~(page - 1);
    const uintptr_t end = uintptr_t(to) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

} // namespace

bool TextMatcher::scanMappedBytes(const unsigned char* p, size_t n, size_t maximumHits,
    const std::atomic<bool>* cancelled, std::vector<LineHit>& hits)
{
    hits.clear();
    if (n <= segmentBytes)
        return scanBytes(p, n, maximumHits, cancelled, hits);
    std::vector<LineHit>& part = m_segmentHits;
    // The stretches not yet known to be valid text: one with hits was checked whole by its scan.
    std::vector<std::pair<size_t, size_t>> unchecked;
    qint64 lines = 0;
    size_t from = 0;
    for (; from < n && hits.size() < maximumHits;) {
        const size_t to = segmentEnd(p, n, from);
        qint64 breaks = 0;
        if (!scanBytes(p + from, to - from, maximumHits - hits.size(), cancelled, part, &breaks)) {
            hits.clear();
            return false;
        }
        if (part.empty())
            unchecked.emplace_back(from, to);
        for (LineHit hit : part) {
            hit.lineIndex += lines;
            hit.start += from;
            hit.end += from;
            hit.match += from;
            hits.push_back(hit);
        }
        lines += breaks;
        releasePages(p + from, p + to);
        from = to;
    }
    if (hits.empty())
        return true;
    // A file's text is all or nothing: the rest must be valid too, past the last hit as well.
    if (from < n)
        unchecked.emplace_back(from, n);
    for (const auto& [begin, end] : unchecked) {
        for (size_t at = begin; at < end;) {
            if (cancelled && cancelled->load(std::memory_order_relaxed)) {
                hits.clear();
                return false;
            }
            const size_t to = std::min(end, at + segmentBytes);
            const size_t stop = to == end ? end : characterStart(p, to);
            // No character is longer than four bytes.
            if (stop <= at || to - stop > 3 || !isValidUtf8(p + at, stop - at)) {
                hits.clear();
                return false;
            }
            releasePages(p + at, p + stop);
            at = stop;
        }
    }
    return true;
}

// The room holds only part of a line (no LF in it): the piece that is there is matched as that line's text,
// and the room moves on keeping `matchOverlapBytes` of it, so that a match across two pieces is found as
// lineMatch finds one across two stretches. A piece with a match ends the line's matching: the room moves
// on to the line's end. Nothing when the piece holds another line break or the room is too small to keep
// an overlap (then the file is matched whole); false when the bytes are no text or on an error.
std::optional<bool> TextMatcher::scanLongLinePiece(unsigned char* buffer, size_t& filled, size_t& size,
    size_t& base, size_t& firstLineStart, qint64& lines, size_t maximumHits,
    const std::atomic<bool>* cancelled, std::vector<LineHit>& hits,
    std::vector<std::pair<size_t, size_t>>& unchecked, const std::function<bool(size_t)>& advance)
{
    if (filled <= 2 * matchOverlapBytes)
        return std::nullopt;
    // The last character may be cut by the read: it is matched with the next piece. Bytes that are no
    // characters (a long run of continuation bytes) leave no piece: the file is matched whole.
    const size_t cut = characterStart(buffer, filled - 1);
    if (cut <= 2 * matchOverlapBytes || lineEnd(buffer, cut, 0) < cut)
        return std::nullopt;
    std::vector<LineHit>& part = m_segmentHits;
    if (!scanBytes(buffer, cut, 1, cancelled, part))
        return false;
    if (part.empty()) {
        const size_t keep = characterStart(buffer, cut - matchOverlapBytes);
        if (keep == 0)
            return std::nullopt;
        unchecked.emplace_back(base, base + cut);
        return advance(keep);
    }
    // The line's end: read on to its break, or the end of the file.
    const LineHit found {lines, firstLineStart, 0, base + part.front().match};
    const size_t checkedEnd = base + cut; // what scanBytes found to be text
    for (;;) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return false;
        const size_t end = lineEnd(buffer, filled, 0);
        if (end < filled || base + filled >= size) {
            LineHit hit = found;
            hit.end = base + end;
            // A line shown whole needs no place for its match, as scanBytes gives it.
            if (hit.end - hit.start <= wholeLineBytes)
                hit.match = hit.start;
            hits.push_back(hit);
            if (base + end > checkedEnd)
                unchecked.emplace_back(checkedEnd, base + end);
            if (hits.size() >= maximumHits) {
                unchecked.emplace_back(base + end, size);
                return true;
            }
            if (base + end >= size)
                return true;
            // On past the break, to the next line.
            const size_t next = end + lineBreakLength(buffer, filled, end);
            lines += 1;
            if (!advance(next))
                return false;
            firstLineStart = base;
            return true;
        }
        // A break of two or three bytes cut at the end of the room is found with the bytes after it.
        if (!advance(filled - 2))
            return false;
    }
}

std::optional<bool> TextMatcher::scanStretches(unsigned char* buffer, size_t capacity, size_t filled,
    size_t size, const ReadAt& read, size_t maximumHits, const std::atomic<bool>* cancelled,
    std::vector<LineHit>& hits, qint64* lineBreaks)
{
    hits.clear();
    if (maximumHits == 0)
        return true;
    std::vector<LineHit>& part = m_segmentHits;
    std::vector<std::pair<size_t, size_t>> unchecked; // as in scanMappedBytes, in file offsets
    qint64 lines = 0;
    size_t base = 0; // the file offset of buffer[0]
    size_t firstLineStart = 0; // where the line at buffer[0] starts: before base in a long line's tail
    filled = std::min(filled, size);
    // Moves the bytes from `from` on to the front and fills the room after them; false on an error.
    const auto advance = [&](size_t from) {
        std::memmove(buffer, buffer + from, filled - from);
        base += from;
        filled -= from;
        const size_t want = std::min(capacity - filled, size - (base + filled));
        const ssize_t got = read(base + filled, buffer + filled, want);
        if (got < 0)
            return false;
        filled += size_t(got);
        // A file that shrank meanwhile ends where its bytes do.
        if (size_t(got) < want)
            size = base + filled;
        return true;
    };
    for (;;) {
        const bool atEnd = base + filled >= size;
        size_t to = filled;
        if (!atEnd) {
            // Whole lines: up to the last LF; a line longer than the room is matched a piece at a time.
            const void* lf = ::memrchr(buffer, '\n', filled);
            if (!lf) {
                const std::optional<bool> piece = scanLongLinePiece(buffer, filled, size, base,
                    firstLineStart, lines, maximumHits, cancelled, hits, unchecked, advance);
                if (!piece) {
                    hits.clear();
                    return std::nullopt;
                }
                if (!*piece) {
                    hits.clear();
                    return false;
                }
                if (hits.size() >= maximumHits)
                    break;
                continue;
            }
            to = size_t(static_cast<const unsigned char*>(lf) - buffer) + 1;
        }
        qint64 breaks = 0;
        if (!scanBytes(buffer, to, maximumHits - hits.size(), cancelled, part, &breaks)) {
            hits.clear();
            return false;
        }
        if (part.empty())
            unchecked.emplace_back(base, base + to);
        for (LineHit hit : part) {
            hit.start = hit.lineIndex == 0 ? firstLineStart : hit.start + base;
            hit.lineIndex += lines;
            hit.end += base;
            hit.match += base;
            hits.push_back(hit);
        }
        if (atEnd || hits.size() >= maximumHits) {
            if (!atEnd || to < filled)
                unchecked.emplace_back(base + to, size);
            else if (lineBreaks)
                *lineBreaks = lines + breaks;
            break;
        }
        lines += breaks;
        // The part line after the stretch moves to the front, and the room after it is filled.
        if (!advance(to)) {
            hits.clear();
            return false;
        }
        firstLineStart = base;
    }
    if (hits.empty())
        return true;
    // A file's text is all or nothing: what no stretch with hits checked is read again and checked.
    for (const auto& [begin, end] : unchecked) {
        if (!bytesAreText(read, begin, end, buffer, capacity, cancelled)) {
            hits.clear();
            return false;
        }
    }
    return true;
}

bool TextMatcher::bytesAreText(const ReadAt& read, size_t begin, size_t end, unsigned char* buffer,
    size_t capacity, const std::atomic<bool>* cancelled)
{
    size_t kept = 0; // the start of a character cut at the end of the last read, moved to the front
    for (size_t at = begin; at < end;) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return false;
        const size_t want = std::min(capacity - kept, end - at);
        const ssize_t got = read(at, buffer + kept, want);
        if (got <= 0)
            return false;
        at += size_t(got);
        const size_t count = kept + size_t(got);
        // A character cut by the read is checked with the bytes after it.
        size_t stop = count;
        if (at != end) {
            size_t lead = count - 1;
            while (lead > 0 && count - lead < 4 && (buffer[lead] & 0xC0) == 0x80)
                --lead;
            const unsigned char c = buffer[lead];
            const size_t length = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (lead + length > count)
                stop = lead;
        }
        if (!isValidUtf8(buffer, stop))
            return false;
        kept = count - stop;
        std::memmove(buffer, buffer + stop, kept);
    }
    return true;
}

void TextMatcher::allowWideVectors(bool allowed)
{
    wideVectorsAllowed.store(allowed, std::memory_order_relaxed);
}

} // namespace lumarel::search_internal
