#include "ProgramDesktop.h"
#include "model/AppSettings.h"
#include "model/SettingsCoding.h"
#include "platform/ShownText.h"
#include "platform/linux/X11SystemDockPreferences.h"
#include "support/EventLoop.h"
#include "support/ModelBuilders.h"
#include "support/OwnDesktop.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <tuple>

namespace lumarel {

namespace {

// Bounds on waiting; none of them is a measurement.
constexpr int startLimitMs = 120000;
// tint2 waits some seconds for a window manager before it shows its panel.
constexpr int panelLimitMs = 120000;
// A start that reads and cuts settings of tens of megabytes takes many times longer on a busy machine.
constexpr int hugeSettingsLimitMs = 180000;

// A desktop of our own for the program: an X server, a session bus and a throw-away home, without a
// window manager.
class ShellDesktop : public e2e::ProgramDesktop
{
public:
    bool start(bool windowManager)
    {
        return ProgramDesktop::start({QStringLiteral("1920x1080"), windowManager});
    }

    QString settingsPath() const { return dataHome() + QStringLiteral("/Lumarel/settings.json"); }

    QProcess& launchLumarel(const QStringList& arguments = {})
    {
        return launch(QStringLiteral(LUMAREL_PROGRAM), arguments);
    }

    // Everything the process wrote so far.
    QString output(QProcess& process)
    {
        m_outputs[&process] += QString::fromLocal8Bit(process.readAll());
        return m_outputs.value(&process);
    }

    // The name on the bus that the running copy holds.
    bool nameHasOwner()
    {
        QProcess query;
        query.setProcessEnvironment(environment());
        query.start(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                QStringLiteral("string:com.orlendt.lumarel")});
        query.waitForFinished(startLimitMs);
        return query.readAllStandardOutput().contains("boolean true");
    }

    std::optional<QString> reservedEdge() const
    {
        QFile file(settingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
        if (!settings.contains(QStringLiteral("reservedSystemDockEdge")))
            return std::nullopt;
        return settings.value(QStringLiteral("reservedSystemDockEdge")).toString();
    }

    // The AppleScript command history as the program stored it in its user defaults.
    QString commandHistory() const
    {
        QFile file(home() + QStringLiteral("/.config/Lumarel/defaults.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QJsonObject defaults = QJsonDocument::fromJson(file.readAll()).object();
        return QString::fromUtf8(QByteArray::fromBase64(
            defaults.value(QStringLiteral("Lumarel.AppleScriptHistory")).toString().toLatin1()));
    }

    // The reasons of the automatic and protected backups written so far.
    QStringList backupReasons() const
    {
        QStringList reasons;
        QDirIterator it(dataHome() + QStringLiteral("/Lumarel/Backups/.Metadata"), {QStringLiteral("*.json")},
            QDir::Files);
        while (it.hasNext()) {
            QFile sidecar(it.next());
            if (sidecar.open(QIODevice::ReadOnly))
                reasons.append(QJsonDocument::fromJson(sidecar.readAll())
                                   .object()
                                   .value(QStringLiteral("reason"))
                                   .toString());
        }
        return reasons;
    }

    static void terminate(QProcess& process)
    {
        if (process.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    }

private:
    QHash<QProcess*, QString> m_outputs;
};

class AppShellE2ETest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "dbus-daemon", "dbus-send"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";
        if (m_windowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            GTEST_SKIP() << "openbox is not installed; the test needs a window manager";
        ASSERT_TRUE(m_desktop.start(m_windowManager)) << "Xvfb, the session bus or openbox did not start";
    }

    // A running copy that has taken its name and read its settings.
    QProcess& startRunningCopy(const QStringList& arguments = {}, int limitMs = startLimitMs)
    {
        QProcess& copy = m_desktop.launchLumarel(arguments);
        EXPECT_TRUE(waitUntil(
            [&] {
                return m_desktop.output(copy).contains(QStringLiteral(" started"))
                    || copy.state() == QProcess::NotRunning;
            },
            limitMs))
            << "the program did not start";
        EXPECT_EQ(copy.state(), QProcess::Running) << m_desktop.output(copy).toStdString();
        EXPECT_TRUE(m_desktop.nameHasOwner());
        return copy;
    }

    // Whether the desktop has a window manager (openbox); without, windows are placed as the program asks.
    bool m_windowManager = false;
    ShellDesktop m_desktop;
};

TEST_F(AppShellE2ETest, ReservedEdgeFollowsAPanelThatReservesAnEdge)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tint2")).isEmpty())
        GTEST_SKIP() << "tint2 is not installed; the test needs a panel that reserves an edge";
    QProcess& lumarel = startRunningCopy();
    ASSERT_TRUE(waitUntil([&] { return m_desktop.reservedEdge().has_value(); }, startLimitMs));
    ASSERT_EQ(m_desktop.reservedEdge(), QStringLiteral("bottom")); // no panel yet: the default stays
    // Window events tell the program of the panel; the 2-second look is only for desktops without them.
    EXPECT_TRUE(waitUntil(
        [&] {
            return m_desktop.output(lumarel).contains(
                QStringLiteral("follows the desktop's dock through window events"));
        },
        startLimitMs))
        << m_desktop.output(lumarel).toStdString();

    // A panel on the left edge that reserves 40 pixels.
    const QString config = m_desktop.home() + QStringLiteral("/tint2rc");
    QFile rc(config);
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write("panel_items = TS\npanel_position = center left vertical\npanel_size = 100% 40\n"
             "strut_policy = follow_size\npanel_layer = top\nwm_menu = 0\n");
    rc.close();
    QProcess& panel = m_desktop.launch(QStringLiteral("tint2"), {QStringLiteral("-c"), config});

    // Watch the panel appear as the program sees it, then the program follow.
    ScopedEnvironment environment;
    environment.set("DISPLAY", m_desktop.display());
    X11SystemDockPreferences dock;
    ASSERT_TRUE(
        waitUntil([&] { return dock.orientation().toString() == QLatin1String("left"); }, panelLimitMs))
        << "the panel did not reserve the left edge: " << m_desktop.output(panel).toStdString();
    EXPECT_TRUE(waitUntil([&] { return m_desktop.reservedEdge() == QStringLiteral("left"); }, startLimitMs))
        << m_desktop.output(lumarel).toStdString();
    // Saved with the change and backed up shortly after.
    EXPECT_TRUE(
        waitUntil([&] { return m_desktop.backupReasons().contains(QStringLiteral("Settings changed")); },
            startLimitMs));

    // The panel goes away: the last detected edge stays reserved.
    ShellDesktop::terminate(panel);
    EXPECT_TRUE(waitUntil([&] { return !dock.orientation().isValid(); }, startLimitMs));
    drainEvents(2500);
    EXPECT_EQ(m_desktop.reservedEdge(), QStringLiteral("left"));
    EXPECT_EQ(lumarel.state(), QProcess::Running);
}

TEST_F(AppShellE2ETest, PlainSecondStartReplacesTheRunningCopy)
{
    QProcess& first = startRunningCopy();
    QProcess& second = m_desktop.launchLumarel();

    ASSERT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }, startLimitMs))
        << "the first copy did not quit";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(m_desktop.output(first).contains(QStringLiteral("Lumarel quit")));
    EXPECT_TRUE(m_desktop.backupReasons().contains(QStringLiteral("Application quit")));

