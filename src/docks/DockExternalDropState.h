#pragma once

#include "docks/MouseUpMonitors.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace lumarel {

// ---- Files dragged from outside: reading them from the drag pasteboard and remembering which drags
// were already delivered.

struct DragState;
class DragPasteboard;

// The file URLs of the drag pasteboard: the file URLs of its URL list; when it has none, the lines of
// that list that are plain absolute paths (as older programs send them). Standardized, repeats of a
// path dropped.
QList<QUrl> dragPasteboardFileURLs(const DragPasteboard& pasteboard);
// Each URL as a standardized file URL ("." and ".." resolved, no trailing slash); non-file URLs and
// repeats of a path already seen are dropped; first occurrences keep their order.
QList<QUrl> uniqueStandardizedFileURLs(const QList<QUrl>& urls);
// A file URL with its path cleaned, or nothing for a URL that is not a file URL.
std::optional<QUrl> standardizedFileURL(const QUrl& url);

// Adds a delivered drag to `drag.handledDragChangeCounts`, which keeps the last 20.
void rememberHandledDragChangeCount(DragState& drag, qint64 changeCount);

// The state of a file drag from outside over one panel: where the files would go, and delivery of
// the file URLs to the panel's callbacks exactly once, also when the drop is reported twice (drop
// event and mouse-up) or only by the mouse-up. Main thread only; the callbacks run on a later turn
// of the event loop, never inside the delivering call.
class DockExternalDropState : public QObject
{
    Q_OBJECT
public:
    using FileDropCallback
        = std::function<void(const QList<QUrl>& urls, const std::optional<QUuid>& beforeItemID)>;
    using FolderDropCallback = std::function<void(const QList<QUrl>& urls, const QUuid& folderItemID)>;

    DockExternalDropState(FileDropCallback onExternalFileDrop,
        FolderDropCallback onExternalFileDropIntoFolder, MouseUpMonitors& monitors, DragState& drag,
        QObject* parent = nullptr);
    ~DockExternalDropState() override;

    // Observed by the dock content to draw insertion markers and folder highlights; `changed` is
    // emitted when one of them changes.
    const std::optional<QUuid>& beforeItemID() const { return m_beforeItemID; }
    bool isActive() const { return m_isActive; }
    bool isDragInProgress() const { return m_isDragInProgress; }
    const std::optional<QUuid>& targetedFolderItemID() const { return m_targetedFolderItemID; }

    const QList<QUrl>& pendingURLs() const { return m_pendingURLs; }
    bool hasCompletedCurrentDrag() const { return m_hasCompletedCurrentDrag; }
    bool hasMouseUpMonitors() const { return m_globalMouseUpMonitor || m_localMouseUpMonitor; }

    void beginExternalDrag();
    // An insertion slot is targeted: files go before `beforeItemID` (at the end when absent).
    void activateInsertion(const std::optional<QUuid>& beforeItemID);
    void targetFolder(const QUuid& folderItemID);
    // Back to idle; `hasCompletedCurrentDrag` stays as it is.
    void reset();
    // The pointer left an insertion slot: no insertion point, while the drag itself goes on.
    void clearInsertion();
    // Deliver the pending files (true also when this drag was already delivered); false when the drag
    // carries no files.
    bool deliverDrop(const std::optional<QUuid>& beforeItemID);
    bool deliverDropIntoFolder(const QUuid& folderItemID);
    void installMouseUpMonitors();
    void removeMouseUpMonitors();
    // A left-mouse-up during the drag: deliver to what is targeted, or give the drag up.
    void handleMouseUp();

Q_SIGNALS:
    void changed();

private:
    bool deliver(const std::function<void(const QList<QUrl>&)>& call);
    void setPublished(const std::optional<QUuid>& beforeItemID, bool isActive, bool isDragInProgress,
        const std::optional<QUuid>& targetedFolderItemID);

    std::optional<QUuid> m_beforeItemID;
    bool m_isActive = false;
    bool m_isDragInProgress = false;
    std::optional<QUuid> m_targetedFolderItemID;
    FileDropCallback m_onExternalFileDrop;
    FolderDropCallback m_onExternalFileDropIntoFolder;
    QList<QUrl> m_pendingURLs;
    bool m_hasCompletedCurrentDrag = false;
    MouseUpMonitors& m_monitors;
    DragState& m_drag;
    std::optional<MouseUpMonitors::Token> m_globalMouseUpMonitor;
    std::optional<MouseUpMonitors::Token> m_localMouseUpMonitor;
};

} // namespace lumarel
