/*
 * Keeps a map from item ID to open preview window and reuses a window that is still there. The map
 * holds guarded pointers, because the windows delete themselves when closed. Closing runs the
 * callback given to the window, which removes its entry; the next showPreview() then resolves the
 * file and builds a new window.
 */
#include "media/MediaVideoPreviewService.h"

#include "media/MediaVideoPreviewWindow.h"

namespace lumarel {

MediaVideoPreviewService::MediaVideoPreviewService(MediaPlayerFactory makePlayer, QObject* parent)
    : QObject(parent)
    , m_makePlayer(makePlayer ? std::move(makePlayer) : MediaPlayerFactory(&MediaPlayer::create))
{ }

MediaVideoPreviewService::~MediaVideoPreviewService()
{
    // The map is emptied before the windows go, so that nothing run by their deletion can change
    // the map this loop walks.
    auto controllers = std::move(m_controllers);
    m_controllers.clear();
    for (auto& [id, window] : controllers)
        delete window.data();
}

Result<void, Error> MediaVideoPreviewService::showPreview(const DockItem& item)
{
    // Unlike audio playback, an item without a content kind is refused here.
    if (item.kind != DockItemKind::media || !item.isLocalMediaFile()
        || item.mediaContentKind != MediaContentKind::video)
        return MediaPlaybackError::make(MediaPlaybackError::unsupportedReference);

    if (MediaVideoPreviewWindow* existing = previewWindow(item.id)) {
        // The open window keeps its own copy of the item: title, volume and clip end stay.
        existing->show();
        existing->raise();
        existing->activateWindow();
        existing->restartFromClipStart();
        return {};
    }

    const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item);
    if (!resolved)
        return MediaPlaybackError::make(MediaPlaybackError::fileUnavailable);

    QPointer<MediaVideoPreviewService> self(this);
    // The callback may run after the service has gone, hence the guarded pointer.
    auto* window = new MediaVideoPreviewWindow(item, resolved->url, m_makePlayer(), [self](const QUuid& id) {
        if (self)
            self->m_controllers.erase(id);
    });
    m_controllers[item.id] = window;
    window->show();
    window->raise();
    window->activateWindow();
    window->restartFromClipStart();
    return {};
}

void MediaVideoPreviewService::closePreview(const QUuid& itemID)
{
    if (MediaVideoPreviewWindow* window = previewWindow(itemID))
        window->close();
}

MediaVideoPreviewWindow* MediaVideoPreviewService::previewWindow(const QUuid& itemID) const
{
    // Null both for an unknown item and for a window already deleted.
    const auto found = m_controllers.find(itemID);
    return found == m_controllers.end() ? nullptr : found->second.data();
}

} // namespace lumarel
