/*
 * Plays real generated media through the sound service and the video preview service and checks
 * where playback starts, where it ends and what each service still holds afterwards. Both services
 * are asked by item id, so a test starts an item, fetches the player or window for that id and
 * then runs the event loop until the player reports a state or a position. Clip times are set in
 * seconds on the item, while the player reports milliseconds. The results of signals are collected
 * in locals that the lambdas capture by reference.
 */
#include "media/MediaPlaybackService.h"
#include "media/MediaVideoPreviewService.h"
#include "media/MediaVideoPreviewWindow.h"
#include "support/EventLoop.h"
#include "support/MediaTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// Every wait here only bounds a hang. One frame at 25 frames a second is 40 ms.
constexpr int hangLimitMs = 120000;
constexpr qint64 frameMs = 40;

// Gives each test its own directory with a sound and a video. Tests may therefore delete or add
// files without affecting one another.
class MediaPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A missing tool skips the test, and the skip returns from SetUp before any media is made.
        // Failing to make the media once the tools are there is a real failure, and the test body
        // does not run then either.
        if (!media_test::hasFFmpeg())
            GTEST_SKIP() << "ffmpeg is needed to make the test media (scripts/setup.sh installs it)";
        if (!media_test::NullSoundServer::ensure())
            GTEST_SKIP() << "pulseaudio is needed for a null sound output (scripts/setup.sh installs it)";
        m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
        m_video = m_dir.filePath(QStringLiteral("video.mp4"));
        ASSERT_TRUE(media_test::makeTone(m_tone, 3));
        ASSERT_TRUE(media_test::makeTestVideo(m_video, 3));
    }

    QTemporaryDir m_dir;
    QString m_tone;
    QString m_video;
};

TEST_F(MediaPlaybackTest, AudioClipPlaysFromItsStartAndFinishesAtItsEnd)
{
    MediaPlaybackService service;
    QList<QUuid> finished;
    QObject::connect(
        &service, &MediaPlaybackService::playbackFinished, [&](const QUuid& id) { finished.append(id); });
    DockItem item = media_test::mediaItem(m_tone);
    item.mediaStartTime = 1.0;
    // The clip runs from 1000 ms to 1600 ms, inside the file, so both the start and the end have
    // to come from the item and not from the file.
    item.mediaEndTime = 1.6;
    item.mediaVolume = 1.7;

    std::optional<Result<void>> played;
    media_test::storeResult(service.play(item), &played);
    ASSERT_TRUE(waitUntil([&] { return played.has_value(); }, hangLimitMs));
    ASSERT_TRUE(played->ok()) << played->error().toStdString();
    ASSERT_TRUE(service.isPlaying(item.id));
    MediaPlayer* player = service.player(item.id);
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying() && player->position() > 1000; }, hangLimitMs))
        << "position " << player->position();

    // The position is read inside the signal because the service no longer counts the item as
    // playing once playbackFinished has arrived, and the player should not be relied on after
    // that.
    qint64 lastPosition = 0;
    QObject::connect(player, &MediaPlayer::clipEndReached, [&] { lastPosition = player->position(); });
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }, hangLimitMs));
    EXPECT_EQ(finished.constFirst(), item.id);
    EXPECT_FALSE(service.isPlaying(item.id));
    // One frame of tolerance, so 1560 to 1640 ms passes.
    EXPECT_NEAR(double(lastPosition), 1600.0, double(frameMs));
}

TEST_F(MediaPlaybackTest, ClickingAgainRestartsAndTheOldEndDoesNotRemoveTheNewPlayback)
{
    MediaPlaybackService service;
    DockItem item = media_test::mediaItem(m_tone);
    item.mediaStartTime = 0.5;
    service.play(item);
    // The player is looked up anew on each turn and checked for null, since the result of play()
    // is not awaited here.
    ASSERT_TRUE(waitUntil(
        [&] { return service.player(item.id) && service.player(item.id)->isPlaying(); }, hangLimitMs));
    // A QPointer turns null if the restart deletes the first player, which is why the late signal
    // below is sent only if it still exists.
    QPointer<MediaPlayer> first = service.player(item.id);

    // The same file under another id. Playbacks are kept apart by item id, so restarting or
    // stopping one item must leave this one running.
    DockItem other = media_test::mediaItem(m_tone);
    service.play(other);
    service.play(item);
    MediaPlayer* second = service.player(item.id);
    ASSERT_NE(second, first.data());
    // The first player's late end is no end of the new one.
    if (first)
        Q_EMIT first->endOfMedia();
    // Had the old player's end been matched by item id alone, it would have removed the new
    // playback here.
    EXPECT_EQ(service.player(item.id), second);
    // A position of 500 ms or more shows that the restart applied the 0.5 s clip start again.
    ASSERT_TRUE(waitUntil([&] { return second->isPlaying() && second->position() >= 500; }, hangLimitMs));
    EXPECT_TRUE(service.isPlaying(other.id)) << "two items play together";

    service.stop(item.id);
    service.stop(item.id); // stopping what is not playing changes nothing
    EXPECT_FALSE(service.isPlaying(item.id));
    EXPECT_TRUE(service.isPlaying(other.id));
}

