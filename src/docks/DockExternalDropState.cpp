#include "docks/DockExternalDropState.h"

#include "docks/DragState.h"
#include "platform/DiskPath.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <utility>

namespace lumarel {

namespace {

// At most this many delivered drags are remembered.
constexpr qsizetype handledDragChangeCountLimit = 20;

// The entries of a text/uri-list: one per line, comment lines skipped.
QList<QByteArray> uriListEntries(const QMimeData& data)
{
    QList<QByteArray> entries;
    const QByteArray list = data.data(QStringLiteral("text/uri-list"));
    for (QByteArray line : list.split('\n')) {
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            entries.append(line);
    }
    return entries;
}

} // namespace

std::optional<QUrl> standardizedFileURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.path(QUrl::FullyDecoded);
    if (!isAbsoluteDiskPath(path))
        return std::nullopt;
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

QList<QUrl> uniqueStandardizedFileURLs(const QList<QUrl>& urls)
{
    QList<QUrl> result;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        const std::optional<QUrl> standardized = standardizedFileURL(url);
        if (!standardized)
            continue;
        const QString path = standardized->toLocalFile();
        if (seen.contains(path))
            continue;
        seen.insert(path);
        result.append(*standardized);
    }
    return result;
}

QList<QUrl> dragPasteboardFileURLs(const DragPasteboard& pasteboard)
{
    const QList<QByteArray> entries = uriListEntries(pasteboard.contents());
    QList<QUrl> fileURLs;
    for (const QByteArray& entry : entries) {
        const QUrl url = QUrl::fromEncoded(entry, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            fileURLs.append(url);
    }
    if (fileURLs.isEmpty()) {
        for (const QByteArray& entry : entries) {
            const QString path = QString::fromUtf8(entry);
            if (path.startsWith(QLatin1Char('/')))
                fileURLs.append(QUrl::fromLocalFile(path));
        }
    }
    return uniqueStandardizedFileURLs(fileURLs);
}

void rememberHandledDragChangeCount(DragState& drag, qint64 changeCount)
{
    QList<qint64>& counts = drag.handledDragChangeCounts;
    counts.append(changeCount);
    while (counts.size() > handledDragChangeCountLimit)
        counts.removeFirst();
}

DockExternalDropState::DockExternalDropState(FileDropCallback onExternalFileDrop,
    FolderDropCallback onExternalFileDropIntoFolder, MouseUpMonitors& monitors, DragState& drag,
    QObject* parent)
    : QObject(parent)
    , m_onExternalFileDrop(std::move(onExternalFileDrop))
    , m_onExternalFileDropIntoFolder(std::move(onExternalFileDropIntoFolder))
    , m_monitors(monitors)
    , m_drag(drag)
{ }

DockExternalDropState::~DockExternalDropState()
{
    removeMouseUpMonitors();
}

void DockExternalDropState::setPublished(const std::optional<QUuid>& beforeItemID, bool isActive,
    bool isDragInProgress, const std::optional<QUuid>& targetedFolderItemID)
{
    if (m_beforeItemID == beforeItemID && m_isActive == isActive && m_isDragInProgress == isDragInProgress
        && m_targetedFolderItemID == targetedFolderItemID)
        return;
    m_beforeItemID = beforeItemID;
    m_isActive = isActive;
    m_isDragInProgress = isDragInProgress;
    m_targetedFolderItemID = targetedFolderItemID;
    Q_EMIT changed();
}

void DockExternalDropState::beginExternalDrag()
{
    if (m_isDragInProgress) {
        if (m_pendingURLs.isEmpty())
            m_pendingURLs = dragPasteboardFileURLs(m_drag.pasteboard);
        return;
    }
    m_hasCompletedCurrentDrag = false;
    m_pendingURLs = dragPasteboardFileURLs(m_drag.pasteboard);
    installMouseUpMonitors();
}

void DockExternalDropState::activateInsertion(const std::optional<QUuid>& beforeItemID)
{
    beginExternalDrag();
    // The pointer left the folder for a slot: a mouse-up now must not drop into that folder.
    setPublished(beforeItemID, true, true, std::nullopt);
}

void DockExternalDropState::targetFolder(const QUuid& folderItemID)
{
    beginExternalDrag();
    setPublished(std::nullopt, false, true, folderItemID);
}

void DockExternalDropState::clearInsertion()
{
    setPublished(std::nullopt, false, m_isDragInProgress, m_targetedFolderItemID);
}

void DockExternalDropState::reset()
{
    setPublished(std::nullopt, false, false, std::nullopt);
    m_pendingURLs.clear();
    removeMouseUpMonitors();
}

bool DockExternalDropState::deliver(const std::function<void(const QList<QUrl>&)>& call)
{
    if (m_hasCompletedCurrentDrag)
        return true;
    if (m_pendingURLs.isEmpty())
        m_pendingURLs = dragPasteboardFileURLs(m_drag.pasteboard);
    if (m_pendingURLs.isEmpty()) {
        reset();
        return false;
    }
    const qint64 changeCount = m_drag.pasteboard.changeCount();
    if (m_drag.handledDragChangeCounts.contains(changeCount)) {
        m_hasCompletedCurrentDrag = true;
        reset();
        return true;
    }
    const QList<QUrl> urls = m_pendingURLs;
    m_hasCompletedCurrentDrag = true;
    rememberHandledDragChangeCount(m_drag, changeCount);
    reset();
    // After the current event: the drop (or mouse-up) is finished before items are made.
    QTimer::singleShot(0, QCoreApplication::instance(), [call, urls] { call(urls); });
    return true;
}

bool DockExternalDropState::deliverDrop(const std::optional<QUuid>& beforeItemID)
{
    const FileDropCallback callback = m_onExternalFileDrop;
    return deliver([callback, beforeItemID](const QList<QUrl>& urls) {
        if (callback)
            callback(urls, beforeItemID);
    });
}

bool DockExternalDropState::deliverDropIntoFolder(const QUuid& folderItemID)
{
    const FolderDropCallback callback = m_onExternalFileDropIntoFolder;
    return deliver([callback, folderItemID](const QList<QUrl>& urls) {
        if (callback)
            callback(urls, folderItemID);
    });
}

void DockExternalDropState::installMouseUpMonitors()
{
    if (m_globalMouseUpMonitor || m_localMouseUpMonitor)
        return;
    const QPointer<DockExternalDropState> weakSelf(this);
    const auto handler = [weakSelf] {
        if (weakSelf)
            weakSelf->handleMouseUp();
    };
    m_globalMouseUpMonitor = m_monitors.addLeftMouseUpMonitor(MouseUpMonitors::Scope::global, handler);
    m_localMouseUpMonitor = m_monitors.addLeftMouseUpMonitor(MouseUpMonitors::Scope::local, handler);
}

void DockExternalDropState::removeMouseUpMonitors()
{
    if (m_globalMouseUpMonitor)
        m_monitors.removeMonitor(*std::exchange(m_globalMouseUpMonitor, std::nullopt));
    if (m_localMouseUpMonitor)
        m_monitors.removeMonitor(*std::exchange(m_localMouseUpMonitor, std::nullopt));
}

void DockExternalDropState::handleMouseUp()
{
    if (!m_isDragInProgress)
        return;
    if (m_targetedFolderItemID)
        deliverDropIntoFolder(*m_targetedFolderItemID);
    else if (m_isActive)
        deliverDrop(m_beforeItemID);
    else
        reset();
}

} // namespace lumarel