    EXPECT_TRUE(waitUntil(
        [&] { return m_desktop.output(second).contains(QStringLiteral("started")); }, startLimitMs));
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_TRUE(m_desktop.nameHasOwner());

    // SIGTERM takes the quit path too.
    ShellDesktop::terminate(second);
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, startLimitMs));
    EXPECT_TRUE(m_desktop.output(second).contains(QStringLiteral("Lumarel quit")));
}

// The very first start makes the factory settings before it installs the program's desktop entry; the
// program's own items name that entry from then on, and the next start, with nothing to change, leaves the
// file as it was.
TEST_F(AppShellE2ETest, ASecondStartWithNothingToChangeWritesNothing)
{
    const auto startAndQuit = [&] {
        QProcess& copy = startRunningCopy();
        ShellDesktop::terminate(copy);
        ASSERT_TRUE(waitUntil([&] { return copy.state() == QProcess::NotRunning; }, startLimitMs));
        EXPECT_TRUE(m_desktop.output(copy).contains(QStringLiteral("Lumarel quit")));
    };
    struct FileState
    {
        QByteArray content;
        ino_t inode = 0;
        timespec modified {};
    };
    const auto fileState = [&] {
        FileState state;
        QFile file(m_desktop.settingsPath());
        if (file.open(QIODevice::ReadOnly))
            state.content = file.readAll();
        struct stat info
        { };
        if (::stat(QFile::encodeName(m_desktop.settingsPath()).constData(), &info) == 0) {
            state.inode = info.st_ino;
            state.modified = info.st_mtim;
        }
        return state;
    };

    startAndQuit();
    const FileState first = fileState();
    ASSERT_FALSE(first.content.isEmpty());
    const QString entry = m_desktop.dataHome() + QStringLiteral("/applications/com.orlendt.lumarel.desktop");
    ASSERT_TRUE(QFileInfo::exists(entry));
    const Result<AppSettings> settings = decodeAppSettings(first.content);
    ASSERT_TRUE(settings.ok());
    QStringList ownTargets;
    for (const LumarelConfig& dock : settings->docks)
        for (const DockItem& item : dock.items)
            if (item.kind == DockItemKind::application && item.title == QStringLiteral("Lumarel"))
                ownTargets.append(item.target);
    ASSERT_FALSE(ownTargets.isEmpty());
    for (const QString& target : ownTargets)
        EXPECT_EQ(target, entry);

    startAndQuit();
    const FileState second = fileState();
    EXPECT_EQ(second.content, first.content);
    EXPECT_EQ(second.inode, first.inode) << "the file was replaced";
    EXPECT_EQ(second.modified.tv_sec, first.modified.tv_sec);
    EXPECT_EQ(second.modified.tv_nsec, first.modified.tv_nsec);
}

TEST_F(AppShellE2ETest, StartWithAURLForwardsItAndEnds)
{
    QProcess& running = startRunningCopy();
    QProcess& sender = m_desktop.launchLumarel({QStringLiteral("lumarel://show-mini-docks")});
    ASSERT_TRUE(waitUntil([&] { return sender.state() == QProcess::NotRunning; }, startLimitMs))
        << "the forwarding start did not end";
    EXPECT_EQ(sender.exitCode(), 0) << m_desktop.output(sender).toStdString();
    EXPECT_FALSE(m_desktop.output(sender).contains(QStringLiteral("started")));

    // The running copy carried it out and wrote it to its command history.
    EXPECT_TRUE(waitUntil(
        [&] { return m_desktop.commandHistory().contains(QStringLiteral("shortcut url: show mini docks")); },
        startLimitMs))
        << m_desktop.output(running).toStdString();
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_TRUE(m_desktop.nameHasOwner());
}

// Two Mini-Docks of known names, so that their panels can be found on the display: "E2E Left" enabled,
// "E2E Right" disabled.
// A second start logged "the running copy did not quit in time; starting anyway", and two copies wrote
// one settings file. The first copy here cannot answer at all (it is stopped).
TEST_F(AppShellE2ETest, ASecondStartThatTheRunningCopyDoesNotMakeWayForEnds)
{
    QProcess& first = startRunningCopy();
    const qint64 firstPid = first.processId();
    const QString marker
        = QFileInfo(m_desktop.settingsPath()).absolutePath() + QStringLiteral("/start-pending");
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(marker); }, startLimitMs));
    ASSERT_EQ(::kill(pid_t(firstPid), SIGSTOP), 0);

    QProcess& second = m_desktop.launchLumarel();
    const bool ended = waitUntil([&] { return second.state() == QProcess::NotRunning; }, startLimitMs);
    ::kill(pid_t(firstPid), SIGCONT);
    ASSERT_TRUE(ended) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString said = m_desktop.output(second);
    EXPECT_TRUE(said.contains(QStringLiteral("did not quit when asked"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral(" started"))) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the second start did not even count itself";
}

// `lumarel https://example.org/` logged "ignored the URL" and replaced the running copy.
TEST_F(AppShellE2ETest, AnArgumentThatIsNotOursIsRefusedAndTheRunningCopyStays)
{
    QProcess& running = startRunningCopy();
    QProcess& refused = m_desktop.launchLumarel({QStringLiteral("https://example.org/")});
    ASSERT_TRUE(waitUntil([&] { return refused.state() == QProcess::NotRunning; }, startLimitMs));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_TRUE(
        m_desktop.output(refused).contains(QStringLiteral("https://example.org/ is not a lumarel://")))
        << m_desktop.output(refused).toStdString();
    drainEvents(500);
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_FALSE(m_desktop.output(running).contains(QStringLiteral("Lumarel quit")));
    EXPECT_TRUE(m_desktop.nameHasOwner());
}

