/*
 * Checks how a media item becomes an action: which text counts as an Apple Music link, which
 * stretch of a file is played or exported and how loud, and whether a click leads to a link, a
 * sound or a video window. The first tests are tables of plain values passed to functions that
 * need no event loop. The MediaItemChoiceTest cases use generated media and the real
 * MediaItemServices, with workspace, alerts and dialogs faked. Failures there reach the user only
 * after the click has returned, so those tests wait before they look.
 */
#include "launcher/ItemLauncher.h"
#include "launcher/LauncherFakes.h"
#include "media/AppleMusicLinks.h"
#include "media/MediaClipRange.h"
#include "media/MediaExportService.h"
#include "media/MediaItemServices.h"
#include "media/MediaVideoPreviewWindow.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeWorkspace.h"
#include "support/MediaTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// ---- Apple Music links

struct LinkCase
{
    const char* text;
    bool accepted;
    const char* returned; // the link as given back
};

TEST(AppleMusicLinksTest, AcceptsMusicSchemeAndTheWebHostOnly)
{
    // The rows sit on the edges of the rule. Blanks around the text are dropped, and a subdomain
    // such as beta.music.apple.com passes, but notmusic.apple.com, which only ends in the same
    // letters, and a longer host that merely begins with them do not. Plain http is refused, while
    // the music scheme needs no host at all.
    const LinkCase cases[] = {
        {"  music://music.apple.com/us/album/1\n", true, "music://music.apple.com/us/album/1"},
        {"music:song", true, "music:song"},
        {"HTTPS://MUSIC.APPLE.COM/us/album/x/1?i=2", true, "HTTPS://MUSIC.APPLE.COM/us/album/x/1?i=2"},
        {"https://beta.music.apple.com/us/playlist/pl.1", true,
            "https://beta.music.apple.com/us/playlist/pl.1"},
        {"http://music.apple.com/us/album/1", false, ""},
        {"https://notmusic.apple.com/album/1", false, ""},
        {"https://music.apple.com.example.org/album/1", false, ""},
        {"https:///album", false, ""},
        {"/Users/x/song.mp3", false, ""},
        {"", false, ""},
    };
    for (const LinkCase& c : cases) {
        const std::optional<QUrl> url = parseAppleMusicURL(QString::fromUtf8(c.text));
        EXPECT_EQ(url.has_value(), c.accepted) << c.text;
        // A link accepted against the table has already failed above, and its row has no text to
        // compare with.
        if (url && c.accepted) {
            // Returned as written, not lower-cased (QUrl keeps the scheme's case only in its text form).
            EXPECT_EQ(url->toString().compare(QString::fromUtf8(c.returned), Qt::CaseInsensitive), 0)
                << c.text;
            // The comparison above ignores case, so it would miss a path that had been
            // lower-cased. The path is therefore compared exactly.
            EXPECT_EQ(url->path(), QUrl(QString::fromUtf8(c.returned)).path()) << c.text;
        }
    }
}

