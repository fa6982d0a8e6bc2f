/*
 * Plays local audio through a map from item ID to player, with a coroutine that waits for the file
 * to load. play() puts the player in the map and suspends in LoadAwaiter; settle() wakes it once
 * the player has loaded, failed or gone. After waking, play() compares its player with the one in
 * the map, since stop() or a newer play() may have taken its place. Playback ends through
 * finishPlayback(), which sends the signal, or remove(), which is silent; both take the entry out
 * of the map and give back the file access.
 */
#include "media/MediaPlaybackService.h"

#include "media/MediaClipRange.h"
#include "media/MediaPlaybackError.h"
#include "platform/Bookmarks.h"

#include <QPointer>
#include <QTimer>

namespace lumarel {

// Suspends a play until `settle` is called for its player.
struct MediaPlaybackService::LoadAwaiter
{
    MediaPlaybackService* service;
    MediaPlayer* player;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { service->m_loading[player] = handle; }
    void await_resume() const noexcept { }
};

void MediaPlaybackService::settle(MediaPlayer* player)
{
    const auto found = m_loading.find(player);
    if (found == m_loading.end())
        return;
    const std::coroutine_handle<> handle = found->second;
    // Erased before the resume is queued, so that a second signal from the same player finds
    // nothing and cannot resume the handle twice.
    m_loading.erase(found);
    // From the event loop, never inside the caller; dropped when the service goes first.
    QTimer::singleShot(0, this, [handle] { handle.resume(); });
}

MediaPlaybackService::MediaPlaybackService(MediaPlayerFactory makePlayer, QObject* parent)
    : QObject(parent)
    , m_makePlayer(makePlayer ? std::move(makePlayer) : MediaPlayerFactory(&MediaPlayer::create))
{ }

MediaPlaybackService::~MediaPlaybackService()
{
    while (!m_players.empty())
        remove(m_players.begin()->first);
}

bool MediaPlaybackService::isPlaying(const QUuid& itemID) const
{
    // Also true while the file is still loading, as play() adds the entry before the load.
    return m_players.count(itemID) != 0;
}

MediaPlayer* MediaPlaybackService::player(const QUuid& itemID) const
{
    const auto found = m_players.find(itemID);
    return found == m_players.end() ? nullptr : found->second.player.get();
}

QCoro::Task<Result<void>> MediaPlaybackService::play(DockItem item)
{
    // An item without a content kind counts as audio.
    const bool localAudio = item.kind == DockItemKind::media && item.isLocalMediaFile()
        && (!item.mediaContentKind || *item.mediaContentKind == MediaContentKind::audio);
    if (!localAudio)
        co_return fail(MediaPlaybackError::make(MediaPlaybackError::unsupportedReference).message);

    // A click on a playing item starts it over; there is no toggle.
    stop(item.id);

    const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item);
    if (!resolved)
        co_return fail(MediaPlaybackError::make(MediaPlaybackError::fileUnavailable).message);
    const QString path = resolved->url.toLocalFile();

    Entry entry;
    entry.player = m_makePlayer();
    if (Bookmarks::startAccessingSecurityScopedResource(path))
        entry.accessPath = path;
    QPointer<MediaPlayer> player = entry.player.get();
    // In the map before loading starts, so that stop() can find a player that is not ready yet.
    m_players[item.id] = std::move(entry);

    // Loading takes a moment; a stop or another click meanwhile replaces this player.
    std::optional<QString> loadError;
    MediaPlayer* raw = player.data();
    // Connected before load(): a failure reported from inside that call sets loadError, and the
    // loop below then does not suspend.
    connect(raw, &MediaPlayer::loaded, this, [this, raw] { settle(raw); });
    connect(raw, &MediaPlayer::failed, this, [this, raw, &loadError](const QString& text) {
        if (!loadError)
            loadError = text;
        settle(raw);
    });
    connect(raw, &QObject::destroyed, this, [this, raw] { settle(raw); });
    player->load(resolved->url);
    while (player && !player->isLoaded() && !loadError)
        co_await LoadAwaiter {this, raw};
    // Drops the loading handlers; one of them refers to loadError in this coroutine's frame and
    // must not outlive it.
    if (player)
        player->disconnect(this);
    // Stopped or replaced while loading: this returns success, so the caller shows no alert.
    if (!player || this->player(item.id) != player.data())
        co_return {};
    if (loadError) {
        remove(item.id);
        co_return fail(*loadError);
    }

    player->setVolume(MediaClipRange::volume(item));
    // Worked out here and not earlier because it needs the duration of the loaded file.
    const std::optional<MediaClipRange> range = MediaClipRange::forAudio(item, player->duration());
    if (!range) {
        remove(item.id);
        co_return fail(MediaPlaybackError::make(MediaPlaybackError::emptyRange).message);
    }

    const QUuid id = item.id;
    MediaPlayer* current = player.data();
    connect(
        current, &MediaPlayer::clipEndReached, this, [this, id, current] { finishPlayback(id, current); });
    connect(current, &MediaPlayer::endOfMedia, this, [this, id, current] { finishPlayback(id, current); });
    connect(current, &MediaPlayer::failed, this, [this, id, current] { finishPlayback(id, current); });
    current->setClipEnd(range->endMs);
    current->playFrom(range->startMs);
    co_return {};
}

void MediaPlaybackService::finishPlayback(const QUuid& itemID, MediaPlayer* player)
{
    // Only the playback that ended: the item may have been restarted with a new player meanwhile.
    if (this->player(itemID) != player)
        return;
    // The player is still inside its own signal: it goes once that has returned.
    Entry entry = std::move(m_players[itemID]);
    // Erased before the signal, so that a slot sees the item as not playing and can start it
    // again.
    m_players.erase(itemID);
    if (!entry.accessPath.isEmpty())
        Bookmarks::stopAccessingSecurityScopedResource(entry.accessPath);
    entry.player.release()->deleteLater();
    Q_EMIT playbackFinished(itemID);
}

void MediaPlaybackService::stop(const QUuid& itemID)
{
    remove(itemID);
}

void MediaPlaybackService::remove(const QUuid& itemID)
{
    const auto found = m_players.find(itemID);
    if (found == m_players.end())
        return;
    Entry entry = std::move(found->second);
    m_players.erase(found);
    if (!entry.accessPath.isEmpty())
        Bookmarks::stopAccessingSecurityScopedResource(entry.accessPath);
    if (entry.player) {
        MediaPlayer* player = entry.player.release();
        // Disconnected first, so that pausing cannot lead to finishPlayback(). This also cuts the
        // loading handlers, which is why settle() is called directly below.
        player->disconnect(this);
        player->pause();
        player->deleteLater();
        // A play still waiting for this player to load gives up.
        settle(player);
    }
}

} // namespace lumarel
