#include "shell/ShellOutputBuffer.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumarel {

namespace {

// Lines this close to the end are found from the end while the index lags behind: a view that
// follows the output never needs the index.
constexpr qint64 linesFoundFromEnd = 512;

// A line start this close after the cut is where the kept text begins, so it starts with a whole line.
constexpr qsizetype lineAlignment = 4096;

bool isContinuation(char byte)
{
    return (static_cast<uchar>(byte) & 0xC0) == 0x80;
}

// How many bytes the sequence that `lead` starts takes; 1 for anything that cannot start one.
qsizetype sequenceLength(uchar lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

// The bytes at the end that begin a character the stream has not finished yet.
qsizetype incompleteTailLength(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const char byte = bytes[size - back];
        if (isContinuation(byte))
            continue;
        const qsizetype length = sequenceLength(static_cast<uchar>(byte));
        return length > back ? back : 0;
    }
    return 0;
}

qint64 countNewlines(QByteArrayView bytes)
{
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    qint64 count = 0;
    qsizetype at = 0;
#if defined(__SSE2__)
    // Each byte lane counts its matches for up to 255 blocks, then the lanes are summed: no bit count
    // per block (without a popcount instruction in the target, that is a library call every 16 bytes).
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (at + 16 <= size) {
        const qsizetype blocks = std::min<qsizetype>((size - at) / 16, 255);
        __m128i lanes = zero;
        for (qsizetype block = 0; block < blocks; ++block, at += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(chunk, newline));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; at < size; ++at)
        count += data[at] == '\n' ? 1 : 0;
    return count;
}

} // namespace

ShellOutputBuffer::ShellOutputBuffer(qsizetype limit)
    : m_limit(qMax<qsizetype>(limit, 16))
{ }

bool ShellOutputBuffer::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    if (bytes.size() > m_limit) {
        // More than is kept in one piece: what came before and the front of the piece are dropped
        // unseen; only their newlines are counted, so line numbers stay true.
        qsizetype skip = bytes.size() - m_limit;
        while (skip < bytes.size() && isContinuation(bytes[skip]))
            ++skip;
        const qint64 skippedNewlines = countNewlines(bytes.first(skip));
        dropBefore(m_totalBytes);
        m_totalBytes += skip;
        m_totalNewlines += skippedNewlines;
        dropBefore(m_totalBytes);
        bytes = bytes.sliced(skip);
    }
    m_bytes.append(bytes.data(), bytes.size());
    m_totalBytes += bytes.size();
    m_totalNewlines += countNewlines(bytes);
    // Trimmed in steps of a quarter of the limit so that appending stays cheap.
    if (keptBytes() > m_limit + m_limit / 4)
        dropFront();
    return true;
}

bool ShellOutputBuffer::append(const QString& text)
{
    return append(QByteArrayView(text.toUtf8()));
}

bool ShellOutputBuffer::finish()
{
    m_finished = true;
    return incompleteTailLength(bytes(keptFrom(), keptTo())) > 0;
}

void ShellOutputBuffer::dropFront()
{
    qint64 cut = m_totalBytes - m_limit;
    const qsizetype newline = bytes(cut, cut + lineAlignment).indexOf('\n');
    if (newline >= 0) {
        cut += newline + 1;
    } else {
        while (cut < m_totalBytes && isContinuation(m_bytes.at(offsetOf(cut))))
            ++cut;
    }
    dropBefore(cut);
}

void ShellOutputBuffer::dropBefore(qint64 position)
{
    // Bytes past the end (skipped unseen) only move the start.
    m_droppedNewlines = position >= m_totalBytes
        ? m_totalNewlines
        : m_droppedNewlines + countNewlines(bytes(keptFrom(), position));
    if (position >= m_totalBytes) {
        m_bytes.clear();
        m_head = 0;
    } else {
        m_head = offsetOf(position);
    }
    m_droppedBytes = position;
    if (m_indexedTo <= position) {
        m_lineStarts.clear();
        m_lineHead = 0;
        m_indexedTo = position;
    } else {
        // Lines that started before the cut are gone; the line the cut falls in is now the first.
        m_lineHead = std::upper_bound(m_lineStarts.cbegin() + m_lineHead, m_lineStarts.cend(), position)
            - m_lineStarts.cbegin();
        if (m_lineHead > 1024 && m_lineHead > qsizetype(m_lineStarts.size()) / 2) {
            m_lineStarts.erase(m_lineStarts.begin(), m_lineStarts.begin() + m_lineHead);
            m_lineHead = 0;
        }
    }
    if (m_head >= keptBytes()) {
        // Moved within the same allocation: fresh memory for every trim costs more than the copy.
        const qsizetype kept = keptBytes();
        std::memmove(m_bytes.data(), m_bytes.constData() + m_head, size_t(kept));
        m_bytes.truncate(kept);
        m_head = 0;
    }
}

