#pragma once

#include "media/MediaExportService.h"
#include "media/MediaPlaybackService.h"
#include "media/MediaVideoPreviewService.h"
#include "model/DockItem.h"

#include <QObject>

namespace lumarel {

class AlertPresenter;
class FileDialogPresenter;
class Workspace;

// Everything a media item does: audio playback, the video preview, Apple Music links, export and
// drags. The program makes one at start-up and hands it to the launcher, the item menus and the drag
// code. Main thread only.
class MediaItemServices : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        Workspace* workspace = nullptr;
        AlertPresenter* alerts = nullptr;
        FileDialogPresenter* dialogs = nullptr;
        MediaPlayerFactory makePlayer; // empty: the desktop's player
    };

    explicit MediaItemServices(Services services, QObject* parent = nullptr);

    // A click: an Apple Music link opens where the desktop opens links, a local audio file plays at
    // once, a local video opens in its preview window. A failure ends in the "Media Could Not Play" alert,
    // shown after the click has been handled.
    void playMediaItem(const DockItem& item);
    // The item menu's "Stop": the video's window closes, the sound stops.
    void stop(const DockItem& item);

    MediaPlaybackService& playback() { return m_playback; }
    MediaVideoPreviewService& videoPreview() { return m_videoPreview; }
    MediaExportService& exporter() { return m_export; }

private:
    void showPlaybackFailure(const QString& message);
    QCoro::Task<> playAudio(DockItem item);

    Services m_services;
    MediaPlaybackService m_playback;
    MediaVideoPreviewService m_videoPreview;
    MediaExportService m_export;
};

} // namespace lumarel