// Three starts killed a second after they were up made the next start set the user's settings aside. A
// start that crashes (twice) still leads to the settings being set aside.
TEST_F(AppShellE2ETest, KillsAfterTheStartKeepTheSettingsAndCrashesSetThemAside)
{
    ASSERT_TRUE(e2e::writeSettings(m_desktop.dataHome(), QStringLiteral("Kept"),
        makeItem(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://example.org"))));
    const QDir data(QFileInfo(m_desktop.settingsPath()).absolutePath());
    const auto setAside
        = [&] { return data.entryList({QStringLiteral("settings.failed-start-*.json")}, QDir::Files); };
    const auto startAndEnd = [&](int signal) {
        QProcess& copy = startRunningCopy();
        ASSERT_EQ(copy.state(), QProcess::Running);
        ::kill(pid_t(copy.processId()), signal);
        ASSERT_TRUE(waitUntil([&] { return copy.state() == QProcess::NotRunning; }, startLimitMs));
        EXPECT_EQ(copy.exitStatus(), QProcess::CrashExit);
    };
    for (int i = 0; i < 3; ++i)
        startAndEnd(SIGKILL);
    QProcess& after = startRunningCopy();
    EXPECT_TRUE(setAside().isEmpty()) << m_desktop.output(after).toStdString();
    EXPECT_TRUE(m_desktop.output(after).contains(QStringLiteral("Lumarel"))) << "it runs";
    ShellDesktop::terminate(after);
    ASSERT_TRUE(waitUntil([&] { return after.state() == QProcess::NotRunning; }, startLimitMs));
    ASSERT_TRUE(QFile::exists(m_desktop.settingsPath()));

    // A crash signal, as a fault in the program raises it.
    for (int i = 0; i < 2; ++i)
        startAndEnd(SIGSEGV);
    QProcess& recovered = startRunningCopy();
    EXPECT_EQ(setAside().size(), 1) << m_desktop.output(recovered).toStdString();
}

// Two starts killed while they started (one 1.5 s after a change, one just after it was up) set a healthy
// settings file aside, and a user without a backup got the factory Mini-Docks.
TEST_F(AppShellE2ETest, KillsAtAnyMomentOfTheStartNeverSetTheSettingsAside)
{
    ASSERT_TRUE(e2e::writeSettings(m_desktop.dataHome(), QStringLiteral("Unbacked-Work"),
        makeItem(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://example.org"))));
    const QDir data(QFileInfo(m_desktop.settingsPath()).absolutePath());
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int i = 0; i < 5; ++i) {
        // From right after the launch to just after the start marker: the moment is not ours to choose.
        const bool afterMarker = i % 2 == 1;
        const int delayMs = int(random.bounded(afterMarker ? 60 : 1500));
        QProcess& copy = m_desktop.launchLumarel();
        QElapsedTimer since;
        since.start();
        if (afterMarker)
            ASSERT_TRUE(waitUntil(
                [&] {
                    return m_desktop.output(copy).contains(QStringLiteral(" started"))
                        || copy.state() == QProcess::NotRunning;
                },
                startLimitMs));
        since.restart();
        waitUntil(
            [&] { return since.elapsed() >= delayMs || copy.state() == QProcess::NotRunning; }, startLimitMs);
        if (copy.state() == QProcess::Running)
            ::kill(pid_t(copy.processId()), SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return copy.state() == QProcess::NotRunning; }, startLimitMs))
            << "seed " << seed;
    }
    QProcess& after = startRunningCopy();
    EXPECT_TRUE(data.entryList({QStringLiteral("settings.failed-start-*.json")}, QDir::Files).isEmpty())
        << "seed " << seed << "\n"
        << m_desktop.output(after).toStdString();
    QFile settings(m_desktop.settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << "seed " << seed;
    const Result<AppSettings> read = decodeAppSettings(settings.readAll());
    ASSERT_TRUE(read.ok()) << "seed " << seed;
    EXPECT_EQ(read->docks.value(0).name, QStringLiteral("Unbacked-Work")) << "seed " << seed;
}

class URLCommandsE2ETest : public AppShellE2ETest
{
protected:
    void SetUp() override
    {
        AppShellE2ETest::SetUp();
        if (IsSkipped())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed; the test looks for panels with it";
        AppSettings settings;
        settings.didInstallAccessibilityStarterDock = true;
        settings.didInstallDefaultShiftItemsDock = true;
        for (const auto& [name, edge, enabled] :
            {std::tuple {QStringLiteral("E2E Left"), ScreenEdge::left, true},
                std::tuple {QStringLiteral("E2E Right"), ScreenEdge::right, false}}) {
            LumarelConfig dock;
            dock.id = QUuid::createUuid();
            dock.name = name;
            dock.edge = edge;
            dock.isEnabled = enabled;
            DockItem item;
            item.id = QUuid::createUuid();
            item.title = QStringLiteral("Example");
            item.kind = DockItemKind::url;
            item.target = QStringLiteral("https://example.org/");
            dock.items = {item};
            settings.docks.append(dock);
        }
        m_left = uuidText(settings.docks.at(0).id);
        m_right = uuidText(settings.docks.at(1).id);
        QDir().mkpath(QFileInfo(m_desktop.settingsPath()).absolutePath());
        QFile file(m_desktop.settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*encodeAppSettings(settings, JsonStyle::Compact));
    }

    bool isMapped(const QString& windowName)
    {
        QProcess search;
        search.setProcessEnvironment(m_desktop.environment());
        search.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^%1$").arg(windowName)});
        search.waitForFinished(startLimitMs);
        return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
    }

    // `lumarel URL` as a second start: it hands the URL over and ends.
    void open(const QString& url)
    {
        QProcess& sender = m_desktop.launchLumarel({url});
        ASSERT_TRUE(waitUntil([&] { return sender.state() == QProcess::NotRunning; }, startLimitMs));
        EXPECT_EQ(sender.exitCode(), 0) << m_desktop.output(sender).toStdString();
    }

    // A method of the actions interface, called with dbus-send; its exit code and what it printed.
    std::pair<int, QString> call(const QString& method, const QStringList& arguments = {})
    {
        QProcess send;
        send.setProcessEnvironment(m_desktop.environment());
        send.setProcessChannelMode(QProcess::MergedChannels);
        send.start(QStringLiteral("dbus-send"),
            QStringList {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=com.orlendt.lumarel"), QStringLiteral("/com/orlendt/lumarel/Instance"),
                QStringLiteral("com.orlendt.lumarel.Shortcuts.") + method}
                + arguments);
        send.waitForFinished(startLimitMs);
        return {send.exitCode(), QString::fromLocal8Bit(send.readAll())};
    }

    bool becomes(const QString& windowName, bool mapped)
    {
        return waitUntil([&] { return isMapped(windowName) == mapped; }, startLimitMs);
    }

    const QString left = QStringLiteral("E2E Left");
    const QString right = QStringLiteral("E2E Right");
    QString m_left;
    QString m_right;
};

TEST_F(URLCommandsE2ETest, ABusActionStartsTheProgramWhenItIsNotRunning)
{
    // A first run installs the program's files for the desktop, the bus service among them.
    QProcess& first = startRunningCopy();
    ShellDesktop::terminate(first);
    ASSERT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }, startLimitMs));
    ASSERT_FALSE(m_desktop.nameHasOwner());

    const auto [status, reply] = call(QStringLiteral("ShowMiniDocks"));
    EXPECT_EQ(status, 0) << reply.toStdString();
    EXPECT_TRUE(m_desktop.nameHasOwner());
    EXPECT_TRUE(becomes(left, true)) << "the started copy carries out the action";

    // The program checks who calls, so the caller waits for the answer.
    QProcess quit;
    quit.setProcessEnvironment(m_desktop.environment());
    quit.start(QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
            QStringLiteral("--dest=com.orlendt.lumarel"), QStringLiteral("/com/orlendt/lumarel/Instance"),
            QStringLiteral("com.orlendt.lumarel.Instance.Quit")});
    quit.waitForFinished(startLimitMs);
    EXPECT_TRUE(waitUntil([&] { return !m_desktop.nameHasOwner(); }, startLimitMs))
        << quit.readAllStandardError().constData();
}

