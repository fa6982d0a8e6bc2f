/*
 * Installs the build into a temporary prefix with cmake and runs the installed binary with a home,
 * X server and session bus of its own. The fixture's SetUp brings these up in the order they
 * depend on each other, and environment() carries their addresses to the processes started later.
 * One test sends a URL through a second process and looks for the settings window; the other lets
 * the bus start the program to answer a scripting call. That copy is started by the bus and not by
 * the fixture, so the test itself sees to its end.
 */
#include "scripting/DBusValueWire.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include <signal.h>

namespace lumarel {

namespace {

// Bounds on waiting; none of them is a measurement.
constexpr int startLimitMs = 120000;
constexpr int installLimitMs = 120000;

// The build installed into a prefix of its own, run there on a display and session bus of its own: the
// program must work from the installed layout alone.
class InstalledProgramE2ETest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool", "cmake"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed; the test needs it";
        ASSERT_TRUE(m_root.isValid());

        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("cmake"),
            {QStringLiteral("--install"), QStringLiteral(LUMAREL_BINARY_DIR), QStringLiteral("--prefix"),
                prefix()});
        ASSERT_TRUE(install.waitForFinished(installLimitMs));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().constData();

        const std::optional<QString> display
            = startOwnXServer(m_server, QStringLiteral("1920x1080"), startLimitMs);
        ASSERT_TRUE(display) << "Xvfb did not start";
        m_display = *display;
        // The bus looks for the program's activation file where its first run puts it.
        for (const QString& folder : {home() + QStringLiteral("/.config"), dataHome(),
                 dataHome() + QStringLiteral("/dbus-1/services"), runtimeDir()})
            QDir().mkpath(folder);
        // The XDG base directory specification requires the runtime folder to be accessible to its
        // owner alone, mode 0700.
        QFile::setPermissions(
            runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Programs the bus starts inherit its environment, so the display must be known before
        // this. The bus address is still empty here; it is stored only once the bus has reported
        // it.
        m_bus.setProcessEnvironment(environment());
        const std::optional<QString> busAddress = startOwnSessionBus(m_bus, startLimitMs);
        ASSERT_TRUE(busAddress) << "the session bus did not start";
        m_busAddress = *busAddress;
    }

    void TearDown() override
    {
        // Clients stop before the bus and the X server they are connected to.
        for (const auto& process : m_processes)
            stopOwnProcess(*process);
        stopOwnProcess(m_bus);
        stopOwnProcess(m_server);
    }

    QString prefix() const { return m_root.path() + QStringLiteral("/usr"); }
    QString installedProgram() const { return prefix() + QStringLiteral("/bin/lumarel"); }
    QString home() const { return m_root.path() + QStringLiteral("/home"); }
    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QString runtimeDir() const { return m_root.path() + QStringLiteral("/run"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Nothing may point the program back at the build tree.
        for (const QString& name : env.keys())
            if (name.startsWith(QLatin1String("LUMAREL_")))
                env.remove(name);
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // With this gone and the platform set to xcb, Qt connects to the X server in DISPLAY and
        // not to a Wayland session of whoever runs the test.
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    QProcess& launch(const QStringList& arguments)
    {
        // Each process is held by pointer, so the reference returned here stays valid when the
        // vector grows with a later launch.
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *m_processes.back();
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(home());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(installedProgram(), arguments);
        return process;
    }

    bool settingsWindowShown()
    {
        QProcess search;
        search.setProcessEnvironment(environment());
        // The pattern has no end anchor, so a title that continues after these words matches too.
        // Without a visible match xdotool exits with a non-zero code, which reads as not shown.
        search.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^Lumarel Settings")});
        search.waitForFinished(startLimitMs);
        return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
    }

    static QString fileText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Declared first and so destroyed last: the folder is removed only after the process objects
    // that work in it are gone.
    QTemporaryDir m_root;
    QProcess m_server;
    QProcess m_bus;
    QString m_display;
    QString m_busAddress;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(InstalledProgramE2ETest, StartsAndShowsItsSettingsThroughAURL)
{
    QProcess& running = launch({});
    QString output;
    // readAll() hands out each piece once, so the pieces are collected; the awaited word may
    // arrive split over two reads. The wait also ends when the process exits, and the next
    // assertion tells the two apart.
    ASSERT_TRUE(waitUntil(
        [&] {
            output += QString::fromLocal8Bit(running.readAll());
            return output.contains(QStringLiteral(" started")) || running.state() == QProcess::NotRunning;
        },
        startLimitMs))
        << output.toStdString();
    ASSERT_EQ(running.state(), QProcess::Running) << output.toStdString();

    QProcess& sender = launch({QStringLiteral("lumarel://show-settings")});
    // The sender must end by itself before the window is searched for, so a window found
    // afterwards is held by another process.
    ASSERT_TRUE(waitUntil([&] { return sender.state() == QProcess::NotRunning; }, startLimitMs));
    EXPECT_EQ(sender.exitCode(), 0) << sender.readAll().constData();
    EXPECT_TRUE(waitUntil([&] { return settingsWindowShown(); }, startLimitMs)) << output.toStdString();

    // What it registers for the user starts the installed program.
    const QString exec = QStringLiteral("Exec=") + installedProgram();
    // The path lies in the temporary prefix, so an entry naming another copy of the program does
    // not match.
    EXPECT_TRUE(
        fileText(dataHome() + QStringLiteral("/applications/com.orlendt.lumarel.desktop")).contains(exec));
    EXPECT_TRUE(
        fileText(dataHome() + QStringLiteral("/dbus-1/services/com.orlendt.lumarel.service")).contains(exec));
}

TEST_F(InstalledProgramE2ETest, AScriptCallStartsTheProgramAndIsAnswered)
{
    // A first run registers the program with the bus for this user, then quits.
    QProcess& first = launch({});
    QString output;
    ASSERT_TRUE(waitUntil(
        [&] {
            output += QString::fromLocal8Bit(first.readAll());
            return output.contains(QStringLiteral(" started")) || first.state() == QProcess::NotRunning;
        },
        startLimitMs))
        << output.toStdString();
    ASSERT_TRUE(QFile::exists(dataHome() + QStringLiteral("/dbus-1/services/com.orlendt.lumarel.service")));
    // The first copy has to be gone, or it would answer the ping itself and the bus would have
    // nothing to start.
    first.terminate();
    ASSERT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }, startLimitMs));