void ShellOutputBuffer::indexLines() const
{
    if (m_indexedTo >= m_totalBytes)
        return;
    const char* data = m_bytes.constData();
    const qint64 base = m_droppedBytes - m_head; // position = base + offset
    const qsizetype size = m_bytes.size();
    qint64 openStart = qsizetype(m_lineStarts.size()) > m_lineHead ? m_lineStarts.back() : m_droppedBytes;
    qsizetype longest = m_longestLine;
    const auto newlineAt = [&](qsizetype offset) {
        const qint64 position = base + offset;
        longest = qMax<qsizetype>(longest, position - openStart);
        openStart = position + 1;
        m_lineStarts.push_back(openStart);
    };
    qsizetype at = offsetOf(m_indexedTo);
#if defined(__SSE2__)
    // Sixteen bytes at a time: many short lines are as cheap to index as a few long ones.
    const __m128i newline = _mm_set1_epi8('\n');
    for (; at + 16 <= size; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        auto mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, newline)));
        while (mask != 0) {
            newlineAt(at + qCountTrailingZeroBits(mask));
            mask &= mask - 1;
        }
    }
#endif
    for (; at < size; ++at) {
        if (data[at] == '\n')
            newlineAt(at);
    }
    m_indexedTo = m_totalBytes;
    m_longestLine = qMax<qsizetype>(longest, m_totalBytes - openStart);
}

qsizetype ShellOutputBuffer::longestLine() const
{
    indexLines();
    return m_longestLine;
}

const std::vector<qint64>& ShellOutputBuffer::tailStarts() const
{
    const std::pair<qint64, qint64> now {m_droppedBytes, m_totalBytes};
    if (m_tailStartsFor == now)
        return m_tailStarts;
    m_tailStartsFor = now;
    m_tailStarts.clear();
    const char* data = m_bytes.constData() + m_head;
    qsizetype end = keptBytes();
    while (qint64(m_tailStarts.size()) < linesFoundFromEnd) {
        const auto* newline = static_cast<const char*>(::memrchr(data, '\n', size_t(end)));
        if (!newline)
            break;
        end = newline - data;
        m_tailStarts.push_back(m_droppedBytes + end + 1);
    }
    return m_tailStarts;
}

qint64 ShellOutputBuffer::lineStart(qint64 number) const
{
    const qint64 index = number - firstLine();
    if (index < 0 || index >= lineCount())
        return m_totalBytes;
    if (index == 0)
        return m_droppedBytes;
    const qint64 back = lineCount() - 1 - index;
    if (m_indexedTo < m_totalBytes && back < linesFoundFromEnd)
        return tailStarts()[size_t(back)];
    indexLines();
    return m_lineStarts[size_t(m_lineHead + index - 1)];
}

qsizetype ShellOutputBuffer::lineLength(qint64 number) const
{
    const qint64 index = number - firstLine();
    if (index < 0 || index >= lineCount())
        return 0;
    const qint64 end = index + 1 < lineCount() ? lineStart(number + 1) - 1 : m_totalBytes;
    return qsizetype(end - lineStart(number));
}

QByteArrayView ShellOutputBuffer::line(qint64 number, qsizetype maxBytes) const
{
    const qsizetype length = lineLength(number);
    if (length == 0)
        return {};
    QByteArrayView view(m_bytes.constData() + offsetOf(lineStart(number)), length);
    if (length > maxBytes) {
        qsizetype cut = qMax<qsizetype>(maxBytes, 0);
        while (cut > 0 && isContinuation(view[cut]))
            --cut;
        view = view.first(cut);
    }
    return view;
}

QByteArrayView ShellOutputBuffer::bytes(qint64 from, qint64 to) const
{
    from = qBound(keptFrom(), from, keptTo());
    to = qBound(from, to, keptTo());
    return QByteArrayView(m_bytes.constData() + offsetOf(from), qsizetype(to - from));
}

QString ShellOutputBuffer::tail() const
{
    return decode(bytes(keptFrom(), keptTo()), m_finished);
}

QString ShellOutputBuffer::text() const
{
    if (m_droppedBytes == 0)
        return tail();
    return droppedLine(m_droppedBytes) + QLatin1Char('\n') + tail();
}

QString ShellOutputBuffer::decode(QByteArrayView bytes, bool whole)
{
    const qsizetype incomplete = incompleteTailLength(bytes);
    if (incomplete == 0)
        return QString::fromUtf8(bytes);
    // A character the stream cut off is one replacement character, not one per byte.
    QString text = QString::fromUtf8(bytes.chopped(incomplete));
    if (whole)
        text.append(QChar(QChar::ReplacementCharacter));
    return text;
}

QString ShellOutputBuffer::droppedLine(qint64 bytes)
{
    return QCoreApplication::translate("ShellOutputBuffer", "… %1 of earlier output dropped …")
        .arg(QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat));
}

} // namespace lumarel
