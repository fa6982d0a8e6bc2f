/*
 * Runs the Mini-Dock panels harness on a private X display and checks, through xdotool, that
 * moving the pointer to a screen edge maps that dock's panel window and that moving it away unmaps
 * it. Both tests follow one path: write the settings, park the pointer mid-screen, launch the
 * harness, wait for its ready line, then move the pointer and poll the window list. The first runs
 * without a window manager, the second under openbox with a mouse button held.
 */
#include "ProgramDesktop.h"
#include "model/AppSettings.h"
#include "model/SettingsCoding.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// Every wait here only bounds a hang.
constexpr int hangLimitMs = 120000;

// Two enabled Mini-Docks, left and right, with the program's default delays (0.2 s trigger, 0.4 s
// auto-hide), written as the settings file of a fresh data folder.
QString writeSettings(const QString& folder)
{
    // The auto-hide delay stays at its default here, since the tests wait for the panel to go away
    // again. An empty string comes back when the file cannot be opened, and the callers assert on
    // that before launching.
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    for (const auto& [name, edge] :
        {std::pair {"E2E Left", ScreenEdge::left}, std::pair {"E2E Right", ScreenEdge::right}}) {
        LumarelConfig dock;
        dock.id = QUuid::createUuid();
        dock.name = QString::fromLatin1(name);
        dock.edge = edge;
        dock.isEnabled = true;
        DockItem item
            = DockItem::makeURLItem(QStringLiteral("Example"), QStringLiteral("https://example.com/"));
        dock.items = {item};
        settings.docks.append(dock);
    }
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(*encodeAppSettings(settings, JsonStyle::Compact));
    return folder;
}

// The search covers only visible windows with exactly this name, so a panel window that exists but
// is unmapped gives false, and so does a search that fails.
bool isMapped(const e2e::ProgramDesktop& desktop, const QString& windowName)
{
    return !desktop.windows(windowName).isEmpty();
}

TEST(DockPanelsOnDisplay, LeftPanelShowsAtTheEdgeAndHidesAfterThePointerLeaves)
{
    for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";

    // No window manager: the panels are placed as the program asks.
    e2e::ProgramDesktop desktop;
    ASSERT_TRUE(desktop.start({QStringLiteral("1920x1080"), false}))
        << "Xvfb or the session bus did not start";
    const QString dataFolder = writeSettings(desktop.dataHome() + QStringLiteral("/Lumarel"));
    ASSERT_FALSE(dataFolder.isEmpty());
    // Parked in the middle before the launch, so the pointer is not already at an edge when the
    // harness starts.
    ASSERT_TRUE(desktop.pointTo({960, 540}));

    // Only standard error is forwarded, which leaves standard output to the ready line read below;
    // merged channels could put a diagnostic first. The desktop owns the process and deletes it in
    // its destructor.
    QProcess& harness
        = desktop.launch(QStringLiteral(DOCK_PANELS_HARNESS), {dataFolder}, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(harness.waitForStarted(hangLimitMs));
    ASSERT_EQ(firstLineOf(harness, hangLimitMs), QByteArray("ready"));

    EXPECT_FALSE(isMapped(desktop, QStringLiteral("E2E Left"))) << "no panel shows at start-up";

    ASSERT_TRUE(desktop.pointTo({0, 540}));
    EXPECT_TRUE(waitUntil([&] { return isMapped(desktop, QStringLiteral("E2E Left")); }, hangLimitMs))
        << "the left panel is shown after the trigger delay";
    EXPECT_FALSE(isMapped(desktop, QStringLiteral("E2E Right")));

    ASSERT_TRUE(desktop.pointTo({1000, 540}));
    EXPECT_TRUE(waitUntil([&] { return !isMapped(desktop, QStringLiteral("E2E Left")); }, hangLimitMs))
        << "the left panel is hidden after the pointer left and the auto-hide delay passed";
    // A program that had crashed would have no windows either, so the hidden panel counts only if
    // the process is still alive.
    EXPECT_EQ(harness.state(), QProcess::Running) << "the program is still running";
}

// A press on the desktop under openbox goes to openbox's grab, so no move with the button held, not even
// a warp as a drag's moves are, is sent to the program: the strip must still see the pointer arrive.
TEST(DockPanelsOnDisplay, AMoveWithTheButtonHeldShowsThePanelAtEachEdge)
{
    for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool", "openbox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";

    e2e::ProgramDesktop desktop;
    ASSERT_TRUE(desktop.start({QStringLiteral("1920x1080"), true}))
        << "Xvfb, openbox or the session bus did not start";
    const QString dataFolder = writeSettings(desktop.dataHome() + QStringLiteral("/Lumarel"));
    ASSERT_FALSE(dataFolder.isEmpty());
    ASSERT_TRUE(desktop.pointTo({960, 540}));

    QProcess& harness
        = desktop.launch(QStringLiteral(DOCK_PANELS_HARNESS), {dataFolder}, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(harness.waitForStarted(hangLimitMs));
    ASSERT_EQ(firstLineOf(harness, hangLimitMs), QByteArray("ready"));

    struct Case
    {
        const char* dock;
        QPoint edge;
        const char* button;
    };
    // The right dock comes twice, so the last case also shows a panel that was shown and hidden
    // before, this time with button 3 and at another height.
    const Case cases[] = {
        {"E2E Right", {1919, 540}, "1"},
        {"E2E Left", {0, 540}, "1"},
        {"E2E Right", {1919, 600}, "3"},
    };
    // Each case starts from the centre, after the previous one has waited for its panel to hide.
    // The steps below multiply before dividing, so the fourth lands exactly on the edge: for x 0
    // the offset is -960 and the pointer passes 720, 480, 240 and 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dock) + ", button " + c.button);
        const QString dock = QString::fromLatin1(c.dock);
        ASSERT_TRUE(desktop.run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("960"), QStringLiteral("540"),
                QStringLiteral("mousedown"), QString::fromLatin1(c.button)}));
        // Moves along the way, as a drag makes them, each a warp.
        for (int step = 1; step <= 4; ++step)
            ASSERT_TRUE(desktop.pointTo(QPoint(960, 540) + (c.edge - QPoint(960, 540)) * step / 4));
        EXPECT_TRUE(waitUntil([&] { return isMapped(desktop, dock); }, hangLimitMs))
            << "the panel shows while the button is still held";
        ASSERT_TRUE(desktop.run(
            QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QString::fromLatin1(c.button)}));
        ASSERT_TRUE(desktop.pointTo({960, 540}));
        EXPECT_TRUE(waitUntil([&] { return !isMapped(desktop, dock); }, hangLimitMs))
            << "and hides after the pointer left";
    }
    EXPECT_EQ(harness.state(), QProcess::Running) << "the program is still running";
}

} // namespace

} // namespace lumarel
