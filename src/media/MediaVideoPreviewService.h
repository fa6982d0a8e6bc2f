#pragma once

#include "base/Result.h"
#include "media/MediaPlaybackError.h"
#include "model/DockItem.h"
#include "platform/Media.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <map>
#include <optional>

namespace lumarel {

class MediaVideoPreviewWindow;

// At most one preview window per video item, brought to the front and restarted from the clip start
// when the item is clicked again. Main thread only.
class MediaVideoPreviewService : public QObject
{
    Q_OBJECT
public:
    explicit MediaVideoPreviewService(MediaPlayerFactory makePlayer = {}, QObject* parent = nullptr);
    ~MediaVideoPreviewService() override;

    // Shows the item's window (made the first time) and plays from the clip start.
    Result<void, Error> showPreview(const DockItem& item);
    // Closes the item's window, as its close button does; nothing without one.
    void closePreview(const QUuid& itemID);
    MediaVideoPreviewWindow* previewWindow(const QUuid& itemID) const;

private:
    MediaPlayerFactory m_makePlayer;
    std::map<QUuid, QPointer<MediaVideoPreviewWindow>> m_controllers;
};

} // namespace lumarel
