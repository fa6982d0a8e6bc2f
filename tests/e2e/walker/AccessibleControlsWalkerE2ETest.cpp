#include "e2e/ProgramDesktop.h"
#include "model/AppSettings.h"
#include "model/SettingsCoding.h"
#include "support/EventLoop.h"
#include "support/ModelBuilders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <memory>
#include <string>

namespace lumarel {

namespace {

// Bounds on waiting; none of them is a measurement.
constexpr int startLimitMs = 120000;
constexpr int walkLimitMs = 1100000; // within the test's ctest TIMEOUT (1200 s)

// The settings both runs start from: Mini-Docks with items of the kinds whose rows and sheets differ.
AppSettings walkedSettings()
{
    // The Mini-Dock chosen last in the list, whose editor and sheets the walk uses, holds a folder.
    LumarelConfig work = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left,
        {makeItem(DockItemKind::url, QStringLiteral("Mail"), QStringLiteral("https://mail.example.org/"))});
    LumarelConfig home = makeMiniDock(QStringLiteral("Home"), ScreenEdge::right,
        {makeItem(DockItemKind::url, QStringLiteral("Notes"), QStringLiteral("https://notes.example.org/")),
            makeFolder(QStringLiteral("Projects"),
                {makeItem(DockItemKind::url, QStringLiteral("Plan"),
                    QStringLiteral("https://plan.example.org/"))})});
    work.isEnabled = false;
    home.isEnabled = false;
    return makeSettings({work, home});
}

// One run of the program on a desktop of its own, walked by the driver in one way of use.
class WalkedProgram
{
public:
    explicit WalkedProgram(QString use)
        : m_use(std::move(use))
    { }

    QString use() const { return m_use; }
    QString trace() const { return m_desktop.home() + QStringLiteral("/trace.json"); }
    QString settingsPath() const { return m_desktop.dataHome() + QStringLiteral("/Lumarel/settings.json"); }
    QString output() { return m_program ? QString::fromLocal8Bit(m_program->readAll()) : QString(); }
    QString driverOutput() const { return m_driverOutput; }

    // Starts the desktop, the accessibility bus, the program with its settings window, and the driver.
    ::testing::AssertionResult start(const QByteArray& settings)
    {
        if (!m_desktop.start({QStringLiteral("1280x1024"), true}))
            return ::testing::AssertionFailure() << "Xvfb, the session bus or openbox did not start";
        QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
        QFile file(settingsPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            return ::testing::AssertionFailure() << "could not write the settings";
        file.close();
        // Web pages open through a stand-in that writes down what it was asked to open.
        const QString tools = m_desktop.home() + QStringLiteral("/tools");
        QDir().mkpath(tools);
        QFile opener(tools + QStringLiteral("/xdg-open"));
        if (!opener.open(QIODevice::WriteOnly))
            return ::testing::AssertionFailure() << "could not write the opener";
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(opened()).toUtf8());
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_desktop.setEnvironmentValue(
            QStringLiteral("PATH"), tools + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        m_desktop.setEnvironmentValue(
            QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_desktop.setEnvironmentValue(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));

        // The accessibility bus runs before the program starts, as on a desktop with a screen reader.
        QProcess& bus = m_desktop.launch(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus.GetAddress")});
        if (!waitUntil([&] { return bus.state() == QProcess::NotRunning; }, startLimitMs)
            || bus.exitCode() != 0)
            return ::testing::AssertionFailure() << "no accessibility bus: " << bus.readAll().toStdString();
        m_program
            = &m_desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {QStringLiteral("lumarel://show-settings")});
        m_driver = &m_desktop.launch(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(LUMAREL_TEST_DATA "/accessible_controls_walker.py"),
                QStringLiteral("--use=") + m_use, QStringLiteral("--settings=") + settingsPath(),
                QStringLiteral("--defaults=") + m_desktop.home()
                    + QStringLiteral("/.config/Lumarel/defaults.json"),
                QStringLiteral("--opened=") + opened(), QStringLiteral("--trace=") + trace()});
        return ::testing::AssertionSuccess();
    }

    bool finished()
    {
        if (m_driver)
            m_driverOutput += QString::fromLocal8Bit(m_driver->readAll());
        return !m_driver || m_driver->state() == QProcess::NotRunning;
    }
    bool programRunning() const { return m_program && m_program->state() == QProcess::Running; }