TEST(AppleMusicLinksTest, PlaylistComponentInAnyCaseMakesAPlaylist)
{
    // A whole path component has to equal "playlist", in any case. "playlists-of-summer" and
    // "myplaylist" contain the word but stay songs, and so does a plain song link: song is what
    // remains when no component matches.
    const std::pair<const char*, MediaReferenceKind> cases[] = {
        {"https://music.apple.com/us/playlist/mix/pl.u-1", MediaReferenceKind::appleMusicPlaylist},
        {"https://music.apple.com/us/PlayList/mix", MediaReferenceKind::appleMusicPlaylist},
        {"https://music.apple.com/us/album/playlists-of-summer/1", MediaReferenceKind::appleMusicSong},
        {"https://music.apple.com/us/myplaylist/1", MediaReferenceKind::appleMusicSong},
        {"music://music.apple.com/us/song/1", MediaReferenceKind::appleMusicSong},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(appleMusicReferenceKind(QUrl(QString::fromUtf8(text))), kind) << text;
}

// ---- clip ranges and volume

TEST(MediaClipRangeTest, AudioRangeFollowsThePlayRules)
{
    struct Case
    {
        const char* name;
        std::optional<double> start, end;
        qint64 durationMs;
        std::optional<qint64> startMs; // nothing: empty range
        // Nothing here means no stop of its own: the sound runs to the end of the file.
        std::optional<qint64> endMs;
    };
    // Times go in as seconds and come out as milliseconds, so an end of 1.5 becomes 1500. A
    // negative start counts as 0. An end beyond the file is dropped: 1 to 99 in a file of 3000 ms
    // gives a start of 1000 and no end. A range with nothing in it, such as 2 to 1 or a start of
    // 5, gives no result at all. The start of 1e12 seconds would be 1e15 ms, far more than 32 bits
    // can hold, and must still be seen as lying beyond the file.
    const Case cases[] = {
        {"whole file", {}, {}, 3000, 0, {}},
        {"negative start", -5, 1.5, 3000, 0, 1500},
        {"end beyond file", 1, 99, 3000, 1000, {}},
        {"end equals start", 1, 1, 3000, {}, {}},
        {"end before start", 2, 1, 3000, {}, {}},
        {"start beyond file", 5, {}, 3000, {}, {}},
        {"start of years", 1e12, {}, 3000, {}, {}},
        {"start zero counts", 0, {}, 3000, 0, {}},
    };
    for (const Case& c : cases) {
        DockItem item = media_test::mediaItem(QStringLiteral("/nowhere"));
        item.mediaStartTime = c.start;
        item.mediaEndTime = c.end;
        const std::optional<MediaClipRange> range = MediaClipRange::forAudio(item, c.durationMs);
        // Guards the dereferences below: past this line the range and the expected start are both
        // present or both missing. Being an ASSERT, it ends the whole test, not just the row.
        ASSERT_EQ(range.has_value(), c.startMs.has_value()) << c.name;
        if (range) {
            EXPECT_EQ(range->startMs, *c.startMs) << c.name;
            EXPECT_EQ(range->endMs, c.endMs) << c.name;
        }
    }
}

TEST(MediaClipRangeTest, VideoEndPausesOnlyAfterTheStart)
{
    struct Case
    {
        std::optional<double> start, end;
        qint64 startMs;
        std::optional<qint64> endMs;
    };
    // The video rule takes no duration and gives a range in every row. An end that is not after
    // the start is dropped instead of emptying the range: 10 to 5 starts at 10000 and has no
    // pause. The end is measured against the corrected start, so -1 to -0.5 starts at 0 and loses
    // its end, while -3 to 5 becomes 0 to 5000.
    const Case cases[] = {
        {10, 20, 10000, 20000}, {10, 10, 10000, {}}, {10, 5, 10000, {}}, {-3, 5, 0, 5000}, {{}, 5, 0, 5000},
        {{}, 0, 0, {}}, {-1, -0.5, 0, {}}, {{}, {}, 0, {}},
        {1, 500, 1000, 500000}, // beyond the file: never comes
    };
    for (const Case& c : cases) {
        DockItem item = media_test::mediaItem(QStringLiteral("/nowhere"), MediaContentKind::video);
        item.mediaStartTime = c.start;
        item.mediaEndTime = c.end;
        const MediaClipRange range = MediaClipRange::forVideoPreview(item);
        EXPECT_EQ(range.startMs, c.startMs);
        // The rows have no names, so a failure prints the expected start to help find the row.
        EXPECT_EQ(range.endMs, c.endMs) << c.startMs;
    }
}

TEST(MediaClipRangeTest, VolumeIsKeptBetweenSilenceAndFull)
{
    // No stored volume means full volume, which differs from a stored 0.0, meaning silence. Values
    // outside the range move to the nearest limit: 1.7 gives 1.0 and -0.3 gives 0.0.
    const std::pair<std::optional<double>, double> cases[]
        = {{{}, 1.0}, {1.7, 1.0}, {0.0, 0.0}, {-0.3, 0.0}, {0.25, 0.25}};
    for (const auto& [stored, expected] : cases) {
        DockItem item;
        item.mediaVolume = stored;
        EXPECT_DOUBLE_EQ(MediaClipRange::volume(item), expected);
    }
}

TEST(MediaClipRangeTest, ExportRangeIsLimitedToTheDuration)
{
    DockItem item;
    item.mediaStartTime = -2;
    item.mediaEndTime = 99;
    // Both limits apply here: -2 to 99 in a clip of 4.0 seconds becomes 0 to 4.0. Unlike the play
    // ranges, the export range stays in seconds and its end is always a number, never left open.
    auto range = MediaClipRange::forExport(item, 4.0);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->start, 0);
    EXPECT_DOUBLE_EQ(range->end, 4.0);
    item.mediaStartTime = 2;
    item.mediaEndTime = 2;
    EXPECT_FALSE(MediaClipRange::forExport(item, 4.0));
    item.mediaEndTime = {};
    // The start is still 2 and the end is now open, so the end would have to come from the
    // duration. NaN cannot supply one, and since every ordering comparison with NaN is false, a
    // limit check alone might let it through.
    EXPECT_FALSE(MediaClipRange::forExport(item, std::nan("")));
    item.mediaStartTime = 0; // a start of 0 alone is a clip of the whole file
    range = MediaClipRange::forExport(item, 4.0);
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->end, 4.0);
}

