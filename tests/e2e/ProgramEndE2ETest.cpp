// Every way the real program ends, with everything open that could hold it: a changed selection and the
// settings window, a script run's progress panel and an alert. The run's script has a command that
// ignores SIGTERM and one that left the helper's process group; none of them, nor the helper, nor the
// run's files may outlive the program, and every graceful way out runs the quit handling.

#include "ProgramDesktop.h"
#include "support/EventLoop.h"
#include "support/ModelBuilders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

namespace lumarel {

namespace {

using namespace e2e;

enum class Way
{
    terminationSignal,
    busQuit,
    trayQuit,
    secondStart,
    kill,
};

struct WayCase
{
    const char* name;
    Way way;
    // Runs the quit handling and exits with status 0; a kill does neither.
    bool graceful;
};

void PrintTo(const WayCase& c, std::ostream* os)
{
    *os << c.name;
}

// Whether `pid` names a process that still runs (an ended one waiting to be reaped does not).
bool running(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name < 0 || line.mid(name + 2, 1) != "Z";
}

QByteArray commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProgramEndE2ETest : public ::testing::TestWithParam<WayCase>
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "dbus-daemon", "dbus-send", "openbox", "tint2", "xdotool", "xprop",
                 "xsetroot", "import", "setsid"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";
        ASSERT_TRUE(m_desktop.start()) << "Xvfb, the session bus or openbox did not start";
    }

    QString file(const char* name) const { return m_desktop.home() + QLatin1Char('/') + QLatin1String(name); }

    qint64 pidIn(const char* name) const
    {
        QFile pid(file(name));
        return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
    }

    QString privateTemp() const { return m_desktop.runtimeDir() + QStringLiteral("/lumarel"); }

    // Request folders and temporary scripts of script runs.
    QStringList runFiles() const
    {
        QStringList files = QDir(privateTemp() + QStringLiteral("/Lumarel"))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        files += QDir(privateTemp()).entryList({QStringLiteral("*.applescript"), QStringLiteral("*.scpt")});
        return files;
    }

    QStringList backupReasons() const
    {
        QStringList reasons;
        QDirIterator it(m_desktop.dataHome() + QStringLiteral("/Lumarel/Backups/.Metadata"),
            {QStringLiteral("*.json")}, QDir::Files);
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

    QString output(QProcess& process)
    {
        m_outputs[&process] += QString::fromLocal8Bit(process.readAll());
        return m_outputs.value(&process);
    }

    QProcess& startProgram(const QStringList& arguments = {})
    {
        QProcess& program = m_desktop.launch(QStringLiteral(LUMAREL_PROGRAM), arguments);
        EXPECT_TRUE(waitUntil(
            [&] {
                return output(program).contains(QStringLiteral(" started"))
                    || program.state() == QProcess::NotRunning;
            },
            limitMs))
            << "the program did not start";
        return program;
    }

    bool runScript(const QString& line)
    {
        return m_desktop
            .run(QStringLiteral(LUMAREL_OSASCRIPT),
                {QStringLiteral("-e"), QStringLiteral("tell application \"Lumarel\" to ") + line})
            .has_value();
    }

    bool callQuit()
    {
        return m_desktop
            .run(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=com.orlendt.lumarel"),
                    QStringLiteral("/com/orlendt/lumarel/Instance"),
                    QStringLiteral("com.orlendt.lumarel.Instance.Quit")})
            .has_value();
    }

