#include "shell/ShellOutputBuffer.h"

#include <QCoreApplication>
#include <QLocale>

namespace lumarel {

namespace {

qint64 utf8Length(QStringView text)
{
    qint64 bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (c.isSurrogate())
            bytes += 2; // a pair makes four
        else
            bytes += 3;
    }
    return bytes;
}

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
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

// The bytes at the end that begin a sequence the read cut off.
qsizetype incompleteTailLength(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const uchar byte = static_cast<uchar>(bytes[size - back]);
        if (isContinuation(byte))
            continue;
        const qsizetype length = sequenceLength(byte);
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
    QString text;
    if (!m_pending.isEmpty()) {
        // Complete the character that the previous read cut off, with continuation bytes only.
        const qsizetype needed = sequenceLength(static_cast<uchar>(m_pending.front())) - m_pending.size();
        qsizetype taken = 0;
        while (taken < needed && taken < bytes.size() && isContinuation(static_cast<uchar>(bytes[taken])))
            ++taken;
        if (taken < needed && taken == bytes.size()) {
            m_pending.append(bytes.data(), taken);
            return false;
        }
        m_pending.append(bytes.data(), taken);
        text = QString::fromUtf8(m_pending);
        m_pending.clear();
        bytes = bytes.sliced(taken);
    }
    const qsizetype incomplete = incompleteTailLength(bytes);
    if (incomplete > 0) {
        m_pending = bytes.last(incomplete).toByteArray();
        bytes.chop(incomplete);
    }
    if (text.isEmpty())
        text = QString::fromUtf8(bytes);
    else
        text.append(QString::fromUtf8(bytes));
    return appendDecoded(text);
}

bool ShellOutputBuffer::append(const QString& text)
{
    return appendDecoded(text);
}

bool ShellOutputBuffer::finish()
{
    if (m_pending.isEmpty())
        return false;
    m_pending.clear();
    return appendDecoded(QString(QChar::ReplacementCharacter));
}

bool ShellOutputBuffer::appendDecoded(const QString& text)
{
    if (text.isEmpty())
        return false;
    m_totalLength += text.size();
    m_tail.append(text);
    // Trim in steps of a quarter of the limit so that appending stays cheap.
    if (m_tail.size() > m_limit + m_limit / 4)
        dropFront();
    m_textCacheValid = false;
    return true;
}

void ShellOutputBuffer::dropFront()
{
    qsizetype cut = m_tail.size() - m_limit;
    // Start the kept text at a line when one begins soon after the cut.
    const qsizetype newline = m_tail.indexOf(QLatin1Char('\n'), cut);
    if (newline >= 0 && newline - cut < 4096)
        cut = newline + 1;
    else if (cut < m_tail.size() && m_tail.at(cut).isLowSurrogate())
        ++cut;
    m_droppedBytes += utf8Length(QStringView(m_tail).left(cut));
    m_tail.remove(0, cut);
}

QString ShellOutputBuffer::text() const
{
    if (m_droppedBytes == 0)
        return m_tail;
    if (!m_textCacheValid) {
        m_textCache = droppedLine(m_droppedBytes) + QLatin1Char('\n') + m_tail;
        m_textCacheValid = true;
    }
    return m_textCache;
}

QString ShellOutputBuffer::droppedLine(qint64 bytes)
{
    return QCoreApplication::translate("ShellOutputBuffer", "… %1 of earlier output dropped …")
        .arg(QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat));
}

} // namespace lumarel
