/*
 * Checks that item menus and item drags reach the media services, using real playback of a short
 * generated tone; without ffmpeg or a null sound output the test is skipped. Playback is started
 * on the services and stopped through a hook, and then the services are destroyed while the hooks
 * and the URL provider live on.
 */
#include "dockview/MediaItemMenuHooks.h"
#include "media/MediaItemServices.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeWorkspace.h"
#include "support/MediaTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

TEST(MediaItemMenuHooksTest, MenusAndDragsReachTheMediaServicesAndLeaveOtherHooksAlone)
{
    if (!media_test::hasFFmpeg())
        GTEST_SKIP() << "ffmpeg is needed to make the test media (scripts/setup.sh installs it)";
    if (!media_test::NullSoundServer::ensure())
        GTEST_SKIP() << "pulseaudio is needed for a null sound output (scripts/setup.sh installs it)";
    QTemporaryDir dir;
    const QString tonePath = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(media_test::makeTone(tonePath, 3));
    FakeWorkspace workspace;
    FakeAlertPresenter alerts;
    FakeFileDialogs dialogs;
    auto media = std::make_unique<MediaItemServices>(
        MediaItemServices::Services {&workspace, &alerts, &dialogs, {}});

    bool kept = false;
    ItemContextMenuServices::Hooks hooks;
    // Set before the services are connected, so that a connection which replaced the whole set of
    // hooks would lose it.
    hooks.toggleWebsiteMonitoring = [&](const DockItem&) { kept = true; };
    connectMediaItemServices(*media, hooks);
    const ItemDragSource::MediaDragURLProvider dragURLs = mediaDragURLs(*media);

    const DockItem tone = media_test::mediaItem(tonePath);
    hooks.toggleWebsiteMonitoring(tone);
    EXPECT_TRUE(kept) << "hooks set by others stay";
    EXPECT_EQ(dragURLs(tone), QUrl::fromLocalFile(tonePath));
    media->playMediaItem(tone);
    EXPECT_TRUE(media->playback().isPlaying(tone.id));
    hooks.stopMediaPlayback(tone);
    EXPECT_FALSE(media->playback().isPlaying(tone.id));

    // The caller holds the hooks and the provider and may keep them longer than the services. Both
    // have to notice that the services are gone instead of reaching a destroyed object.
    media.reset();
    hooks.stopMediaPlayback(tone); // gone: nothing happens
    EXPECT_EQ(dragURLs(tone), std::nullopt);
}

} // namespace

} // namespace lumarel