TEST_F(URLCommandsE2ETest, ShowSettingsURLMapsTheSettingsWindowAtItsSize)
{
    QProcess& running = startRunningCopy();
    ASSERT_EQ(running.state(), QProcess::Running);
    open(QStringLiteral("lumarel://show-settings"));
    QString geometry;
    const bool shown = waitUntil(
        [&] {
            QProcess query;
            query.setProcessEnvironment(m_desktop.environment());
            query.start(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^Lumarel Settings"), QStringLiteral("getwindowgeometry")});
            query.waitForFinished(startLimitMs);
            geometry = QString::fromLocal8Bit(query.readAllStandardOutput());
            return query.exitCode() == 0 && geometry.contains(QStringLiteral("Geometry"));
        },
        startLimitMs);
    ASSERT_TRUE(shown) << m_desktop.output(running).toStdString();
    EXPECT_TRUE(geometry.contains(QStringLiteral("Geometry: 1041x657"))) << geometry.toStdString();
}

TEST_F(URLCommandsE2ETest, URLsAndBusActionsShowAndHideRealPanels)
{
    QProcess& running = startRunningCopy();
    ASSERT_EQ(running.state(), QProcess::Running);
    EXPECT_FALSE(isMapped(left));

    open(QStringLiteral("lumarel://toggle-mini-dock?id=") + m_left.toLower());
    EXPECT_TRUE(becomes(left, true)) << "toggle shows the hidden panel pinned open";
    drainEvents(1000);
    EXPECT_TRUE(isMapped(left)) << "a pinned panel stays open";
    open(QStringLiteral("lumarel://toggle-mini-dock?id=") + m_left);
    EXPECT_TRUE(becomes(left, false)) << "toggle hides the visible panel";

    // A disabled Mini-Dock is enabled, saved and shown at once.
    open(QStringLiteral("lumarel://show-mini-dock?id=%1&enable=true").arg(m_right));
    EXPECT_TRUE(becomes(right, true)) << m_desktop.output(running).toStdString();
    QFile file(m_desktop.settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<AppSettings> saved = decodeAppSettings(file.readAll()).toOptional();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->docks.at(1).isEnabled);

    EXPECT_EQ(call(QStringLiteral("ShowMiniDocks")).first, 0);
    EXPECT_TRUE(becomes(left, true));
    const auto [visibleStatus, visible] = call(QStringLiteral("VisibleMiniDocks"),
        {QStringLiteral("array:string:all-visible-mini-docks,") + m_left});
    EXPECT_EQ(visibleStatus, 0) << visible.toStdString();
    EXPECT_TRUE(visible.contains(QStringLiteral("All Visible Mini-Docks")) && visible.contains(left)
        && !visible.contains(right))
        << visible.toStdString();
    const auto [suggestedStatus, suggested] = call(QStringLiteral("SuggestedMiniDocks"));
    EXPECT_TRUE(suggested.contains(m_left) && suggested.contains(m_right)) << suggested.toStdString();

    EXPECT_EQ(
        call(QStringLiteral("HideMiniDock"), {QStringLiteral("string:all-visible-mini-docks")}).first, 0);
    EXPECT_TRUE(becomes(left, false));
    EXPECT_TRUE(becomes(right, false));
    EXPECT_EQ(call(QStringLiteral("ToggleMiniDock"), {QStringLiteral("string:") + m_right}).first, 0);
    EXPECT_TRUE(becomes(right, true));
    EXPECT_EQ(call(QStringLiteral("HideMiniDocks")).first, 0);
    EXPECT_TRUE(becomes(right, false));

    // Wrong argument types and counts are refused by the bus layer; the program runs on.
    for (const QStringList& arguments : {QStringList {QStringLiteral("int32:5")}, QStringList {},
             QStringList {QStringLiteral("string:a"), QStringLiteral("string:b")}}) {
        const auto [status, reply] = call(QStringLiteral("ToggleMiniDock"), arguments);
        EXPECT_NE(status, 0) << reply.toStdString();
        EXPECT_TRUE(reply.contains(QStringLiteral("Error"))) << reply.toStdString();
    }
    EXPECT_NE(call(QStringLiteral("MiniDocks"), {QStringLiteral("string:") + m_left}).first, 0);
    EXPECT_EQ(call(QStringLiteral("ShowSettings")).first, 0);
    EXPECT_TRUE(becomes(QStringLiteral("Lumarel Settings.*"), true));
    EXPECT_EQ(running.state(), QProcess::Running) << m_desktop.output(running).toStdString();

    // The history is written behind.
    const auto recorded = [&] {
        const QString history = m_desktop.commandHistory();
        return history.contains(QStringLiteral("shortcut url: toggle mini dock ") + m_left)
            && history.contains(QStringLiteral("shortcut url: show settings"));
    };
    EXPECT_TRUE(waitUntil(recorded, startLimitMs)) << m_desktop.commandHistory().toStdString();
}

// A Mini-Dock name of 20 MB went into the panel's window title, more than the X server takes in one
// request: the connection broke and the program ended at every start.
TEST_F(URLCommandsE2ETest, AMiniDockNameOfMegabytesIsShownCutAndTheProgramRuns)
{
    QFile file(m_desktop.settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    AppSettings settings = decodeAppSettings(file.readAll()).value();
    file.close();
    settings.docks[0].name = QString(20 * 1024 * 1024, QLatin1Char('N'));
    settings.docks[0].items[0].title = QString(20 * 1024 * 1024, QLatin1Char('T'));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(*encodeAppSettings(settings, JsonStyle::Compact));
    file.close();

    QProcess& running = startRunningCopy({}, hugeSettingsLimitMs);
    ASSERT_EQ(running.state(), QProcess::Running);
    // The start got through: its marker is gone once its panels are up and the X server has answered
    // its requests.
    const QString marker
        = QFileInfo(m_desktop.settingsPath()).absolutePath() + QStringLiteral("/start-pending");
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(marker); }, hugeSettingsLimitMs));
    EXPECT_EQ(running.state(), QProcess::Running) << m_desktop.output(running).toStdString();

    // The panel's window carries the name cut short.
    QProcess search;
    search.setProcessEnvironment(m_desktop.environment());
    search.start(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^NNNNNNNNNN"),
            QStringLiteral("getwindowname"), QStringLiteral("%@")});
    search.waitForFinished(startLimitMs);
    const QStringList names
        = QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty()) << m_desktop.output(running).toStdString();
    for (const QString& name : names)
        EXPECT_EQ(name, shownText(settings.docks[0].name));
}

