// The AppleScript windows of the real program under a window manager: the progress panel takes the
// keyboard only when clicked and Escape then cancels the run; the open panels choose script bundles and
// show their message; the compatibility suite's program shows the package's panel, whose Cancel stops it.

#include "ProgramDesktop.h"
#include "support/EventLoop.h"
#include "support/ModelBuilders.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumarel {

namespace {

using namespace e2e;

bool toolsMissing(std::initializer_list<const char*> tools, std::string& missing)
{
    for (const char* tool : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            missing = tool;
            return true;
        }
    return false;
}

// A script item that reports progress and then waits far longer than any test: only a cancel ends it.
TEST(AppleScriptWindowsOnDisplay, TheProgressPanelTakesTheKeyboardOnlyWhenClickedAndEscapeCancels)
{
    std::string missing;
    if (toolsMissing({"Xvfb", "dbus-daemon", "openbox", "xdotool", "xprop", "xsetroot", "import"}, missing))
        GTEST_SKIP() << missing << " is not installed; the end-to-end test needs it";

    ProgramDesktop desktop;
    ASSERT_TRUE(desktop.start()) << "Xvfb, the session bus or openbox did not start";
    const QString marker = desktop.home() + QStringLiteral("/finished.txt");
    DockItem item = makeItem(DockItemKind::appleScript, QStringLiteral("Long Script"));
    item.scriptSource = QStringLiteral("set progress total steps to 3\n"
                                       "set progress completed steps to 1\n"
                                       "set progress description to \"Waiting\"\n"
                                       "delay 600\n"
                                       "do shell script \"printf done > \" & quoted form of \"%1\"")
                            .arg(marker);
    const QString dockName = QStringLiteral("E2E Long Scripts");
    ASSERT_TRUE(writeSettings(desktop.dataHome(), dockName, item));

    // The window the user is working in.
    QProcess& field = desktop.launch(QStringLiteral(TEXT_FIELD_WINDOW), {});
    bool ready = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            while (!ready && field.canReadLine())
                ready = field.readLine().startsWith("ready");
            return ready;
        },
        limitMs));
    QString userWindow;
    ASSERT_TRUE(waitUntil(
        [&] {
            userWindow = desktop.windows(QStringLiteral("E2E Text Field")).value(0);
            return !userWindow.isEmpty() && desktop.activeWindow() == userWindow;
        },
        limitMs))
        << "the text field's window has the focus";

    QProcess& lumarel = desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {});
    ASSERT_TRUE(lumarel.waitForStarted(limitMs));
    const auto output = [&] { return lumarel.readAll().toStdString(); };
    const QString panelTitle = QStringLiteral("Long Script — Progress…");

    // Escape once the panel has been clicked; the window manager's close (Alt+F4) acts as Cancel too.
    for (const char* keys : {"Escape", "alt+F4"}) {
        SCOPED_TRACE(keys);
        QString clicked;
        ASSERT_TRUE(desktop.clickOnlyItem(dockName, clicked)) << "the Mini-Dock shows: " << output();
        QString panel;
        ASSERT_TRUE(waitUntil(
            [&] {
                panel = desktop.windows(panelTitle).value(0);
                return !panel.isEmpty();
            },
            limitMs))
            << "the progress panel shows the first report: " << clicked.toStdString() << "; " << output();

        // A small panel: the frame offers moving and closing (Cancel), never minimising, maximising or
        // resizing; it carries the program's icon, not the one the window manager gives a window without
        // one.
        const QString actions = desktop.windowProperty(panel, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
        for (const char* action : {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"})
            EXPECT_TRUE(actions.contains(QLatin1String(action))) << action << ": " << actions.toStdString();
        for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                 "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN"})
            EXPECT_FALSE(actions.contains(QLatin1String(action))) << action << ": " << actions.toStdString();
        // Motif hints: flags, functions, decorations; functions hold close (0x20) and move (0x4) but
        // neither resize (0x2), minimise (0x8), maximise (0x10) nor all (0x1); decorations no minimise
        // (0x20) or maximise (0x40) button.
        const QStringList motif
            = desktop.windowProperty(panel, QStringLiteral("_MOTIF_WM_HINTS")).split(QStringLiteral(", "));
        ASSERT_GE(motif.size(), 3);
        const uint functions = motif[1].toUInt(nullptr, 16);
        EXPECT_EQ(functions & 0x24u, 0x24u) << motif.join(u' ').toStdString();
        EXPECT_EQ(functions & 0x1bu, 0u) << motif.join(u' ').toStdString();
        EXPECT_EQ(motif[2].toUInt(nullptr, 16) & 0x61u, 0u) << motif.join(u' ').toStdString();
        const QString icon
            = desktop.windowProperty(panel, QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"));
        EXPECT_FALSE(icon.isEmpty());
        EXPECT_NE(
            icon, desktop.windowProperty(userWindow, QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c")))
            << "the panel has the program's icon";

        // Showing the panel left the keyboard with the user's window.
        drainEvents(500);
        EXPECT_EQ(desktop.activeWindow(), userWindow) << "the panel took the focus when it appeared";

        // A click on the panel's text gives it the keyboard.
        const QRect frame = desktop.geometry(panel);
        desktop.click(frame.topLeft() + QPoint(60, 22));
        ASSERT_TRUE(waitUntil([&] { return desktop.activeWindow() == panel; }, limitMs))
            << "the clicked panel has the focus; the focus is on " << desktop.activeWindow().toStdString();
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
        EXPECT_TRUE(waitUntil([&] { return desktop.windows(panelTitle).isEmpty(); }, limitMs))
            << "the run was cancelled and its panel hidden: " << output();
        EXPECT_FALSE(QFile::exists(marker));
        ASSERT_EQ(lumarel.state(), QProcess::Running) << output();

        // The run's end is told in an alert; Return dismisses it, and the user goes back to the field.
        QString alert;
        ASSERT_TRUE(waitUntil(
            [&] {
                alert = desktop.windows(QStringLiteral("Lumarel")).value(0);
                return !alert.isEmpty();
            },
            limitMs))
            << "the cancelled run is reported: " << output();
        ASSERT_TRUE(waitUntil(
            [&] {
                const QStringList open = desktop.windows(QStringLiteral("Lumarel"));
                for (const QString& window : open)
                    desktop.run(QStringLiteral("xdotool"),
                        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                            QStringLiteral("key"), QStringLiteral("--window"), window,
                            QStringLiteral("Return")});
                return open.isEmpty();
            },
            limitMs));
        ASSERT_TRUE(waitUntil(
            [&] {
                desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), userWindow});
                return desktop.activeWindow() == userWindow;
            },
            limitMs));
    }
}