    const QString clientName = QStringLiteral("lumarel-e2e-script");
    // Connecting by address reaches the fixture's bus; QDBusConnection::sessionBus() would go by
    // the test runner's own environment.
    QDBusConnection client = QDBusConnection::connectToBus(m_busAddress, clientName);
    ASSERT_TRUE(client.isConnected());
    const QString name = QStringLiteral("com.orlendt.lumarel");
    ASSERT_FALSE(client.interface()->isServiceRegistered(name).value());

    // Nothing runs: the bus starts the program, whose answer comes once it has launched.
    QDBusMessage ping = QDBusMessage::createMethodCall(name, QStringLiteral("/com/orlendt/lumarel/Scripting"),
        QStringLiteral("com.orlendt.lumarel.Scripting"), QStringLiteral("Command"));
    const QVariant missing = QVariant::fromValue(DBusValueWire::encode(ScriptValue::missingValue()));
    ping << QStringLiteral("ping") << missing << QVariantMap() << missing;
    // The limit is given explicitly because it has to cover the program's start as well as its
    // answer: 3 * 120000 ms is six minutes, where the usual D-Bus default gives up after about 25
    // seconds.
    QDBusPendingCall pending = client.asyncCall(ping, 3 * startLimitMs);
    EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }, 3 * startLimitMs));
    const QDBusMessage reply = pending.reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const Result<ScriptValue> answer = DBusValueWire::decode(reply.arguments().value(0));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->text, QStringLiteral("Lumarel is responding."));

    // The started copy is asked to quit, and made to.
    const QDBusReply<uint> pid = client.interface()->servicePid(name);
    // The process id is read while the name is still owned, since the bus cannot give it
    // afterwards. It is needed because this copy is not in m_processes, so TearDown does not stop
    // it.
    QDBusMessage quit = QDBusMessage::createMethodCall(name, QStringLiteral("/com/orlendt/lumarel/Instance"),
        QStringLiteral("com.orlendt.lumarel.Instance"), QStringLiteral("Quit"));
    // Otherwise a quit sent to a program that has already gone would make the bus start a new one.
    quit.setAutoStartService(false);
    client.call(quit, QDBus::Block, startLimitMs);
    const bool left
        = waitUntil([&] { return !client.interface()->isServiceRegistered(name).value(); }, startLimitMs);
    // Signal 0 delivers nothing and only tells whether the process exists. The name can leave the
    // bus before the process ends, hence this second wait. The id must be above 0, because kill()
    // with 0 addresses the caller's whole process group.
    if (pid.isValid() && pid.value() > 0 && (!left || ::kill(pid_t(pid.value()), 0) == 0))
        waitUntil([&] { return ::kill(pid_t(pid.value()), 0) != 0; }, startLimitMs);
    if (pid.isValid() && pid.value() > 0 && ::kill(pid_t(pid.value()), 0) == 0)
        ::kill(pid_t(pid.value()), SIGKILL);
    EXPECT_TRUE(left);
    QDBusConnection::disconnectFromBus(clientName);
}

} // namespace

} // namespace lumarel