class ActivationE2ETest : public URLCommandsE2ETest
{
protected:
    ActivationE2ETest() { m_windowManager = true; }

    // The id of the one shown window whose name starts with `name`, once there is one.
    QString windowID(const QString& name)
    {
        QString id;
        waitUntil(
            [&] {
                const QStringList ids
                    = QString::fromLatin1(m_desktop
                                              .run(QStringLiteral("xdotool"),
                                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                      QStringLiteral("--name"), QStringLiteral("^") + name})
                                              .value_or(QByteArray()))
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                id = ids.size() == 1 ? ids.first() : QString();
                return !id.isEmpty();
            },
            startLimitMs);
        return id;
    }

    // Whether the window manager stacks window `upper` over window `lower` (decimal ids).
    bool isAbove(const QString& upper, const QString& lower) const
    {
        // xprop prints "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x…, 0x…", bottom to top.
        const QString value = QString::fromLatin1(
            m_desktop
                .run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})
                .value_or(QByteArray()));
        QStringList stacking;
        static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
        for (QRegularExpressionMatchIterator it = id.globalMatch(value); it.hasNext();)
            stacking.append(QString::number(it.next().captured(0).toULongLong(nullptr, 16)));
        const qsizetype up = stacking.indexOf(upper);
        const qsizetype down = stacking.indexOf(lower);
        return up >= 0 && down >= 0 && up > down;
    }
};

// A command that brings the program to the front raises its open windows over other programs' windows.
TEST_F(ActivationE2ETest, AURLCommandBringsTheOpenSettingsWindowOverAnotherProgram)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        GTEST_SKIP() << "xmessage or xprop is not installed (x11-utils)";
    QProcess& running = startRunningCopy();
    ASSERT_EQ(running.state(), QProcess::Running);
    open(QStringLiteral("lumarel://show-settings"));
    const QString settings = windowID(QStringLiteral("Lumarel Settings"));
    ASSERT_FALSE(settings.isEmpty()) << m_desktop.output(running).toStdString();

    QProcess& other = m_desktop.launch(QStringLiteral("xmessage"),
        {QStringLiteral("-title"), QStringLiteral("Another Program"), QStringLiteral("Hello")});
    const QString otherWindow = windowID(QStringLiteral("Another Program"));
    ASSERT_FALSE(otherWindow.isEmpty()) << m_desktop.output(other).toStdString();
    ASSERT_TRUE(waitUntil([&] { return isAbove(otherWindow, settings); }, startLimitMs));

    open(QStringLiteral("lumarel://show-mini-docks"));
    EXPECT_TRUE(waitUntil([&] { return isAbove(settings, otherWindow); }, startLimitMs))
        << m_desktop.output(running).toStdString();
    ShellDesktop::terminate(other);
}