TEST(MediaExportServiceTest, DefaultClipFileName)
{
    // Slashes, colons, line breaks and tabs inside the title turn into hyphens, blanks around it
    // go, and a title with nothing left becomes "Media". So "a/b:c" gives "a-b-c Clip.m4a". The
    // extension follows the content kind: mov for video, m4a for audio and also when no kind is
    // stored.
    const std::tuple<const char*, std::optional<MediaContentKind>, const char*> cases[] = {
        {"Intro: 2", MediaContentKind::audio, "Intro- 2 Clip.m4a"},
        {"a/b:c", {}, "a-b-c Clip.m4a"},
        {"Line one\nLine two", MediaContentKind::video, "Line one-Line two Clip.mov"},
        {"  Talk  ", MediaContentKind::video, "Talk Clip.mov"},
        {"", MediaContentKind::audio, "Media Clip.m4a"},
        {"   ", MediaContentKind::video, "Media Clip.mov"},
        {"Tab\there", MediaContentKind::audio, "Tab-here Clip.m4a"},
    };
    for (const auto& [title, content, expected] : cases) {
        DockItem item;
        item.title = QString::fromUtf8(title);
        item.mediaContentKind = content;
        EXPECT_EQ(MediaExportService::defaultClipFileName(item), QString::fromUtf8(expected)) << title;
    }
}

// ---- the choice a click makes

class MediaItemChoiceTest : public ::testing::Test
{
protected:
    // A skip or a failed ASSERT in SetUp() keeps GoogleTest from running the test body. The bodies
    // can therefore rely on both media files and on `m_services` being there.
    void SetUp() override
    {
        if (!media_test::hasFFmpeg())
            GTEST_SKIP() << "ffmpeg is needed to make the test media (scripts/setup.sh installs it)";
        if (!media_test::NullSoundServer::ensure())
            GTEST_SKIP() << "pulseaudio is needed for a null sound output (scripts/setup.sh installs it)";
        ASSERT_TRUE(media_test::makeTone(m_dir.filePath(QStringLiteral("tone.wav")), 3));
        ASSERT_TRUE(media_test::makeTestVideo(m_dir.filePath(QStringLiteral("video.mp4")), 3));
        m_services = std::make_unique<MediaItemServices>(
            MediaItemServices::Services {&m_workspace, &m_alerts, &m_dialogs, {}});
    }

