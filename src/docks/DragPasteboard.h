#pragma once

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace lumarel {

// What the drag in progress carries: X11 has no drag pasteboard that can be read at any time, so the
// drop targets hand us the data of every drag they see (the program's one lives in its DragState). A drag
// gets a new change count when it first shows up; later events of the same drag keep it.
class DragPasteboard
{
public:
    DragPasteboard();
    DragPasteboard(const DragPasteboard&) = delete;
    DragPasteboard& operator=(const DragPasteboard&) = delete;

    // A drag entered one of our windows (or one of our drag sources started it). A drag seen for the
    // first time since the last `dragEnded` gets a new change count.
    void dragEntered(const QMimeData& data);
    // Newer data of the drag in progress (its drop event): same change count. Reading a drag's data
    // from another program costs a round trip per format, so move events need not call it.
    void dragUpdated(const QMimeData& data);
    // The drag was dropped or left; the next `dragEntered` is a new drag. The contents stay readable,
    // as a drag pasteboard's do after a drag.
    void dragEnded();

    qint64 changeCount() const { return m_changeCount; }
    bool isDragOpen() const { return m_isDragOpen; }
    const QMimeData& contents() const { return *m_contents; }
    // The plain text of the drag, when it carries one.
    std::optional<QString> plainText() const;

    // Forgets the contents and the open drag (the change count keeps growing).
    void clear();

    // The text of a "text/plain" format; QMimeData::text() would offer a URL list as text too.
    static std::optional<QString> plainTextOf(const QMimeData& data);

    // A copy of every format of `data`; QMimeData objects of a drag do not outlive it.
    static std::unique_ptr<QMimeData> copyOf(const QMimeData& data);

private:
    std::unique_ptr<QMimeData> m_contents;
    qint64 m_changeCount = 0;
    bool m_isDragOpen = false;
};

} // namespace lumarel