QJsonObject storedItem(const QString& settingsPath, const QString& title)
{
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue& dock :
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("docks")).toArray())
        for (const QJsonValue& item : dock.toObject().value(QStringLiteral("items")).toArray())
            if (item.toObject().value(QStringLiteral("title")).toString() == title)
                return item.toObject();
    return {};
}

// What a test that drives a program through the accessibility bus lacks here; nothing when all is there.
std::optional<std::string> missingForAccessibilityDriving()
{
    std::string missing;
    if (toolsMissing(
            {"Xvfb", "dbus-daemon", "dbus-send", "openbox", "xprop", "xsetroot", "python3"}, missing))
        return missing + " is not installed; the end-to-end test needs it";
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    if (!probe.waitForFinished(limitMs) || probe.exitCode() != 0)
        return "python3-pyatspi is not installed; the test drives the program with it";
    return std::nullopt;
}

// The accessibility bus runs before the program starts, as on a desktop with a screen reader.
bool startAccessibilityBus(const ProgramDesktop& desktop)
{
    return desktop
        .run(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus.GetAddress")})
        .has_value();
}

// A script bundle is chosen in the program's own open panels by its typed path and Return, as a screen
// reader user chooses it; the "Locate AppleScript" panel shows its message in the dialog.
TEST(AppleScriptWindowsOnDisplay, ScriptBundlesAreChosenInTheOpenPanels)
{
    if (const std::optional<std::string> missing = missingForAccessibilityDriving())
        GTEST_SKIP() << *missing;
    ProgramDesktop desktop;
    ASSERT_TRUE(desktop.start()) << "Xvfb, the session bus or openbox did not start";
    desktop.setEnvironmentValue(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));

    // A compiled script bundle, and an item whose script file has gone.
    const QString source = QStringLiteral("return \"from the bundle\"");
    const QString bundle = desktop.home() + QStringLiteral("/Scripts/Tool.scptd");
    QDir().mkpath(QFileInfo(bundle).absolutePath());
    ASSERT_TRUE(desktop.run(
        QStringLiteral(LUMAREL_OSACOMPILE), {QStringLiteral("-o"), bundle, QStringLiteral("-e"), source}))
        << "the bundle was compiled";
    ASSERT_TRUE(QFileInfo(bundle).isDir());
    DockItem item = makeItem(DockItemKind::appleScript, QStringLiteral("Moved Script"));
    item.target = desktop.home() + QStringLiteral("/Old/Moved.applescript");
    item.scriptSource = QStringLiteral("return 0");
    ASSERT_TRUE(writeSettings(desktop.dataHome(), QStringLiteral("Work"), item));
    const QString settingsPath = desktop.dataHome() + QStringLiteral("/Lumarel/settings.json");

    ASSERT_TRUE(startAccessibilityBus(desktop));
    QProcess& lumarel
        = desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {QStringLiteral("lumarel://show-settings")});
    ASSERT_TRUE(lumarel.waitForStarted(limitMs));
    const QString message = QStringLiteral("The original script is no longer available. Choose it at its new "
                                           "location, or choose a different script.");
    QProcess& driver = desktop.launch(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(LUMAREL_TEST_DATA "/script_files_atspi.py"), bundle, source, message});
    ASSERT_TRUE(waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 300000));
    const std::string driverOutput = driver.readAll().toStdString();
    ASSERT_EQ(driver.exitCode(), 0) << driverOutput << "\n---\n" << lumarel.readAll().toStdString();

    // The located bundle is the item's script now.
    EXPECT_TRUE(waitUntil(
        [&] {
            const QJsonObject stored = storedItem(settingsPath, QStringLiteral("Moved Script"));
            return stored.value(QStringLiteral("target")).toString() == bundle
                && stored.value(QStringLiteral("scriptSource")).toString() == source;
        },
        limitMs))
        << QJsonDocument(storedItem(settingsPath, QStringLiteral("Moved Script"))).toJson().toStdString();
    EXPECT_EQ(lumarel.state(), QProcess::Running);
}