    // The program's visible windows (decimal ids).
    QStringList programWindows() const
    {
        return QString::fromLatin1(m_desktop
                                       .run(QStringLiteral("xdotool"),
                                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--class"), QStringLiteral("lumarel")})
                                       .value_or(QByteArray()))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The tray's menu, opened by a click on the program's icon in the panel, and its Quit entry: the fourth,
    // after About, the update check and the settings.
    bool chooseQuitInTray()
    {
        // The panel embeds the icon once it has found the program's; it is the program's one small window.
        QRect icon;
        if (!waitUntil(
                [&] {
                    for (const QString& window : programWindows()) {
                        const QRect frame = m_desktop.geometry(window);
                        if (!frame.isEmpty() && frame.width() <= 64 && frame.height() <= 64)
                            icon = frame;
                    }
                    return !icon.isEmpty();
                },
                limitMs))
            return false;
        const QStringList before = programWindows();
        m_desktop.click(icon.center());
        if (!waitUntil(
                [&] {
                    const QStringList now = programWindows();
                    return std::any_of(now.begin(), now.end(),
                        [&](const QString& window) { return !before.contains(window); });
                },
                limitMs))
            return false;
        return m_desktop
            .run(QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                    QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")})
            .has_value();
    }

    ProgramDesktop m_desktop;
    QHash<QProcess*, QString> m_outputs;
};

TEST_P(ProgramEndE2ETest, NothingOpenHoldsTheProgramAndNothingItStartedOutlivesIt)
{
    const WayCase& c = GetParam();
    // A panel with a tray at the bottom, as the user's desktop has.
    const QString rc = file("tint2rc");
    QFile config(rc);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("panel_items = S\npanel_position = bottom center horizontal\npanel_size = 100% 32\n"
                 "systray_icon_size = 24\nwm_menu = 0\n");
    config.close();
    m_desktop.launch(QStringLiteral("tint2"), {QStringLiteral("-c"), rc});

    // Progress first, so that the panel shows; then a command that ignores SIGTERM, one that leaves the
    // group and is left by its parent, and a wait that only a stop ends. The shell's parent is the helper.
    const QString home = m_desktop.home();
    const QString command
        = QStringLiteral("trap '' TERM; echo $PPID > %1/h.part; mv %1/h.part %1/helper.pid; "
                         "(setsid sh -c 'echo $$ > %1/s.part; mv %1/s.part %1/setsid.pid; exec sleep 301' "
                         "> /dev/null 2>&1 &); sleep 300 > /dev/null 2>&1 & echo $! > %1/i.part; "
                         "mv %1/i.part %1/ignoring.pid; wait")
              .arg(home);
    DockItem item = makeItem(DockItemKind::appleScript, QStringLiteral("Quit Script"));
    item.scriptSource = QStringLiteral("set progress total steps to 2\nset progress completed steps to 1\n"
                                       "set progress description to \"Waiting\"\ndo shell script \"%1\"")
                            .arg(command);
    const QString dockName = QStringLiteral("E2E Quit");
    ASSERT_TRUE(writeSettings(m_desktop.dataHome(), dockName, item));

    QProcess& lumarel = startProgram();
    ASSERT_EQ(lumarel.state(), QProcess::Running) << output(lumarel).toStdString();

    // The run, with its progress panel.
    QString clicked;
    ASSERT_TRUE(m_desktop.clickOnlyItem(dockName, clicked)) << output(lumarel).toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return !m_desktop.windows(QStringLiteral("Quit Script — Progress…")).isEmpty(); }, limitMs))
        << clicked.toStdString() << "; " << output(lumarel).toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return pidIn("helper.pid") > 0 && pidIn("ignoring.pid") > 0 && pidIn("setsid.pid") > 0; },
        limitMs))
        << output(lumarel).toStdString();
    const qint64 helper = pidIn("helper.pid");
    ASSERT_TRUE(commandLine(helper).contains("Vosquin")) << commandLine(helper).constData();
    const QList<qint64> started {helper, pidIn("ignoring.pid"), pidIn("setsid.pid")};
    ASSERT_FALSE(runFiles().isEmpty());

    // The selection changes, which opens the settings window.
    ASSERT_TRUE(runScript(QStringLiteral("make new mini dock with properties {name:\"Second\"}")));
    ASSERT_TRUE(runScript(QStringLiteral("select mini dock \"Second\"")));
    ASSERT_TRUE(runScript(QStringLiteral("select mini dock \"%1\"").arg(dockName)));
    ASSERT_TRUE(
        waitUntil([&] { return !m_desktop.windows(QStringLiteral("Lumarel Settings")).isEmpty(); }, limitMs));

    // An alert: a file that is no export, handed to the running copy. Open questions hold no way of
    // quitting.
    const QString notAnExport = file("broken.lumarel");
    QFile broken(notAnExport);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not settings");
    broken.close();
    QProcess& sender = m_desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {notAnExport});
    ASSERT_TRUE(waitUntil([&] { return sender.state() == QProcess::NotRunning; }, limitMs));
    ASSERT_TRUE(waitUntil([&] { return !m_desktop.windows(QStringLiteral("Lumarel")).isEmpty(); }, limitMs))
        << "the import failure is shown: " << output(lumarel).toStdString();
    ASSERT_EQ(lumarel.state(), QProcess::Running);

    QProcess* successor = nullptr;
    switch (c.way) {
    case Way::terminationSignal:
        ::kill(pid_t(lumarel.processId()), SIGTERM);
        break;
    case Way::busQuit:
        EXPECT_TRUE(callQuit());
        break;
    case Way::trayQuit:
        ASSERT_TRUE(chooseQuitInTray()) << "the tray's menu did not open; the program's windows: "
                                        << programWindows().join(u' ').toStdString();
        break;
    case Way::secondStart:
        successor = &m_desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {});
        break;
    case Way::kill:
        ::kill(pid_t(lumarel.processId()), SIGKILL);
        break;
    }

    ASSERT_TRUE(waitUntil([&] { return lumarel.state() == QProcess::NotRunning; }, limitMs))
        << "the program runs on: " << output(lumarel).toStdString();
    const QString said = output(lumarel);
    if (c.graceful) {
        EXPECT_EQ(lumarel.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(lumarel.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Lumarel quit"))) << said.toStdString();
        EXPECT_TRUE(backupReasons().contains(QStringLiteral("Application quit")));
    } else {
        EXPECT_EQ(lumarel.exitStatus(), QProcess::CrashExit);
    }
    for (const qint64 pid : started)
        EXPECT_TRUE(waitUntil([&] { return !running(pid); }, limitMs))
            << "process " << pid << " (" << commandLine(pid).replace('\0', ' ').constData() << ") runs on";

    // A killed program cannot clean up: the next start removes what it left.
    if (!c.graceful)
        successor = &startProgram();
    if (successor) {
        EXPECT_TRUE(
            waitUntil([&] { return output(*successor).contains(QStringLiteral(" started")); }, limitMs))
            << output(*successor).toStdString();
        EXPECT_EQ(successor->state(), QProcess::Running) << output(*successor).toStdString();
    }
    EXPECT_TRUE(waitUntil([&] { return runFiles().isEmpty(); }, limitMs))
        << runFiles().join(u' ').toStdString();
}

const WayCase ways[] = {
    {"SIGTERM", Way::terminationSignal, true},
    {"bus Quit", Way::busQuit, true},
    {"tray Quit", Way::trayQuit, true},
    {"second start", Way::secondStart, true},
    {"SIGKILL", Way::kill, false},
};

INSTANTIATE_TEST_SUITE_P(
    Ways, ProgramEndE2ETest, ::testing::ValuesIn(ways), [](const ::testing::TestParamInfo<WayCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

} // namespace

} // namespace lumarel