TEST_F(MediaPlaybackTest, ClickOnAPlayingItemWhoseFileIsGoneStopsItFirst)
{
    MediaPlaybackService service;
    // Works on a copy, so the file can be removed while its item is playing.
    QFile::copy(m_tone, m_dir.filePath(QStringLiteral("copy.wav")));
    DockItem item = media_test::mediaItem(m_dir.filePath(QStringLiteral("copy.wav")));
    service.play(item);
    ASSERT_TRUE(service.isPlaying(item.id));
    QFile::remove(m_dir.filePath(QStringLiteral("copy.wav")));

    std::optional<Result<void>> played;
    media_test::storeResult(service.play(item), &played);
    // There is no wait before this check: the failure must already be stored when storeResult
    // returns.
    ASSERT_TRUE(played && !played->ok());
    EXPECT_EQ(played->error(), QStringLiteral("The media file could not be found or accessed."));
    // The old playback must be gone even though the new one could not start.
    EXPECT_FALSE(service.isPlaying(item.id));
}

TEST_F(MediaPlaybackTest, VideoOpensAtTheClipStartAndPausesAtTheClipEnd)
{
    MediaVideoPreviewService service;
    DockItem item = media_test::mediaItem(m_video, MediaContentKind::video, QStringLiteral("Test Pattern"));
    item.mediaStartTime = 1.0;
    item.mediaEndTime = 2.0;
    ASSERT_TRUE(service.showPreview(item).ok());
    MediaVideoPreviewWindow* window = service.previewWindow(item.id);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Test Pattern"));
    EXPECT_EQ(window->minimumSize(), QSize(480, 320));
    MediaPlayer* player = window->player();
    int ended = 0;
    QObject::connect(player, &MediaPlayer::clipEndReached, [&] { ++ended; });

    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }, hangLimitMs));
    // One frame early is accepted, so the first position may be 960 ms but not the 0 ms of an
    // untrimmed start.
    EXPECT_GE(player->position(), 1000 - frameMs) << "starts at the clip start";
    EXPECT_LT(player->position(), 2000);
    ASSERT_TRUE(waitUntil([&] { return ended >= 1; }, hangLimitMs)) << ended;
    // The pause may come after the signal, so it is waited for separately.
    EXPECT_TRUE(waitUntil([&] { return !player->isPlaying(); }, hangLimitMs));
    drainEvents(200); // a second end would come meanwhile
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(double(player->position()), 2000.0, double(frameMs));
    EXPECT_EQ(service.previewWindow(item.id), window) << "the window stays open at the clip end";

    // A second click: the same window, from the clip start again; the first copy of the item stays.
    DockItem edited = item;
    // Only the title changes and the id stays, so the service finds the open window and must keep
    // the title it was opened with.
    edited.title = QStringLiteral("Renamed");
    ASSERT_TRUE(service.showPreview(edited).ok());
    EXPECT_EQ(service.previewWindow(item.id), window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Test Pattern"));
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }, hangLimitMs));
    // The player was paused at about 2000 ms, so playing below that means it went back into the
    // clip.
    EXPECT_LT(player->position(), 2000);

    // Closing removes the entry; the next click opens a new window.
    service.closePreview(item.id);
    EXPECT_FALSE(service.previewWindow(item.id));
    ASSERT_TRUE(service.showPreview(item).ok());
    EXPECT_TRUE(service.previewWindow(item.id));
}

} // namespace

} // namespace lumarel
