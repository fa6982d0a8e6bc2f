#pragma once

#include "base/Result.h"
#include "model/DockItem.h"
#include "platform/Media.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUuid>
#include <coroutine>
#include <map>

#include <memory>
#include <optional>

namespace lumarel {

// Plays local audio items at once, without a window: one player per item, several items at a time.
// Main thread only.
class MediaPlaybackService : public QObject
{
    Q_OBJECT
public:
    explicit MediaPlaybackService(MediaPlayerFactory makePlayer = {}, QObject* parent = nullptr);
    ~MediaPlaybackService() override;

    // Plays the item's clip from its start; playing it again starts it over. Fails with the message for
    // the user when it cannot play (the parts that need no file are checked before this returns).
    QCoro::Task<Result<void>> play(DockItem item);
    // Stops the item's playback, if any, and releases its file.
    void stop(const QUuid& itemID);
    bool isPlaying(const QUuid& itemID) const;
    // The item's player while it plays (for the media item editor and tests).
    MediaPlayer* player(const QUuid& itemID) const;

Q_SIGNALS:
    // The item's clip played to its end (not sent for `stop`).
    void playbackFinished(const QUuid& itemID);

private:
    struct Entry
    {
        std::unique_ptr<MediaPlayer> player;
        QString accessPath; // released when the entry goes, when access was granted
    };
    struct LoadAwaiter;
    // A player finished loading, failed or went away: the play waiting for it goes on.
    void settle(MediaPlayer* player);
    void finishPlayback(const QUuid& itemID, MediaPlayer* player);
    void remove(const QUuid& itemID);

    MediaPlayerFactory m_makePlayer;
    std::map<QUuid, Entry> m_players;
    std::map<MediaPlayer*, std::coroutine_handle<>> m_loading;
};

} // namespace lumarel
