#include "search/internal/HitPreview.h"

#include "search/internal/Utf8.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <vector>

namespace lumarel::search_internal {

namespace {

// Writes the text of the line at [start, end) of a UTF-8 file; returns the end of what it wrote, at
// most end - start characters.
char16_t* writeLine(char16_t* out, const unsigned char* p, size_t start, size_t end)
{
    const unsigned char* bytes = p + start;
    size_t n = end - start;
    if (start == 0 && n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        n -= 3;
    }
    if (widenAscii(out, bytes, n) == n)
        return out + n;
    // As the text decoder reads a line of its own (which drops a byte-order mark at its start).
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar* written = decoder.appendToBuffer(
        reinterpret_cast<QChar*>(out), QByteArrayView(reinterpret_cast<const char*>(bytes), qsizetype(n)));
    return reinterpret_cast<char16_t*>(written);
}

char16_t* writeNumber(char16_t* out, qint64 number)
{
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    for (const char* d = digits; d != end; ++d)
        *out++ = char16_t(*d);
    return out;
}

// The part of the line at [start, end) that a preview shows: the whole line when it is short, else at
// most `wholeLineBytes` around `focus`, on character boundaries.
struct Shown
{
    size_t start, end;
    bool cutBefore, cutAfter;
};

Shown shownPart(const unsigned char* p, size_t start, size_t end, size_t focus)
{
    constexpr size_t limit = TextMatcher::wholeLineBytes;
    if (end - start <= limit)
        return {start, end, false, false};
    focus = std::clamp(focus, start, end);
    // A little before the match, most of the room after it.
    size_t from = focus - std::min(focus - start, limit / 4);
    const size_t to = std::min(end, from + limit);
    from = std::max(start, std::min(from, to - limit));
    size_t shownStart = from;
    while (shownStart < to && (p[shownStart] & 0xC0) == 0x80)
        ++shownStart;
    const size_t shownEnd = to == end ? end : characterStart(p, to);
    return {shownStart, shownEnd, shownStart > start, shownEnd < end};
}

// Writes the shown part of a line, with an ellipsis where it was cut.
char16_t* writeShown(char16_t* out, const unsigned char* p, const Shown& shown)
{
    if (shown.cutBefore)
        *out++ = u'\u2026';
    out = writeLine(out, p, shown.start, shown.end);
    if (shown.cutAfter)
        *out++ = u'\u2026';
    return out;
}

} // namespace

QString bytePreview(const unsigned char* p, size_t n, const TextMatcher::LineHit& hit, qint64 contextCount)
{
    if (contextCount < 1) {
        const Shown shown = shownPart(p, hit.start, hit.end, hit.match);
        QString text(qsizetype(shown.end - shown.start + 2), Qt::Uninitialized);
        char16_t* const out = reinterpret_cast<char16_t*>(text.data());
        char16_t* end = writeShown(out, p, shown);
        // Trimmed as QString::trimmed trims.
        char16_t* begin = out;
        while (begin < end && QChar::isSpace(char32_t(*begin)))
            ++begin;
        while (end > begin && QChar::isSpace(char32_t(end[-1])))
            --end;
        if (begin != out)
            std::copy(begin, end, out);
        text.truncate(end - begin);
        return text;
    }
    struct Row
    {
        size_t start, end;
    };
    std::vector<Row> rows;
    size_t start = hit.start;
    for (qint64 k = 0; k < contextCount && start > 0; ++k) {
        const size_t end = start - lineBreakBefore(p, start);
        const size_t s = lineStart(p, end);
        rows.push_back({s, end});
        start = s;
    }
    std::reverse(rows.begin(), rows.end());
    const size_t hitRow = rows.size();
    rows.push_back({hit.start, hit.end});
    size_t end = hit.end;
    for (qint64 k = 0; k < contextCount && end < n; ++k) {
        const size_t s = end + lineBreakLength(p, n, end);
        const size_t e = lineEnd(p, n, s);
        rows.push_back({s, e});
        end = e;
    }
    // A line's UTF-16 length is at most its byte length; a row adds a newline, its marker and number,
    // and the cut marks.
    size_t room = 0;
    for (const Row& r : rows)
        room += std::min(r.end - r.start, TextMatcher::wholeLineBytes) + 30;
    QString text(qsizetype(room), Qt::Uninitialized);
    char16_t* const out = reinterpret_cast<char16_t*>(text.data());
    char16_t* w = out;
    qint64 number = hit.lineIndex + 1 - qint64(hitRow);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            *w++ = u'\n';
        *w++ = i == hitRow ? u'>' : u' ';
        *w++ = u' ';
        w = writeNumber(w, number++);
        *w++ = u':';
        *w++ = u' ';
        const size_t focus = i == hitRow ? hit.match : rows[i].start;
        w = writeShown(w, p, shownPart(p, rows[i].start, rows[i].end, focus));
    }
    text.truncate(w - out);
    return text;
}

} // namespace lumarel::search_internal