    QTemporaryDir m_dir;
    FakeWorkspace m_workspace;
    FakeAlertPresenter m_alerts;
    FakeFileDialogs m_dialogs;
    // Declared last, so it is destroyed before the fakes it points to and before the directory
    // that holds the media it may have open.
    std::unique_ptr<MediaItemServices> m_services;
};

TEST_F(MediaItemChoiceTest, LinkAudioAndVideoGoTheirOwnWays)
{
    struct Case
    {
        const char* name;
        std::function<DockItem()> make;
        // What the click should lead to, at most one of the three. With all of them false, the
        // click has to pass without any effect, not even an alert.
        bool opensLink, playsSound, opensWindow;
    };
    const QString tone = m_dir.filePath(QStringLiteral("tone.wav"));
    const QString video = m_dir.filePath(QStringLiteral("video.mp4"));
    // The kind stored in the item picks the way, not the look of the target: an item marked as a
    // playlist whose target is no link does nothing and is not tried as a file. An item without a
    // content kind is played as audio.
    const Case cases[] = {
        {"song link",
            [] {
                DockItem item;
                item.id = QUuid::createUuid();
                item.kind = DockItemKind::media;
                item.target = QStringLiteral("https://music.apple.com/us/album/x/1");
                item.mediaReferenceKind = MediaReferenceKind::appleMusicSong;
                return item;
            },
            true, false, false},
        {"playlist that is no link",
            [] {
                DockItem item;
                item.id = QUuid::createUuid();
                item.kind = DockItemKind::media;
                item.target = QStringLiteral("not a link");
                item.mediaReferenceKind = MediaReferenceKind::appleMusicPlaylist;
                return item;
            },
            false, false, false},
        {"audio", [&] { return media_test::mediaItem(tone, MediaContentKind::audio); }, false, true, false},
        {"no content kind is audio", [&] { return media_test::mediaItem(tone, std::nullopt); }, false, true,
            false},
        {"video", [&] { return media_test::mediaItem(video, MediaContentKind::video); }, false, false, true},
    };
    for (const Case& c : cases) {
        const DockItem item = c.make();
        // The workspace keeps its record across rows, so only growth since this point says that
        // the row opened a link.
        const qsizetype opened = m_workspace.opened().size();
        m_services->playMediaItem(item);
        // The result is ignored because rows without sound are expected to run into the time
        // limit. For them the wait gives an unwanted sound the chance to appear; the checks below
        // decide.
        waitUntil([&] { return m_services->playback().isPlaying(item.id); }, 300);
        EXPECT_EQ(m_workspace.opened().size() > opened, c.opensLink) << c.name;
        EXPECT_EQ(m_services->playback().isPlaying(item.id), c.playsSound) << c.name;
        EXPECT_EQ(m_services->videoPreview().previewWindow(item.id) != nullptr, c.opensWindow) << c.name;
        // Called for every row, including those that started nothing. The sound has to be gone
        // when stop() returns, while the window may take a few turns of the event loop to close,
        // hence the wait for it.
        m_services->stop(item);
        EXPECT_FALSE(m_services->playback().isPlaying(item.id)) << c.name;
        EXPECT_TRUE(waitUntil([&] { return !m_services->videoPreview().previewWindow(item.id); }, 2000))
            << c.name;
    }
    // An alert may still be on its way through the event loop, so the loop is drained before the
    // check that none came.
    drainEvents();
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(MediaItemChoiceTest, FailuresEndInTheAlertAfterTheClick)
{
    struct Case
    {
        const char* name;
        std::function<DockItem()> make;
        const char* message;
    };
    const QString tone = m_dir.filePath(QStringLiteral("tone.wav"));
    const Case cases[] = {
        {"no bookmark, though the target exists",
            [&] {
                DockItem item = media_test::mediaItem(tone);
                // The target still names the tone file that SetUp() made. The row shows that the
                // file is reached through the bookmark, with no falling back on the path.
                item.bookmarkDataBase64.reset();
                return item;
            },
            "The media file could not be found or accessed."},
        {"video without bookmark",
            [&] {
                DockItem item = media_test::mediaItem(tone, MediaContentKind::video);
                // Text that cannot be decoded has to end in the same message as a bookmark that is
                // missing altogether.
                item.bookmarkDataBase64 = QStringLiteral("not base64!");
                return item;
            },
            "The media file could not be found or accessed."},
        {"end equals start",
            [&] {
                DockItem item = media_test::mediaItem(tone);
                item.mediaStartTime = 1;
                // Equal start and end leave nothing to play. This is the empty range from the
                // audio table above, now seen as the message it leads to.
                item.mediaEndTime = 1;
                return item;
            },
            "The selected media range contains no audio."},
        {"start beyond the end",
            [&] {
                DockItem item = media_test::mediaItem(tone);
                // The end stays open, so the start alone puts the range past the end of the tone.
                item.mediaStartTime = 10;
                return item;
            },
            "The selected media range contains no audio."},
    };
    for (const Case& c : cases) {
        // Without this the alert of the previous row would satisfy the wait below at once, and the
        // checks would read the wrong one.
        m_alerts.clear();
        const DockItem item = c.make();
        m_services->playMediaItem(item);
        // Has to come before anything turns the event loop; once the wait below begins, the alert
        // is allowed to arrive.
        EXPECT_TRUE(m_alerts.alerts().isEmpty()) << c.name << ": the click returns before the alert";
        // An ASSERT, because the lines below read the first alert, and constFirst() needs a list
        // that is not empty.
        ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }, 8000)) << c.name;
        EXPECT_EQ(m_alerts.alerts().constFirst().messageText, QStringLiteral("Media Could Not Play"))
            << c.name;
        EXPECT_EQ(m_alerts.alerts().constFirst().informativeText, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(m_alerts.alerts().constFirst().style, Alert::Style::informational) << c.name;
        EXPECT_FALSE(m_services->playback().isPlaying(item.id)) << c.name;
        EXPECT_FALSE(m_services->videoPreview().previewWindow(item.id)) << c.name;
    }
}

