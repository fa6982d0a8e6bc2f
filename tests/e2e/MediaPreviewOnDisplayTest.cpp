/*
 * Clicks a video item in a Mini-Dock on a private desktop and checks that its preview opens as one
 * window and that a second click raises that same window. The test writes the video and the
 * settings before launching the program, then covers the preview with an xmessage window of the
 * same frame, so that the raise shows in the window manager's stacking order. Windows are told
 * apart by their ids, which the desktop helper gives in decimal for searches and stacking alike.
 */
#include "ProgramDesktop.h"
#include "support/EventLoop.h"
#include "support/MediaTestSupport.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using namespace e2e;

TEST(MediaPreviewOnDisplay, ClickingAVideoItemOpensOneWindowAndASecondClickRaisesIt)
{
    for (const char* tool :
        {"Xvfb", "dbus-daemon", "openbox", "xdotool", "xprop", "xsetroot", "import", "xmessage"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";
    if (!media_test::hasFFmpeg())
        GTEST_SKIP() << "ffmpeg is needed to make the test video";

    ProgramDesktop desktop;
    ASSERT_TRUE(desktop.start()) << "Xvfb, the session bus or openbox did not start";
    const QString video = desktop.home() + QStringLiteral("/pattern.mp4");
    ASSERT_TRUE(media_test::makeTestVideo(video, 6));
    DockItem item = media_test::mediaItem(video, MediaContentKind::video, QStringLiteral("Test Pattern"));
    item.mediaStartTime = 1;
    item.mediaEndTime = 4;
    const QString dockName = QStringLiteral("E2E Media");
    // The settings must be in place before the launch. The long auto-hide delay they set keeps the
    // panel open while the pointer moves on to the item.
    ASSERT_TRUE(writeSettings(desktop.dataHome(), dockName, item));
    QProcess& lumarel = desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {});
    ASSERT_TRUE(lumarel.waitForStarted(limitMs));
    const auto output = [&] { return lumarel.readAll().toStdString(); };

    QString clicked; // where the last click went, for the failure messages
    const auto clickItem = [&] { return desktop.clickOnlyItem(dockName, clicked); };

    ASSERT_TRUE(clickItem()) << "the panel shows at the left edge: " << output();
    ASSERT_TRUE(waitUntil([&] { return !desktop.windows(item.title).isEmpty(); }, limitMs))
        << "the click opens the preview: " << clicked.toStdString() << "; " << output();
    const QStringList opened = desktop.windows(item.title);
    ASSERT_EQ(opened.size(), 1) << "one preview window";
    const QString preview = opened.constFirst();

    // Another window opened over the preview takes the top of the stack.
    const QRect previewFrame = desktop.geometry(preview);
    desktop.launch(QStringLiteral("xmessage"),
        {QStringLiteral("-geometry"),
            QStringLiteral("%1x%2+%3+%4")
                .arg(previewFrame.width())
                .arg(previewFrame.height())
                .arg(previewFrame.x())
                .arg(previewFrame.y()),
            QStringLiteral("cover")});
    QString cover;
    // Indices grow towards the top. Both windows must be listed, because a missing cover has index
    // -1 and would make a preview at index 0 seem to lie above it.
    const auto previewAboveCover = [&] {
        const QStringList order = desktop.stackingOrder();
        return order.contains(preview) && order.contains(cover)
            && order.indexOf(preview) > order.indexOf(cover);
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            // The cover has to be in the stacking order too: until it is, previewAboveCover() is
            // false merely for want of a cover and would end the wait early.
            cover = desktop.windows(QStringLiteral("xmessage")).value(0);
            return !cover.isEmpty() && desktop.stackingOrder().contains(cover) && !previewAboveCover();
        },
        limitMs))
        << "the cover lies over the preview";

    // A second click on the item brings the same window back on top; no second window opens.
    ASSERT_TRUE(clickItem()) << "the panel shows again: " << output();
    EXPECT_TRUE(waitUntil(previewAboveCover, limitMs)) << "the second click raises the preview: " << output();
    // Comparing the whole list checks the count and the id together, so a single window with a
    // different id fails as well.
    EXPECT_EQ(desktop.windows(item.title), QStringList {preview}) << "still the same single window";
    EXPECT_EQ(lumarel.state(), QProcess::Running) << output();
}

} // namespace

} // namespace lumarel
