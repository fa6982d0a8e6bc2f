#include "search/internal/TextMatcher.h"

#include "search/internal/Utf8.h"

#include <algorithm>
#include <cstring>

namespace lumarel::search_internal {

namespace {

constexpr size_t npos = size_t(-1);
constexpr size_t windowSize = 64 * 1024;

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

size_t findHighByte(const unsigned char* p, size_t n, size_t from)
{
    size_t i = from;
    while (n - i >= 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
        i += 8;
    }
    for (; i < n; ++i) {
        if (p[i] & 0x80)
            return i;
    }
    return npos;
}

// The start of the next line break at or after `from`, or `n`.
size_t lineEnd(const unsigned char* p, size_t n, size_t from)
{
    for (size_t i = from; i < n; ++i) {
        const unsigned char c = p[i];
        if (c > 0x0D && c < 0x80)
            continue;
        if (lineBreakLength(p, n, i))
            return i;
    }
    return n;
}

// Lower-cases ASCII letters; a loop the compiler turns into vector code.
void lowerAscii(const unsigned char* in, unsigned char* out, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = in[i];
        out[i] = c + (((unsigned char)(c - 'A') < 26) << 5);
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
        m_needle = query.toUtf8();
    } else {
        m_mode = Mode::folded;
        m_query = fold(query);
        m_needleUsable = isAscii(m_query);
        if (m_needleUsable)
            m_needle = m_query.toLatin1();
    }
    m_canMatch = !m_query.isEmpty() && std::none_of(m_query.begin(), m_query.end(), isLineBreak);
}

TextMatcher::TextMatcher(const TextMatcher& other)
    : m_mode(other.m_mode)
    , m_query(other.m_query)
    , m_regex(other.m_regex.pattern(), other.m_regex.patternOptions())
    , m_needle(other.m_needle)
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
    QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out.toCaseFolded();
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

bool TextMatcher::lineMatches(const unsigned char* data, size_t start, size_t end) const
{
    const QString line = decodeUtf8(data + start, end - start, start == 0);
    return matches(line);
}

size_t TextMatcher::findNeedle(const unsigned char* p, size_t n, size_t from)
{
    const size_t m = size_t(m_needle.size());
    const auto* needle = reinterpret_cast<const unsigned char*>(m_needle.constData());
    if (m == 0 || from >= n || n - from < m)
        return npos;
    if (m_mode == Mode::exact) {
        const void* hit = memmem(p + from, n - from, needle, m);
        return hit ? size_t(static_cast<const unsigned char*>(hit) - p) : npos;
    }
    for (;;) {
        if (from < m_windowStart || from + m > m_windowEnd) {
            m_windowStart = from;
            m_windowEnd = std::min(n, from + windowSize + m - 1);
            // Sized once: growing a vector would clear the new room on every file.
            if (m_window.size() < windowSize + m)
                m_window.resize(windowSize + m);
            lowerAscii(p + m_windowStart, m_window.data(), m_windowEnd - m_windowStart);
        }
        const unsigned char* base = m_window.data() + (from - m_windowStart);
        const void* hit = memmem(base, m_windowEnd - from, needle, m);
        if (hit)
            return m_windowStart + size_t(static_cast<const unsigned char*>(hit) - m_window.data());
        if (m_windowEnd == n)
            return npos;
        from = m_windowEnd - (m - 1);
        m_windowEnd = 0; // the next round loads the following window
    }
}

bool TextMatcher::scanBytes(const unsigned char* p, size_t n, size_t maximumHits,
    const std::atomic<bool>* cancelled, std::vector<LineHit>& hits)
{
    hits.clear();
    m_windowStart = m_windowEnd = 0;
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
            if (lineMatches(p, start, end)) {
                hits.push_back({index, start, end});
                if (hits.size() >= maximumHits)
                    return true;
            }
            if (end == n)
                return true;
            start = end + lineBreakLength(p, n, end);
            ++index;
        }
    }
    if (!m_canMatch)
        return true;

    // Lines are found from candidates: byte hits of the needle, and (for folded matching) every line
    // that holds a non-ASCII byte, since folding can make such a line match.
    const bool useNeedle = m_mode == Mode::exact || m_needleUsable;
    const bool useHigh = m_mode == Mode::folded;
    size_t nextNeedle = 0, nextHigh = 0;
    bool needleKnown = false, highKnown = false;
    size_t scanned = 0, lineStart = 0;
    qint64 lineIndex = 0;
    size_t pos = 0;
    unsigned rounds = 0;
    while (pos < n) {
        if ((++rounds & 255) == 0 && isCancelled())
            return false;
        if (useNeedle && (!needleKnown || (nextNeedle != npos && nextNeedle < pos))) {
            nextNeedle = findNeedle(p, n, pos);
            needleKnown = true;
            if (isCancelled())
                return false;
        }
        if (useHigh && (!highKnown || (nextHigh != npos && nextHigh < pos))) {
            nextHigh = findHighByte(p, n, pos);
            highKnown = true;
        }
        const size_t needleAt = useNeedle ? nextNeedle : npos;
        const size_t highAt = useHigh ? nextHigh : npos;
        const size_t candidate = std::min(needleAt, highAt);
        if (candidate == npos)
            break;
        if (!valid())
            return false;
        // Count the line breaks up to the candidate.
        while (scanned < candidate) {
            const size_t length = lineBreakLength(p, n, scanned);
            if (length) {
                scanned += length;
                lineStart = scanned;
                ++lineIndex;
            } else {
                ++scanned;
            }
        }
        const size_t start = std::min(lineStart, candidate);
        const size_t end = lineEnd(p, n, candidate);
        const bool isMatch = candidate == needleAt || lineMatches(p, start, end);
        if (isMatch) {
            hits.push_back({lineIndex, start, end});
            if (hits.size() >= maximumHits)
                break;
        }
        if (end == n)
            break;
        // Step over the line and its break; the break ends this line.
        pos = end + lineBreakLength(p, n, end);
        scanned = pos;
        lineStart = pos;
        ++lineIndex;
    }
    if (!hits.empty() && !valid())
        return false;
    return true;
}

} // namespace lumarel::search_internal