TEST_F(MediaItemChoiceTest, TheLauncherPlaysThroughTheMediaServicesItIsGiven)
{
    DockItem link;
    link.id = QUuid::createUuid();
    link.kind = DockItemKind::media;
    link.target = QStringLiteral("music://music.apple.com/us/playlist/pl.1");
    link.mediaReferenceKind = MediaReferenceKind::appleMusicPlaylist;
    FakeLauncherServices fakes;
    ItemLauncherServices services = fakes.services();
    // The fakes bring a workspace of their own. Pointing the launcher at the fixture's, which the
    // media services also use, makes sure an opened link shows up in this one record whichever of
    // the two opens it.
    services.workspace = &m_workspace;
    ItemLauncher(services).open(link); // without media services a click does nothing
    EXPECT_TRUE(m_workspace.opened().isEmpty());
    services.media = m_services.get();
    // This launcher is a temporary that is gone after the statement, and the event loop does not
    // turn before the check, so the link has to be opened within the call itself.
    ItemLauncher(services).open(link);
    EXPECT_EQ(m_workspace.opened(), QList<QUrl> {QUrl(link.target)});
    EXPECT_EQ(m_workspace.opened().size(), 1);
}

TEST_F(MediaItemChoiceTest, PreviewRefusesItemsThatAreNotVideo)
{
    // The file is a real video, but the item has no content kind, which counts as audio. The
    // preview goes by the item and does not look into the file to decide.
    DockItem item = media_test::mediaItem(m_dir.filePath(QStringLiteral("video.mp4")), std::nullopt);
    // A direct call reports the refusal in its result, so unlike a click there is no alert to wait
    // for.
    const Result<void, Error> shown = m_services->videoPreview().showPreview(item);
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error(), MediaPlaybackError::make(MediaPlaybackError::unsupportedReference));
    EXPECT_EQ(shown.error().message, QStringLiteral("This Media item is not a playable local audio file."));
    m_services->videoPreview().closePreview(item.id); // no window: nothing happens
}

} // namespace

} // namespace lumarel