// The settings window used only through the accessibility bus, as a screen reader user uses it: a
// driver finds each control by its accessible name and invokes the action it offers.
class SettingsAccessibilityE2ETest : public AppShellE2ETest
{
protected:
    void SetUp() override
    {
        AppShellE2ETest::SetUp();
        if (IsSkipped())
            return;
        QProcess probe;
        probe.start(
            QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
        if (!probe.waitForFinished(startLimitMs) || probe.exitCode() != 0)
            GTEST_SKIP() << "python3-pyatspi is not installed; the test drives the window with it";
        m_desktop.setEnvironmentValue(
            QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }

    // The accessibility bus runs before the program starts, as on a desktop with a screen reader.
    void startAccessibilityBus()
    {
        QProcess& bus = m_desktop.launch(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus.GetAddress")});
        ASSERT_TRUE(waitUntil([&] { return bus.state() == QProcess::NotRunning; }, startLimitMs));
        ASSERT_EQ(bus.exitCode(), 0) << m_desktop.output(bus).toStdString();
    }

    // Two inactive right Mini-Docks, "Home" and "Work" (holding `workItems`), and no starter Mini-Docks.
    void writeHomeAndWork(const QList<DockItem>& workItems)
    {
        AppSettings settings;
        settings.didInstallAccessibilityStarterDock = true;
        settings.didInstallDefaultShiftItemsDock = true;
        for (const QString& name : {QStringLiteral("Home"), QStringLiteral("Work")}) {
            LumarelConfig dock;
            dock.id = QUuid::createUuid();
            dock.name = name;
            dock.edge = ScreenEdge::right;
            dock.isEnabled = false;
            if (name == QLatin1String("Work"))
                dock.items = workItems;
            settings.docks.append(dock);
        }
        QDir().mkpath(QFileInfo(m_desktop.settingsPath()).absolutePath());
        QFile file(m_desktop.settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*encodeAppSettings(settings, JsonStyle::Compact));
    }

    QJsonObject storedSettings() const
    {
        QFile file(m_desktop.settingsPath());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

    // A scripting call as a script the user runs sends it; its printed result, nothing when it failed.
    std::optional<QByteArray> tell(const QString& command) const
    {
        return m_desktop.run(QStringLiteral(LUMAREL_OSASCRIPT),
            {QStringLiteral("-e"),
                QStringLiteral("with timeout of 60 seconds\ntell application \"Lumarel\" to %1\nend timeout")
                    .arg(command)});
    }

    // Runs the accessibility driver `script` of the test data to its end; whether it succeeded.
    bool drive(const QString& script, const QStringList& arguments)
    {
        QProcess& driver = m_desktop.launch(QStringLiteral("/usr/bin/python3"),
            QStringList {QStringLiteral(LUMAREL_TEST_DATA "/") + script} + arguments);
        const bool ended = waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 120000);
        EXPECT_TRUE(ended && driver.exitCode() == 0) << m_desktop.output(driver).toStdString();
        return ended && driver.exitCode() == 0;
    }

    // The program's window (named after the program) that was not among `before`, once it shows.
    QString newProgramWindow(const QStringList& before) const
    {
        QString window;
        waitUntil(
            [&] {
                for (const QString& shown : m_desktop.windows(QStringLiteral("Lumarel")))
                    if (!before.contains(shown))
                        window = shown;
                return !window.isEmpty();
            },
            startLimitMs);
        return window;
    }

    QStringList storedTargets(const QString& dockName) const
    {
        QStringList targets;
        for (const QJsonValue& dock : storedSettings().value(QStringLiteral("docks")).toArray()) {
            if (dock.toObject().value(QStringLiteral("name")).toString() != dockName)
                continue;
            for (const QJsonValue& item : dock.toObject().value(QStringLiteral("items")).toArray())
                targets.append(item.toObject().value(QStringLiteral("target")).toString());
        }
        return targets;
    }
};

TEST_F(SettingsAccessibilityE2ETest, EveryStepWorksThroughTheAccessibilityBus)
{
    DockItem mail;
    mail.id = QUuid::createUuid();
    mail.title = QStringLiteral("Mail");
    mail.kind = DockItemKind::url;
    mail.target = QStringLiteral("https://mail.example.org/");
    ASSERT_NO_FATAL_FAILURE(writeHomeAndWork({mail}));

    ASSERT_NO_FATAL_FAILURE(startAccessibilityBus());
    QProcess& running = startRunningCopy({QStringLiteral("lumarel://show-settings")});
    ASSERT_EQ(running.state(), QProcess::Running);
    const QString link = QStringLiteral("https://example.org/docs");
    QProcess& driver = m_desktop.launch(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(LUMAREL_TEST_DATA "/settings_window_atspi.py"), link});
    ASSERT_TRUE(waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 180000))
        << m_desktop.output(driver).toStdString();
    ASSERT_EQ(driver.exitCode(), 0) << m_desktop.output(driver).toStdString() << "\n---\n"
                                    << m_desktop.output(running).toStdString();

    // What the steps stored: the sort preference, the override and the new link after the old one.
    EXPECT_TRUE(waitUntil(
        [&] {
            QFile defaults(m_desktop.home() + QStringLiteral("/.config/Lumarel/defaults.json"));
            return defaults.open(QIODevice::ReadOnly)
                && QJsonDocument::fromJson(defaults.readAll())
                       .object()
                       .value(QStringLiteral("Lumarel.Settings.SortDocksAlphabetically"))
                       .toBool();
        },
        startLimitMs));
    EXPECT_TRUE(waitUntil(
        [&] {
            return storedSettings()
                .value(QStringLiteral("accessibilityOverride"))
                .toObject()
                .value(QStringLiteral("isEnabled"))
                .toBool();
        },
        startLimitMs));
    EXPECT_TRUE(waitUntil(
        [&] {
            return storedTargets(QStringLiteral("Work"))
                == QStringList {QStringLiteral("https://mail.example.org/"), link};
        },
        startLimitMs))
        << storedTargets(QStringLiteral("Work")).join(u' ').toStdString();
    EXPECT_EQ(running.state(), QProcess::Running) << m_desktop.output(running).toStdString();
}

// While the question whether to delete a Mini-Dock is open, scripting calls are answered: it used to run
// an event loop of its own, and every call waited behind it until it timed out. The answer still decides.
TEST_F(SettingsAccessibilityE2ETest, ScriptingCallsAreAnsweredWhileADeleteConfirmationIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(writeHomeAndWork({}));
    const auto storedNames = [&] {
        QStringList names;
        for (const QJsonValue& dock : storedSettings().value(QStringLiteral("docks")).toArray())
            names.append(dock.toObject().value(QStringLiteral("name")).toString());
        return names;
    };

    ASSERT_NO_FATAL_FAILURE(startAccessibilityBus());
    QProcess& running = startRunningCopy({QStringLiteral("lumarel://show-settings")});
    ASSERT_EQ(running.state(), QProcess::Running);
    // A click through the X server where the accessibility bus says the button shows, as a pointer user
    // clicks it: the program takes it in its own time.
    const auto clickButton = [&](const QString& name) {
        QProcess& driver = m_desktop.launch(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(LUMAREL_TEST_DATA "/button_centre_atspi.py"), name});
        if (!waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 120000)
            || driver.exitCode() != 0) {
            ADD_FAILURE() << name.toStdString() << " not found: " << m_desktop.output(driver).toStdString();
            return false;
        }
        const QStringList centre = m_desktop.output(driver).trimmed().split(u' ');
        if (centre.size() != 2)
            return false;
        m_desktop.click(QPoint(centre[0].toInt(), centre[1].toInt()));
        return true;
    };
    const QStringList before = m_desktop.windows(QStringLiteral("Lumarel"));
    ASSERT_TRUE(clickButton(QStringLiteral("Delete Selected"))) << m_desktop.output(running).toStdString();
    // The question is the program's new window under the program's name.
    const QString question = newProgramWindow(before);
    ASSERT_FALSE(question.isEmpty()) << "the delete confirmation shows; "
                                     << m_desktop.output(running).toStdString();

    const std::optional<QByteArray> ping = tell(QStringLiteral("ping"));
    ASSERT_TRUE(ping.has_value()) << "the call failed while the question was open; "
                                  << m_desktop.output(running).toStdString();
    EXPECT_EQ(ping->trimmed(), QByteArray("Lumarel is responding."));
    const std::optional<QByteArray> names = tell(QStringLiteral("get name of every mini dock"));
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->trimmed(), QByteArray("Home, Work")) << "nothing is deleted before the answer";
    EXPECT_TRUE(m_desktop.windows(QStringLiteral("Lumarel")).contains(question))
        << "the question is still open";

    // "Delete" answers: the selected (first) Mini-Dock goes.
    ASSERT_TRUE(clickButton(QStringLiteral("Delete")));
    EXPECT_TRUE(
        waitUntil([&] { return storedNames() == QStringList {QStringLiteral("Work")}; }, startLimitMs))
        << storedNames().join(u' ').toStdString();
    EXPECT_EQ(running.state(), QProcess::Running) << m_desktop.output(running).toStdString();
}

