#include "ProgramDesktop.h"
#include "model/AppSettings.h"
#include "model/SettingsCoding.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// Every wait here only bounds a hang.
constexpr int hangLimitMs = 120000;

// One inactive Mini-Dock on the left holding three items, as the settings file of a fresh data folder.
QString writeSettings(const QString& folder)
{
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    LumarelConfig dock;
    dock.id = QUuid::createUuid();
    dock.name = QStringLiteral("E2E Edited");
    dock.edge = ScreenEdge::left;
    dock.isEnabled = false;
    for (int i = 0; i < 3; ++i)
        dock.items.append(DockItem::makeURLItem(
            QStringLiteral("Example %1").arg(i), QStringLiteral("https://example.com/%1").arg(i)));
    settings.docks.append(dock);
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(*encodeAppSettings(settings, JsonStyle::Compact));
    return folder;
}

// The size of the mapped window with exactly this name; an empty size when none is mapped.
QSize mappedWindowSize(const e2e::ProgramDesktop& desktop, const QString& name)
{
    const QString window = desktop.windows(name).value(0);
    if (window.isEmpty())
        return {};
    return desktop.geometry(window).size();
}

TEST(ControlPanelPreviewOnDisplay, TheEditedMiniDocksPanelShowsWhileTheSheetIsOpenAndFollowsTheIconSize)
{
    for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";

    // No window manager: the panel is placed and sized as the program asks.
    e2e::ProgramDesktop desktop;
    ASSERT_TRUE(desktop.start({QStringLiteral("1920x1080"), false}))
        << "Xvfb or the session bus did not start";
    const QString dataFolder = writeSettings(desktop.dataHome() + QStringLiteral("/Lumarel"));
    ASSERT_FALSE(dataFolder.isEmpty());
    // The pointer away from every edge, so no trigger strip is touched.
    desktop.pointTo({960, 540});

    QProcess& harness = desktop.launch(
        QStringLiteral(CONTROL_PANEL_HARNESS), {dataFolder}, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(harness.waitForStarted(hangLimitMs));
    ASSERT_EQ(firstLineOf(harness, hangLimitMs), QByteArray("ready"));

    // Inactive, yet shown while its Control Panel is open.
    QSize before;
    ASSERT_TRUE(waitUntil(
        [&] {
            before = mappedWindowSize(desktop, QStringLiteral("E2E Edited"));
            return !before.isEmpty();
        },
        hangLimitMs))
        << "the edited Mini-Dock's panel is mapped while the sheet is open";

    harness.write("icon 30\n");
    QSize after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = mappedWindowSize(desktop, QStringLiteral("E2E Edited"));
            return !after.isEmpty() && after.width() < before.width() && after.height() < before.height();
        },
        hangLimitMs))
        << "the panel shrinks with the icon size: " << before.width() << "x" << before.height() << " then "
        << after.width() << "x" << after.height();

    harness.write("close\n");
    EXPECT_TRUE(waitUntil(
        [&] { return mappedWindowSize(desktop, QStringLiteral("E2E Edited")).isEmpty(); }, hangLimitMs))
        << "closing the sheet ends the preview, and the inactive Mini-Dock's panel goes";
    EXPECT_EQ(harness.state(), QProcess::Running);
}

} // namespace

} // namespace lumarel