    QJsonObject readTrace() const
    {
        QFile file(trace());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

private:
    QString opened() const { return m_desktop.home() + QStringLiteral("/opened.txt"); }

    QString m_use;
    e2e::ProgramDesktop m_desktop;
    QProcess* m_program = nullptr;
    QProcess* m_driver = nullptr;
    QString m_driverOutput;
};

// Text, so that a difference reads as the two records.
std::string compact(const QJsonValue& value)
{
    return (value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(QJsonArray {value}))
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// One part of what a step of a run left behind; empty before the first step, after the last and for a
// step whose control was gone.
std::string partAfter(const QJsonArray& steps, qsizetype index, const QString& part)
{
    if (index < 0 || index >= steps.size())
        return {};
    const QJsonValue after = steps.at(index).toObject().value(QStringLiteral("after"));
    return after.isObject() ? compact(after.toObject().value(part)) : std::string();
}

// Every control of the settings window, its editor, its Control Panel and the sheets and menus they open,
// used once through the accessibility bus and once with the mouse and keyboard, each run on the same
// settings: every control has a name, offers the action of its kind, can be reached, and leaves behind the
// same stored settings, opened pages, windows and state either way.
TEST(AccessibleControlsWalkerE2ETest, EveryControlsAccessibleActionDoesWhatItsClickDoes)
{
    for (const char* tool : {"Xvfb", "dbus-daemon", "dbus-send", "openbox", "xdotool", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    if (!probe.waitForFinished(startLimitMs) || probe.exitCode() != 0)
        GTEST_SKIP() << "python3-pyatspi is not installed; the test drives the program with it";

    const QByteArray settings = *encodeAppSettings(walkedSettings(), JsonStyle::Compact);
    // Both runs at once, each on its own desktop.
    std::array<std::unique_ptr<WalkedProgram>, 2> runs {
        std::make_unique<WalkedProgram>(QStringLiteral("action")),
        std::make_unique<WalkedProgram>(QStringLiteral("click"))};
    for (auto& run : runs)
        ASSERT_TRUE(run->start(settings)) << run->use().toStdString();
    ASSERT_TRUE(waitUntil([&] { return runs[0]->finished() && runs[1]->finished(); }, walkLimitMs));

    std::array<QJsonObject, 2> traces;
    // Where to keep both traces for a closer look, when asked.
    const QString keep = qEnvironmentVariable("LUMAREL_WALKER_TRACES");
    for (int i = 0; i < 2; ++i) {
        WalkedProgram& run = *runs[size_t(i)];
        traces[size_t(i)] = run.readTrace();
        if (!keep.isEmpty())
            QFile::copy(run.trace(), keep + QStringLiteral("/trace-") + run.use() + QStringLiteral(".json"));
        EXPECT_TRUE(run.programRunning()) << run.use().toStdString() << ": " << run.output().toStdString();
        ASSERT_FALSE(traces[size_t(i)].isEmpty()) << run.use().toStdString() << " wrote no trace:\n"
                                                  << run.driverOutput().toStdString();
        for (const QJsonValue& failure : traces[size_t(i)].value(QStringLiteral("failures")).toArray())
            ADD_FAILURE() << run.use().toStdString() << ": " << failure.toString().toStdString();
    }

    const QJsonArray byAction = traces[0].value(QStringLiteral("steps")).toArray();
    const QJsonArray byClick = traces[1].value(QStringLiteral("steps")).toArray();
    EXPECT_GT(byAction.size(), 0);
    for (qsizetype i = 0; i < std::max(byAction.size(), byClick.size()); ++i) {
        const QJsonObject action = byAction.at(i).toObject();
        const QJsonObject click = byClick.at(i).toObject();
        const QString step = action.value(QStringLiteral("step")).toString();
        if (step != click.value(QStringLiteral("step")).toString()) {
            ADD_FAILURE() << "the runs part at step " << i << ": " << step.toStdString() << " by action, "
                          << click.value(QStringLiteral("step")).toString().toStdString() << " by click";
            break;
        }
        for (const QString& part : action.value(QStringLiteral("after")).toObject().keys()) {
            const std::string byActionNow = partAfter(byAction, i, part);
            const std::string byClickNow = partAfter(byClick, i, part);
            if (byActionNow == byClickNow)
                continue;
            // Late, not different: one run still shows what the step before left, and the next step
            // finds both runs alike. Work the program finishes off its event loop (a thread, a timer of
            // its own) can end after the files held still on a busy machine.
            const std::string byActionNext = partAfter(byAction, i + 1, part);
            const bool late = !byActionNext.empty() && byActionNext == partAfter(byClick, i + 1, part)
                && (byActionNow == partAfter(byAction, i - 1, part)
                    || byClickNow == partAfter(byClick, i - 1, part));
            if (late)
                std::cout << step.toStdString() << ": its " << part.toStdString() << " came late in one run"
                          << std::endl;
            else
                EXPECT_EQ(byActionNow, byClickNow) << step.toStdString() << ": its " << part.toStdString()
                                                   << " after the action, then after the click";
        }
    }
    // The controls walked, for the record.
    QStringList walked;
    for (const QJsonValue& step : byAction)
        walked.append(step.toObject().value(QStringLiteral("step")).toString());
    std::cout << "walked " << walked.size() << " controls:\n"
              << walked.join(u'\n').toStdString() << std::endl;
}

} // namespace

} // namespace lumarel