// While the shell item's arguments prompt is open, scripting calls are answered: it used to run an event
// loop of its own. The script runs once the prompt is answered, with what was typed then.
TEST_F(SettingsAccessibilityE2ETest, ScriptingCallsAreAnsweredWhileTheShellArgumentsPromptIsOpen)
{
    const QString made = m_desktop.home() + QStringLiteral("/made");
    ASSERT_TRUE(QDir().mkpath(made));
    DockItem shell;
    shell.id = QUuid::createUuid();
    shell.title = QStringLiteral("Make");
    shell.kind = DockItemKind::shellScript;
    shell.scriptSource = QStringLiteral("touch -- \"$@\"");
    shell.shellScriptInputMode = ShellScriptInputMode::prompt;
    shell.shellScriptWorkingDirectory = made;
    ASSERT_NO_FATAL_FAILURE(writeHomeAndWork({shell}));

    ASSERT_NO_FATAL_FAILURE(startAccessibilityBus());
    QProcess& running = startRunningCopy();
    ASSERT_EQ(running.state(), QProcess::Running);
    const QStringList before = m_desktop.windows(QStringLiteral("Lumarel"));
    const std::optional<QByteArray> ran
        = tell(QStringLiteral("tell mini dock \"Work\" to run dock item \"Make\""));
    ASSERT_TRUE(ran.has_value()) << m_desktop.output(running).toStdString();
    const QString prompt = newProgramWindow(before);
    ASSERT_FALSE(prompt.isEmpty()) << "the arguments prompt shows; "
                                   << m_desktop.output(running).toStdString();

    const std::optional<QByteArray> ping = tell(QStringLiteral("ping"));
    ASSERT_TRUE(ping.has_value()) << "the call failed while the prompt was open; "
                                  << m_desktop.output(running).toStdString();
    EXPECT_EQ(ping->trimmed(), QByteArray("Lumarel is responding."));
    const std::optional<QByteArray> names = tell(QStringLiteral("get name of every mini dock"));
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->trimmed(), QByteArray("Home, Work"));
    EXPECT_TRUE(m_desktop.windows(QStringLiteral("Lumarel")).contains(prompt)) << "the prompt is still open";
    EXPECT_TRUE(QDir(made).isEmpty()) << "nothing runs before the answer";

    ASSERT_TRUE(drive(QStringLiteral("prompt_answer_atspi.py"),
        {QStringLiteral("Shell Script Arguments"), QStringLiteral("alpha beta"), QStringLiteral("Run")}));
    EXPECT_TRUE(waitUntil(
        [&] {
            return QDir(made).entryList(QDir::Files, QDir::Name)
                == QStringList {QStringLiteral("alpha"), QStringLiteral("beta")};
        },
        startLimitMs))
        << QDir(made).entryList(QDir::Files).join(u' ').toStdString() << "; "
        << m_desktop.output(running).toStdString();
    EXPECT_EQ(running.state(), QProcess::Running) << m_desktop.output(running).toStdString();
}

// While an open panel of the Mini-Dock editor is open, scripting calls are answered: it used to run an
// event loop of its own. The file chosen is added once the panel is answered, and a save panel answered
// after its item is gone writes nothing.
TEST_F(SettingsAccessibilityE2ETest, ScriptingCallsAreAnsweredWhileAnOpenPanelIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(writeHomeAndWork({}));
    const QString notes = m_desktop.home() + QStringLiteral("/Notes.txt");
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes\n");
    file.close();

    ASSERT_NO_FATAL_FAILURE(startAccessibilityBus());
    QProcess& running = startRunningCopy({QStringLiteral("lumarel://show-settings")});
    ASSERT_EQ(running.state(), QProcess::Running);
    // "Add File…", the second entry of "Add Finder Items".
    ASSERT_TRUE(drive(QStringLiteral("open_panel_atspi.py"),
        {QStringLiteral("Work"), QStringLiteral("Add Finder Items"), QStringLiteral("2"),
            QStringLiteral("Open")}))
        << m_desktop.output(running).toStdString();

    const std::optional<QByteArray> ping = tell(QStringLiteral("ping"));
    ASSERT_TRUE(ping.has_value()) << "the call failed while the panel was open; "
                                  << m_desktop.output(running).toStdString();
    EXPECT_EQ(ping->trimmed(), QByteArray("Lumarel is responding."));
    const std::optional<QByteArray> names = tell(QStringLiteral("get name of every mini dock"));
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->trimmed(), QByteArray("Home, Work"));
    EXPECT_TRUE(storedTargets(QStringLiteral("Work")).isEmpty()) << "nothing is added before the answer";

    ASSERT_TRUE(drive(
        QStringLiteral("panel_answer_atspi.py"), {QStringLiteral("Open"), notes, QStringLiteral("Open")}));
    EXPECT_TRUE(
        waitUntil([&] { return storedTargets(QStringLiteral("Work")) == QStringList {notes}; }, startLimitMs))
        << storedTargets(QStringLiteral("Work")).join(u' ').toStdString();

    // "Create Folder with This Item…" on the new item, which a script removes while the panel is open.
    ASSERT_TRUE(drive(QStringLiteral("open_panel_atspi.py"),
        {QStringLiteral("Work"), QStringLiteral("Item Actions"), QStringLiteral("4"),
            QStringLiteral("Create Folder with Item")}));
    const std::optional<QByteArray> removed
        = tell(QStringLiteral("delete dock item \"Notes.txt\" of mini dock \"Work\""));
    ASSERT_TRUE(removed.has_value()) << m_desktop.output(running).toStdString();
    ASSERT_TRUE(waitUntil([&] { return storedTargets(QStringLiteral("Work")).isEmpty(); }, startLimitMs));
    const QString folder = m_desktop.home() + QStringLiteral("/Notes Folder");
    ASSERT_TRUE(drive(QStringLiteral("panel_answer_atspi.py"),
        {QStringLiteral("Create Folder with Item"), folder, QStringLiteral("Create")}));
    EXPECT_TRUE(tell(QStringLiteral("ping")).has_value());
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the answer for a removed item writes nothing";
    EXPECT_TRUE(storedTargets(QStringLiteral("Work")).isEmpty());
    EXPECT_EQ(running.state(), QProcess::Running) << m_desktop.output(running).toStdString();
}

