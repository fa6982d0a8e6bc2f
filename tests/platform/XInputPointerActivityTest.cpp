#include "platform/linux/XInputPointerActivity.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <memory>

namespace lumarel {

namespace {

// The X server's own reports on a display of the test's own, the pointer and keys driven by xdotool
// (its relative moves and keys go through XTest, as a real device would; its absolute moves are warps).
class XInputPointerActivityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup.sh installs them)";
        const std::optional<QString> display = startOwnXServer(server, QStringLiteral("800x600"), 20000);
        ASSERT_TRUE(display) << "Xvfb did not start";
        this->display = *display;
        activity = XInputPointerActivity::open(display->toLatin1());
        ASSERT_TRUE(activity) << "Xvfb offers XInput 2.2 and XKB";
        activity->setHandler([this] { ++reports; });
    }

    void TearDown() override
    {
        activity.reset();
        stopOwnProcess(server);
    }

    void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(tool.waitForFinished(20000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    QProcess server;
    QString display;
    std::unique_ptr<XInputPointerActivity> activity;
    int reports = 0;
};

TEST_F(XInputPointerActivityTest, DeviceMovesAndWarpsOverTheDesktopAreReported)
{
    activity->watch(true, false, false);
    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("5"), QStringLiteral("5")});
    EXPECT_TRUE(waitUntil([&] { return reports > 0; })) << "raw motion of the XTest device";
    reports = 0;
    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("300")});
    EXPECT_TRUE(waitUntil([&] { return reports > 0; })) << "a warp onto the desktop background";
}

// Presses and releases are what tells of a held button: the moves during it may be warps nobody hears of.
TEST_F(XInputPointerActivityTest, ButtonPressesAndReleasesAreReportedWhenWatched)
{
    activity->watch(false, true, false);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return reports > 0; })) << "the press";
    reports = 0;
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return reports > 0; })) << "the release";
}

TEST_F(XInputPointerActivityTest, ModifierKeysAreReportedWhenWatched)
{
    activity->watch(false, false, true);
    xdotool({QStringLiteral("keydown"), QStringLiteral("shift")});
    EXPECT_TRUE(waitUntil([&] { return reports > 0; }));
    xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
}

// While paused, moves wait for resume, which says that they came, and wake no handler.
TEST_F(XInputPointerActivityTest, PausedActivityWaitsForResume)
{
    activity->watch(true, false, false);
    activity->pause();
    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("5"), QStringLiteral("5")});
    EXPECT_TRUE(waitUntil([&] {
        if (activity->resume())
            return true;
        activity->pause();
        return false;
    }));
    EXPECT_EQ(reports, 0);
}

} // namespace

} // namespace lumarel
