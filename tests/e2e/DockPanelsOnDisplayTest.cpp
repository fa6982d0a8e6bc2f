#include "model/AppSettings.h"
#include "model/SettingsCoding.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// Every wait here only bounds a hang.
constexpr int hangLimitMs = 120000;

// Two enabled Mini-Docks, left and right, with the program's default delays (0.2 s trigger, 0.4 s
// auto-hide), written as the settings file of a fresh data folder.
QString writeSettings(const QString& folder)
{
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

// An X server of our own on the first free display number.
class VirtualDisplay
{
public:
    // Xvfb picks a free display number itself and writes it to standard output once it accepts
    // connections, so parallel test programs never share a display.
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
    ~VirtualDisplay() { stopOwnProcess(m_server); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs xdotool with the arguments; its exit code (-1 when it could not run).
    int xdotool(const QStringList& arguments, QByteArray* output = nullptr) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(hangLimitMs))
            return -1;
        if (output)
            *output = tool.readAllStandardOutput();
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    bool isMapped(const QString& windowName) const
    {
        QByteArray out;
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                           QStringLiteral("^%1$").arg(windowName)},
                   &out)
            == 0
            && !out.trimmed().isEmpty();
    }

private:
    QString m_display;
    QProcess m_server;
};

TEST(DockPanelsOnDisplay, LeftPanelShowsAtTheEdgeAndHidesAfterThePointerLeaves)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed; the end-to-end test needs its own X server";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool is needed to move the pointer (scripts/setup.sh installs it)";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataFolder = writeSettings(home.path() + QStringLiteral("/Lumarel"));
    ASSERT_FALSE(dataFolder.isEmpty());

    VirtualDisplay display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";
    ASSERT_EQ(
        display.xdotool({QStringLiteral("mousemove"), QStringLiteral("960"), QStringLiteral("540")}), 0);

    QProcess harness;
    QProcessEnvironment env = display.environment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    harness.setProcessEnvironment(env);
    harness.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    harness.start(QStringLiteral(DOCK_PANELS_HARNESS), {dataFolder});
    ASSERT_TRUE(harness.waitForStarted(hangLimitMs));
    const auto cleanup = qScopeGuard([&] { stopOwnProcess(harness); });
    ASSERT_EQ(firstLineOf(harness, hangLimitMs), QByteArray("ready"));

    EXPECT_FALSE(display.isMapped(QStringLiteral("E2E Left"))) << "no panel shows at start-up";

    ASSERT_EQ(display.xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("540")}), 0);
    EXPECT_TRUE(waitUntil([&] { return display.isMapped(QStringLiteral("E2E Left")); }, hangLimitMs))
        << "the left panel is shown after the trigger delay";
    EXPECT_FALSE(display.isMapped(QStringLiteral("E2E Right")));

    ASSERT_EQ(
        display.xdotool({QStringLiteral("mousemove"), QStringLiteral("1000"), QStringLiteral("540")}), 0);
    EXPECT_TRUE(waitUntil([&] { return !display.isMapped(QStringLiteral("E2E Left")); }, hangLimitMs))
        << "the left panel is hidden after the pointer left and the auto-hide delay passed";
    EXPECT_EQ(harness.state(), QProcess::Running) << "the program is still running";
}

} // namespace

} // namespace lumarel