// The same, on a desktop with a window manager, which stacks the windows as a user sees them.
class QuestionsE2ETest : public SettingsAccessibilityE2ETest
{
protected:
    QuestionsE2ETest() { m_windowManager = true; }

    // Where the accessibility bus says the push button shows (its centre), once it shows.
    std::optional<QPoint> buttonCentre(const QString& name)
    {
        QProcess& driver = m_desktop.launch(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(LUMAREL_TEST_DATA "/button_centre_atspi.py"), name});
        if (!waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 120000)
            || driver.exitCode() != 0)
            return std::nullopt;
        const QStringList centre = m_desktop.output(driver).trimmed().split(u' ');
        if (centre.size() != 2)
            return std::nullopt;
        return QPoint(centre[0].toInt(), centre[1].toInt());
    }

    // The window the window manager keeps `window` in front of (decimal id), if any.
    QString transientParent(const QString& window) const
    {
        // xprop prints "WM_TRANSIENT_FOR(WINDOW): window id # 0x…".
        const QString value
            = QString::fromLatin1(m_desktop
                                      .run(QStringLiteral("xprop"),
                                          {QStringLiteral("-id"), window, QStringLiteral("WM_TRANSIENT_FOR")})
                                      .value_or(QByteArray()));
        static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
        const QRegularExpressionMatch match = id.match(value);
        return match.hasMatch() ? QString::number(match.captured(0).toULongLong(nullptr, 16)) : QString();
    }

    QStringList storedNames() const
    {
        QStringList names;
        for (const QJsonValue& dock : storedSettings().value(QStringLiteral("docks")).toArray())
            names.append(dock.toObject().value(QStringLiteral("name")).toString());
        return names;
    }
};

// Each question of the settings window holds the window until it is answered: a click on the window's
// own buttons (the one that asked among them) changes nothing and leaves the question in front, without
// a second question; scripting is still answered meanwhile. The delete acts on the Mini-Dock selected
// when asking, whatever is selected by the time of the answer.
TEST_F(QuestionsE2ETest, AQuestionHoldsItsWindowAndStaysInFrontUntilAnswered)
{
    ASSERT_NO_FATAL_FAILURE(writeHomeAndWork({}));
    ASSERT_NO_FATAL_FAILURE(startAccessibilityBus());
    QProcess& running = startRunningCopy({QStringLiteral("lumarel://show-settings")});
    ASSERT_EQ(running.state(), QProcess::Running);
    QString settings;
    ASSERT_TRUE(waitUntil(
        [&] {
            settings = m_desktop.windows(QStringLiteral("Lumarel Settings")).value(0);
            return !settings.isEmpty();
        },
        startLimitMs));
    const std::optional<QPoint> add = buttonCentre(QStringLiteral("Add Mini-Dock"));
    ASSERT_TRUE(add.has_value()) << m_desktop.output(running).toStdString();
    ASSERT_TRUE(tell(QStringLiteral("select mini dock \"Work\"")).has_value());

    const struct
    {
        const char* opener;
        QString window;
        const char* dismiss;
    } questions[] = {
        {"Delete Selected", QStringLiteral("Lumarel"), "Cancel"},
        {"Import…", QStringLiteral("Import Lumarel Settings or Mini-Dock"), "Cancel"},
        {"Export/Share Mini-Dock…", QStringLiteral("Export or Share Mini-Dock"), "Cancel"},
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(q.opener);
        const std::optional<QPoint> opener = buttonCentre(QString::fromUtf8(q.opener));
        ASSERT_TRUE(opener.has_value());
        const QStringList before = m_desktop.windows(q.window);
        m_desktop.click(*opener);
        QString question;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const QString& shown : m_desktop.windows(q.window))
                    if (!before.contains(shown))
                        question = shown;
                return !question.isEmpty();
            },
            startLimitMs))
            << m_desktop.output(running).toStdString();
        EXPECT_EQ(transientParent(question), settings)
            << "the question stands in front of the settings window";

        // Clicks on the window: on a button that would add a Mini-Dock, and on the one that asked.
        m_desktop.click(*add);
        m_desktop.click(*opener);
        // A scripting call after the clicks: answered while the question is open.
        const std::optional<QByteArray> names = tell(QStringLiteral("get name of every mini dock"));
        ASSERT_TRUE(names.has_value()) << m_desktop.output(running).toStdString();
        EXPECT_EQ(names->trimmed(), QByteArray("Home, Work")) << "the clicks changed nothing";
        QStringList opened = m_desktop.windows(q.window);
        for (const QString& shown : before)
            opened.removeAll(shown);
        EXPECT_EQ(opened, QStringList {question}) << "no second question";
        const QStringList stack = m_desktop.stackingOrder();
        EXPECT_GT(stack.indexOf(question), stack.indexOf(settings)) << "the question stays in front";

        const std::optional<QPoint> dismiss = buttonCentre(QString::fromUtf8(q.dismiss));
        ASSERT_TRUE(dismiss.has_value());
        m_desktop.click(*dismiss);
        ASSERT_TRUE(waitUntil([&] { return !m_desktop.windows(q.window).contains(question); }, startLimitMs));
    }
    EXPECT_EQ(storedNames(), (QStringList {QStringLiteral("Home"), QStringLiteral("Work")}));

    // Asked with Work selected; Home is selected by a script before the answer: Work goes.
    const std::optional<QPoint> remove = buttonCentre(QStringLiteral("Delete Selected"));
    ASSERT_TRUE(remove.has_value());
    const QStringList before = m_desktop.windows(QStringLiteral("Lumarel"));
    m_desktop.click(*remove);
    ASSERT_FALSE(newProgramWindow(before).isEmpty());
    ASSERT_TRUE(tell(QStringLiteral("select mini dock \"Home\"")).has_value());
    const std::optional<QPoint> confirm = buttonCentre(QStringLiteral("Delete"));
    ASSERT_TRUE(confirm.has_value());
    m_desktop.click(*confirm);
    EXPECT_TRUE(
        waitUntil([&] { return storedNames() == QStringList {QStringLiteral("Home")}; }, startLimitMs))
        << storedNames().join(u' ').toStdString();
    EXPECT_EQ(running.state(), QProcess::Running) << m_desktop.output(running).toStdString();
}

} // namespace

} // namespace lumarel
