#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace lumarel {

// The text a run has printed so far: bytes are decoded as UTF-8 with state kept across reads (a
// character split between two reads arrives whole; invalid bytes become U+FFFD), and only the newest
// `limit` characters are kept, so a script that prints without end cannot fill memory.
class ShellOutputBuffer
{
public:
    // 1 Mi UTF-16 characters: 2 MiB of text in memory.
    static constexpr qsizetype defaultLimit = 1024 * 1024;

    explicit ShellOutputBuffer(qsizetype limit = defaultLimit);

    // Decodes and appends; returns whether any text came of it.
    bool append(QByteArrayView bytes);
    bool append(const QString& text);
    // The end of the stream: an incomplete trailing sequence becomes U+FFFD.
    bool finish();

    // The kept text, preceded by a line saying how much was dropped when anything was.
    QString text() const;
    // The kept text alone.
    const QString& tail() const { return m_tail; }
    bool isEmpty() const { return m_tail.isEmpty() && m_droppedBytes == 0; }
    // UTF-8 bytes of earlier text that are no longer kept.
    qint64 droppedBytes() const { return m_droppedBytes; }
    // Characters appended since the start, kept or not: lets a viewer append only what is new.
    qint64 totalLength() const { return m_totalLength; }
    qsizetype limit() const { return m_limit; }

    // "… 3.2 MB of earlier output dropped …"
    static QString droppedLine(qint64 bytes);

private:
    bool appendDecoded(const QString& text);
    void dropFront();

    qsizetype m_limit;
    QByteArray m_pending; // the start of a character that the last read cut off
    QString m_tail;
    qint64 m_droppedBytes = 0;
    qint64 m_totalLength = 0;
    mutable QString m_textCache;
    mutable bool m_textCacheValid = false;
};

} // namespace lumarel
