#include "shell/ShellOutputBuffer.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace lumarel {

namespace {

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
        const QByteArrayView skipped = bytes.first(skip);
        const qint64 openStart = m_openLineStart;
        dropBefore(m_totalBytes);
        const qsizetype lastNewline = skipped.lastIndexOf('\n');
        if (lastNewline < 0) {
            m_longestLine = qMax<qsizetype>(m_longestLine, m_totalBytes + skip - openStart);
        } else {
            m_openLineStart = m_totalBytes + lastNewline + 1;
            m_longestLine = qMax<qsizetype>(m_longestLine, m_totalBytes + skipped.indexOf('\n') - openStart);
            m_droppedLineStarts += m_lineStarts.size() + std::count(skipped.begin(), skipped.end(), '\n') - 1;
            m_lineStarts = {m_totalBytes + lastNewline + 1};
            m_lineHead = 0;
        }
        m_totalBytes += skip;
        m_droppedBytes = m_totalBytes;
        m_lineStarts[m_lineHead] = qMax(m_lineStarts[m_lineHead], m_totalBytes);
        bytes = bytes.sliced(skip);
    }
    const qsizetype from = m_bytes.size();
    m_bytes.append(bytes.data(), bytes.size());
    m_totalBytes += bytes.size();
    indexLines(from);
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

void ShellOutputBuffer::indexLines(qsizetype from)
{
    const char* data = m_bytes.constData();
    const char* end = data + m_bytes.size();
    const char* at = data + from;
    const qint64 base = m_droppedBytes - m_head; // position = base + offset
    while (at < end) {
        const auto* newline = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!newline)
            break;
        const qint64 position = base + (newline - data);
        m_longestLine = qMax<qsizetype>(m_longestLine, position - m_openLineStart);
        m_openLineStart = position + 1;
        m_lineStarts.append(m_openLineStart);
        at = newline + 1;
    }
    m_longestLine = qMax<qsizetype>(m_longestLine, m_totalBytes - m_openLineStart);
}

void ShellOutputBuffer::dropFront()
{
    qint64 cut = m_totalBytes - m_limit;
    const auto kept = m_lineStarts.cbegin() + m_lineHead;
    const auto next = std::lower_bound(kept, m_lineStarts.cend(), cut);
    if (next != m_lineStarts.cend() && *next - cut < lineAlignment) {
        cut = *next;
    } else {
        while (cut < m_totalBytes && isContinuation(m_bytes.at(offsetOf(cut))))
            ++cut;
    }
    dropBefore(cut);
}

void ShellOutputBuffer::dropBefore(qint64 position)
{
    m_head = offsetOf(position);
    m_droppedBytes = position;
    // The line holding the cut keeps its number and now starts at the cut.
    const auto containing
        = std::upper_bound(m_lineStarts.cbegin() + m_lineHead, m_lineStarts.cend(), position) - 1;
    m_lineHead = containing - m_lineStarts.cbegin();
    m_lineStarts[m_lineHead] = position;
    if (m_lineHead > 1024 && m_lineHead > m_lineStarts.size() / 2) {
        m_lineStarts.remove(0, m_lineHead);
        m_droppedLineStarts += m_lineHead;
        m_lineHead = 0;
    }
    if (m_head >= keptBytes()) {
        m_bytes.remove(0, m_head);
        m_head = 0;
    }
}

qint64 ShellOutputBuffer::lineStart(qint64 number) const
{
    const qint64 index = number - m_droppedLineStarts;
    if (index < m_lineHead || index >= m_lineStarts.size())
        return m_totalBytes;
    return m_lineStarts.at(index);
}

qsizetype ShellOutputBuffer::lineLength(qint64 number) const
{
    const qint64 index = number - m_droppedLineStarts;
    if (index < m_lineHead || index >= m_lineStarts.size())
        return 0;
    const qint64 end = index + 1 < m_lineStarts.size() ? m_lineStarts.at(index + 1) - 1 : m_totalBytes;
    return qsizetype(end - m_lineStarts.at(index));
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
