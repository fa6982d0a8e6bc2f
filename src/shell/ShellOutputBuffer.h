#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <utility>
#include <vector>

namespace lumarel {

// The output a run has printed so far, kept as the bytes that arrived: appending costs a copy and a
// count of the newlines; where the kept lines start is worked out only when someone asks for lines,
// and nothing is decoded until someone reads it. Only the newest `limit` bytes are kept, so a script
// that prints without end cannot fill memory. Text is read as UTF-8; invalid bytes read as U+FFFD.
class ShellOutputBuffer
{
public:
    // Bytes kept.
    static constexpr qsizetype defaultLimit = 2 * 1024 * 1024;

    explicit ShellOutputBuffer(qsizetype limit = defaultLimit);

    // Appends; returns whether anything was added.
    bool append(QByteArrayView bytes);
    bool append(const QString& text);
    // The end of the stream: an incomplete trailing character now reads as U+FFFD. Returns whether
    // that changes the text.
    bool finish();

    // The kept text, preceded by a line saying how much was dropped when anything was.
    QString text() const;
    // The kept text alone.
    QString tail() const;
    bool isEmpty() const { return m_totalBytes == 0; }
    // Bytes of earlier output that are no longer kept.
    qint64 droppedBytes() const { return m_droppedBytes; }
    // Bytes appended since the start, kept or not.
    qint64 totalBytes() const { return m_totalBytes; }
    qsizetype keptBytes() const { return m_bytes.size() - m_head; }
    qsizetype limit() const { return m_limit; }
    bool isFinished() const { return m_finished; }

    // Lines are numbered from the start of the run; the kept ones are firstLine() … firstLine() +
    // lineCount() - 1. Text after the last newline is a line of its own (empty when the output ends
    // with a newline); the first kept line may have lost its beginning.
    qint64 firstLine() const { return m_droppedNewlines; }
    qint64 lineCount() const { return m_totalNewlines - m_droppedNewlines + 1; }
    // The bytes of a kept line without its newline, at most `maxBytes` of them, never ending inside
    // a character. A line that is not kept is empty.
    QByteArrayView line(qint64 number, qsizetype maxBytes) const;
    // The length in bytes of the kept part of a line, without its newline.
    qsizetype lineLength(qint64 number) const;
    // Where the kept part of a line starts, in bytes from the start of the run.
    qint64 lineStart(qint64 number) const;
    // The kept bytes between two positions counted from the start of the run, clamped to what is kept.
    QByteArrayView bytes(qint64 from, qint64 to) const;
    // The first and one past the last position kept, counted from the start of the run.
    qint64 keptFrom() const { return m_droppedBytes; }
    qint64 keptTo() const { return m_totalBytes; }
    // The longest kept line seen so far, in bytes.
    qsizetype longestLine() const;

    // "… 3.2 MB of earlier output dropped …"
    static QString droppedLine(qint64 bytes);
    // Decodes as UTF-8; an incomplete character at the end is left out, or with `whole` set, read as
    // one U+FFFD.
    static QString decode(QByteArrayView bytes, bool whole = true);

private:
    void dropFront();
    void dropBefore(qint64 position);
    void indexLines() const;
    const std::vector<qint64>& tailStarts() const;
    qsizetype offsetOf(qint64 position) const { return qsizetype(position - m_droppedBytes) + m_head; }

    qsizetype m_limit;
    QByteArray m_bytes; // kept bytes start at m_head
    qsizetype m_head = 0;
    qint64 m_droppedBytes = 0;
    qint64 m_totalBytes = 0;
    qint64 m_totalNewlines = 0;
    qint64 m_droppedNewlines = 0;
    bool m_finished = false;
    // Where each kept line after the first starts, from the start of the run, as far as m_indexedTo;
    // the entries before m_lineHead are stale.
    mutable std::vector<qint64> m_lineStarts;
    mutable qsizetype m_lineHead = 0;
    mutable qint64 m_indexedTo = 0;
    mutable qsizetype m_longestLine = 0;
    // Where the last lines start, newest first, found from the end for the output as it was at
    // m_tailStartsFor: what a view following the output needs, without indexing everything.
    mutable std::vector<qint64> m_tailStarts;
    mutable std::pair<qint64, qint64> m_tailStartsFor {-1, -1};
};

} // namespace lumarel
