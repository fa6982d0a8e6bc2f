/*
 * Sends a click on a media item to what handles its kind: Apple Music references go out through
 * the workspace, videos to the preview service, the rest to audio playback. A video's error comes
 * back at once, an audio error after a co_await, and both end in the same deferred alert. Stopping
 * splits by content kind in the same way.
 */
#include "media/MediaItemServices.h"

#include "media/AppleMusicLinks.h"
#include "platform/AlertPresenter.h"

#include <QPointer>
#include <QTimer>

namespace lumarel {

// m_services is declared first and so is built before the members that read its factory.
MediaItemServices::MediaItemServices(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_playback(m_services.makePlayer)
    , m_videoPreview(m_services.makePlayer)
    , m_export(*m_services.alerts, *m_services.dialogs)
{ }

void MediaItemServices::playMediaItem(const DockItem& item)
{
    if (item.mediaReferenceKind == MediaReferenceKind::appleMusicSong
        || item.mediaReferenceKind == MediaReferenceKind::appleMusicPlaylist) {
        openAppleMusicItem(item, *m_services.workspace);
        return;
    }
    if (item.mediaContentKind == MediaContentKind::video) {
        if (const Result<void, Error> shown = m_videoPreview.showPreview(item); !shown)
            showPlaybackFailure(shown.error().message);
        return;
    }
    playAudio(item);
}

QCoro::Task<> MediaItemServices::playAudio(DockItem item)
{
    // This object may be destroyed while the file loads, so the pointer is checked before the
    // alert.
    QPointer<MediaItemServices> self(this);
    const Result<void> played = co_await m_playback.play(item);
    if (self && !played)
        showPlaybackFailure(played.error());
}

void MediaItemServices::showPlaybackFailure(const QString& message)
{
    // The alert runs after the click handler has returned.
    QTimer::singleShot(0, this,
        [this, message] { presentFailureAlert(*m_services.alerts, tr("Media Could Not Play"), message); });
}

void MediaItemServices::stop(const DockItem& item)
{
    if (item.mediaContentKind == MediaContentKind::video)
        m_videoPreview.closePreview(item.id);
    else
        m_playback.stop(item.id);
}

} // namespace lumarel
