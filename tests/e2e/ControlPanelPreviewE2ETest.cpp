#include "model/AppSettings.h"
#include "model/SettingsCoding.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>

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

// An X server of our own: Xvfb picks a free display number and writes it once it accepts connections.
class OwnDisplay
{
public:
    bool start()
    {
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const std::optional<QString> display
            = startOwnXServer(m_server, QStringLiteral("1920x1080"), hangLimitMs);
        if (!display)
            return false;
        m_display = *display;
        return true;
    }
    ~OwnDisplay() { stopOwnProcess(m_server); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    QByteArray xdotool(const QStringList& arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(hangLimitMs) || tool.exitStatus() != QProcess::NormalExit
            || tool.exitCode() != 0)
            return {};
        return tool.readAllStandardOutput();
    }

    // The size of the mapped window with exactly this name; an empty size when none is mapped.
    QSize mappedWindowSize(const QString& name) const
    {
        const QByteArray ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--name"), QStringLiteral("^%1$").arg(name)});
        const QByteArray id = ids.trimmed().split('\n').value(0);
        if (id.isEmpty())
            return {};
        const QString shell = QString::fromUtf8(
            xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromUtf8(id)}));
        const QRegularExpressionMatch width = QRegularExpression(QStringLiteral("WIDTH=(\\d+)")).match(shell);
        const QRegularExpressionMatch height
            = QRegularExpression(QStringLiteral("HEIGHT=(\\d+)")).match(shell);
        if (!width.hasMatch() || !height.hasMatch())
            return {};
        return {width.captured(1).toInt(), height.captured(1).toInt()};
    }

private:
    QString m_display;
    QProcess m_server;
};

TEST(ControlPanelPreviewOnDisplay, TheEditedMiniDocksPanelShowsWhileTheSheetIsOpenAndFollowsTheIconSize)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed; the end-to-end test needs its own X server";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool is needed to read the windows (scripts/setup.sh installs it)";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataFolder = writeSettings(home.path() + QStringLiteral("/Lumarel"));
    ASSERT_FALSE(dataFolder.isEmpty());
    OwnDisplay display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";
    // The pointer away from every edge, so no trigger strip is touched.
    display.xdotool({QStringLiteral("mousemove"), QStringLiteral("960"), QStringLiteral("540")});

    QProcess harness;
    QProcessEnvironment env = display.environment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    harness.setProcessEnvironment(env);
    harness.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    harness.start(QStringLiteral(CONTROL_PANEL_HARNESS), {dataFolder});
    ASSERT_TRUE(harness.waitForStarted(hangLimitMs));
    const auto cleanup = qScopeGuard([&] { stopOwnProcess(harness); });
    ASSERT_EQ(firstLineOf(harness, hangLimitMs), QByteArray("ready"));

    // Inactive, yet shown while its Control Panel is open.
    QSize before;
    ASSERT_TRUE(waitUntil(
        [&] {
            before = display.mappedWindowSize(QStringLiteral("E2E Edited"));
            return !before.isEmpty();
        },
        hangLimitMs))
        << "the edited Mini-Dock's panel is mapped while the sheet is open";

    harness.write("icon 30\n");
    QSize after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = display.mappedWindowSize(QStringLiteral("E2E Edited"));
            return !after.isEmpty() && after.width() < before.width() && after.height() < before.height();
        },
        hangLimitMs))
        << "the panel shrinks with the icon size: " << before.width() << "x" << before.height() << " then "
        << after.width() << "x" << after.height();

    harness.write("close\n");
    EXPECT_TRUE(waitUntil(
        [&] { return display.mappedWindowSize(QStringLiteral("E2E Edited")).isEmpty(); }, hangLimitMs))
        << "closing the sheet ends the preview, and the inactive Mini-Dock's panel goes";
    EXPECT_EQ(harness.state(), QProcess::Running);
}

} // namespace

} // namespace lumarel