// The suite's own program has no window but the package's panel: it floats with the test in flight, and
// a screen reader user stops the suite with its Cancel.
TEST(AppleScriptWindowsOnDisplay, TheCompatibilitySuiteShowsItsPanelAndCancelStopsIt)
{
    if (const std::optional<std::string> missing = missingForAccessibilityDriving())
        GTEST_SKIP() << *missing;
    ProgramDesktop desktop;
    ASSERT_TRUE(desktop.start()) << "Xvfb, the session bus or openbox did not start";
    desktop.setEnvironmentValue(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));

    // The package's fixtures, every script source waiting far longer than the test: only Cancel ends the
    // test in flight before its time limit.
    const QString fixtures = desktop.home() + QStringLiteral("/CompatibilityTests");
    ASSERT_TRUE(desktop.run(QStringLiteral("cp"),
        {QStringLiteral("-R"), QStringLiteral(LUMAREL_COMPATIBILITY_FIXTURES), fixtures}));
    QDirIterator sources(fixtures + QStringLiteral("/Sources"), {QStringLiteral("*.applescript")},
        QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile file(sources.next());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("delay 600\nreturn \"late\"\n");
    }

    ASSERT_TRUE(startAccessibilityBus(desktop));
    QProcess& suite = desktop.launch(
        QStringLiteral(LUMAREL_COMPATIBILITY_SUITE), {QStringLiteral("--fixtures"), fixtures});
    ASSERT_TRUE(suite.waitForStarted(limitMs));
    QString panel;
    ASSERT_TRUE(waitUntil(
        [&] {
            panel = desktop.windows(QStringLiteral("Script Progress")).value(0);
            return !panel.isEmpty();
        },
        limitMs))
        << "the panel shows the first test";
    // A small panel: its frame closes (Cancel) but never minimises.
    const QString actions = desktop.windowProperty(panel, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
    EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << actions.toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE"))) << actions.toStdString();

    QProcess& driver = desktop.launch(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(LUMAREL_TEST_DATA "/compatibility_suite_atspi.py")});
    ASSERT_TRUE(waitUntil([&] { return driver.state() == QProcess::NotRunning; }, 300000));
    const std::string driverOutput = driver.readAll().toStdString();
    ASSERT_EQ(driver.exitCode(), 0) << driverOutput;

    // Stopped: the suite ends with its report, the stopped test last.
    ASSERT_TRUE(waitUntil([&] { return suite.state() == QProcess::NotRunning; }, limitMs)) << driverOutput;
    EXPECT_EQ(suite.exitCode(), 2);
    const QString report = QString::fromUtf8(suite.readAllStandardOutput());
    EXPECT_TRUE(report.contains(QStringLiteral("The suite was stopped."))) << report.toStdString();
    EXPECT_TRUE(desktop.windows(QStringLiteral("Script Progress")).isEmpty());
}

} // namespace

} // namespace lumarel
