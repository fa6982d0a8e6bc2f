#include "ProgramDesktop.h"
#include "scripting/ScriptableObjects.h"
#include "support/EventLoop.h"
#include "support/ModelBuilders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <functional>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using namespace e2e;

// Bounds on waiting for one script; the machine may be busy. Not a measurement.
constexpr int scriptLimitMs = 180000;

// What one run of lumarel-osascript printed.
struct ToolRun
{
    bool finished = false;
    int exitCode = -1;
    QString output; // standard output: the result
    QString errors; // standard error as written
    int errorNumber = 0; // of an execution error
    QString errorMessage;
};

// Runs `script` as a user would: one `-e` per line, in the desktop's environment.
ToolRun runScript(const ProgramDesktop& desktop, const QString& script)
{
    QStringList arguments;
    for (const QString& line : script.split(QLatin1Char('\n')))
        arguments << QStringLiteral("-e") << line;
    QProcess tool;
    tool.setProcessEnvironment(desktop.environment());
    tool.setWorkingDirectory(desktop.home());
    tool.start(QStringLiteral(LUMAREL_OSASCRIPT), arguments);
    ToolRun result;
    result.finished = waitUntil([&] { return tool.state() == QProcess::NotRunning; }, scriptLimitMs);
    if (!result.finished) {
        tool.kill();
        tool.waitForFinished(limitMs);
    }
    result.exitCode = tool.exitCode();
    result.output = QString::fromUtf8(tool.readAllStandardOutput());
    if (result.output.endsWith(QLatin1Char('\n')))
        result.output.chop(1);
    result.errors = QString::fromUtf8(tool.readAllStandardError()).trimmed();
    // A message may span lines; the number closes it. A warning may follow on a busy machine.
    static const QRegularExpression executionError(QStringLiteral("execution error: (.*?) \\((-?\\d+)\\)$"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch match = executionError.match(result.errors); match.hasMatch()) {
        result.errorMessage = match.captured(1);
        result.errorNumber = match.captured(2).toInt();
    }
    return result;
}

// Runs `script` again until `done` holds for its run or `limitMs` has passed; the last run. Each try is
// a whole run of the tool, so this does not spin.
ToolRun runUntil(const ProgramDesktop& desktop, const QString& script,
    const std::function<bool(const ToolRun&)>& done, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    ToolRun run = runScript(desktop, script);
    while (!done(run) && !deadline.hasExpired())
        run = runScript(desktop, script);
    return run;
}

// One row: a script, and either what it prints or the error it ends with.
struct Row
{
    const char* script;
    const char* output; // "~" starts a regular expression for the whole output
    int errorNumber = 0; // 0: the script succeeds
    const char* errorMessage = nullptr; // "~" starts a regular expression; nullptr: any message
};

bool matches(const QString& expected, const QString& actual)
{
    if (!expected.startsWith(QLatin1Char('~')))
        return expected == actual;
    return QRegularExpression(QRegularExpression::anchoredPattern(expected.mid(1))).match(actual).hasMatch();
}

// The real program on a desktop of its own, told by scripts through the command-line tool.
class ScriptingEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "dbus-daemon", "openbox", "xprop", "xsetroot"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";
        ASSERT_TRUE(desktop.start()) << "Xvfb, the session bus or openbox did not start";
    }

    // Placeholders in a row: the fixture's ids, its folders, and %ID% for a fresh id.
    QString expand(QString text) const
    {
        const std::pair<const char*, QString> names[] = {
            {"%WORK%", scriptIDText(work.id)},
            {"%HOME%", scriptIDText(home.id)},
            {"%SPARE%", scriptIDText(spare.id)},
            {"%EDITOR%", scriptIDText(editor.id)},
            {"%TOOLS%", scriptIDText(tools.id)},
            {"%NOTES%", scriptIDText(notes.id)},
            {"%SITE%", scriptIDText(site.id)},
            {"%GAP%", scriptIDText(gap.id)},
            {"%HELLO%", scriptIDText(hello.id)},
            {"%NEWS%", scriptIDText(news.id)},
            {"%FILES%", files()},
            {"%DATA%", desktop.dataHome()},
            {"%PROGRAM%", QStringLiteral(LUMAREL_PROGRAM)},
            {"%ID%", QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")},
        };
        for (const auto& [name, value] : names)
            text.replace(QLatin1String(name), value);
        return text;
    }

    QString files() const { return desktop.home() + QStringLiteral("/files"); }

    bool writeFixture() const
    {
        for (const char* folder : {"/Docs", "/scripts", "/slow", "/large"})
            QDir().mkpath(files() + QLatin1String(folder));
        // The large script returns a text of 8 Mi characters, which the helper writes twice into its
        // result file.
        if (!writeScript(files() + QStringLiteral("/scripts/hello.applescript"), "return \"hello\"\n")
            || !writeScript(files() + QStringLiteral("/slow/wait.applescript"), "delay 8\nreturn 1\n")
            || !writeScript(files() + QStringLiteral("/large/large.applescript"),
                "set t to \"xxxxxxxxxxxxxxxx\"\nrepeat 19 times\nset t to t & t\nend repeat\nreturn t & "
                "\"end\"\n"))
            return false;
        QFile notesFile(files() + QStringLiteral("/notes.txt"));
        if (!notesFile.open(QIODevice::WriteOnly) || notesFile.write("notes\n") <= 0)
            return false;
        const AppSettings settings = makeSettings({work, home, spare});
        QFile file(desktop.dataHome() + QStringLiteral("/Lumarel/settings.json"));
        return file.open(QIODevice::WriteOnly)
            && file.write(*encodeAppSettings(settings, JsonStyle::Compact)) > 0;
    }

    static bool writeScript(const QString& path, const char* text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) > 0
            && file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    // Starts the program on the fixture and waits until it has taken its name on the bus.
    void startProgram()
    {
        ASSERT_TRUE(writeFixture());
        QProcess& lumarel = desktop.launch(QStringLiteral(LUMAREL_PROGRAM), {});
        ASSERT_TRUE(lumarel.waitForStarted(limitMs));
        const ToolRun first = runUntil(
            desktop, QStringLiteral("tell application \"Lumarel\" to ping"),
            [](const ToolRun& run) { return run.exitCode == 0; }, scriptLimitMs);
        ASSERT_EQ(first.output, QStringLiteral("Lumarel is responding."))
            << first.errors.toStdString() << lumarel.readAll().toStdString();
    }

    // Runs the rows in order; each names its script in a failure.
    void runRows(std::initializer_list<Row> rows)
    {
        for (const Row& row : rows) {
            const QString script = expand(QString::fromUtf8(row.script));
            SCOPED_TRACE(script.toStdString());
            const ToolRun result = runScript(desktop, script);
            ASSERT_TRUE(result.finished) << "the tool did not end";
            if (row.errorNumber == 0) {
                EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
                const QString expected = expand(QString::fromUtf8(row.output));
                EXPECT_TRUE(matches(expected, result.output))
                    << "expected: " << expected.toStdString()
                    << "\n  actual: " << result.output.toStdString();
            } else {
                EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
                EXPECT_EQ(result.errorNumber, row.errorNumber) << result.errors.toStdString();
                if (row.errorMessage) {
                    const QString expected = expand(QString::fromUtf8(row.errorMessage));
                    EXPECT_TRUE(matches(expected, result.errorMessage))
                        << "expected: " << expected.toStdString()
                        << "\n  actual: " << result.errorMessage.toStdString();
                }
            }
        }
    }

    ProgramDesktop desktop;
    const DockItem editor
        = makeItem(DockItemKind::application, QStringLiteral("Editor"), QStringLiteral("/usr/bin/true"));
    const DockItem notes
        = makeItem(DockItemKind::file, QStringLiteral("Notes"), QStringLiteral("/tmp/notes"));
    const DockItem site
        = makeItem(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://example.org/"));
    const DockItem tools = makeFolder(QStringLiteral("Tools"), {notes, site});
    const DockItem gap = makeItem(DockItemKind::separator);
    const DockItem hello = [] {
        DockItem item = makeItem(DockItemKind::shellScript, QStringLiteral("Hello"));
        item.scriptSource = QStringLiteral("echo hello");
        return item;
    }();
    const DockItem news
        = makeItem(DockItemKind::url, QStringLiteral("News"), QStringLiteral("https://news.example.org/"));
    const LumarelConfig work
        = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {editor, tools, gap, hello});
    const DockItem greet = [] {
        DockItem item = makeItem(DockItemKind::appleScript, QStringLiteral("Greet"));
        item.scriptSource = QStringLiteral("return \"hi\"");
        return item;
    }();
    const LumarelConfig home = makeMiniDock(QStringLiteral("Home"), ScreenEdge::right, {news, greet});
    const LumarelConfig spare = makeMiniDock(QStringLiteral("Spare"), ScreenEdge::left);
};

TEST_F(ScriptingEndToEndTest, ScriptsDriveTheRunningProgram)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());

    // Reading: the application, elements by index, name, id, range, every and whose; count, exists.
    runRows({
        {"tell application \"Lumarel\" to ping", "Lumarel is responding."},
        {"tell application id \"com.orlendt.lumarel\" to ping", "Lumarel is responding."},
        {"tell application \"Lumarel\" to name", "Lumarel"},
        {"tell application \"Lumarel\" to count mini docks", "3"},
        {"tell application \"Lumarel\" to name of every mini dock", "Work, Home, Spare"},
        {"tell application \"Lumarel\" to name of mini dock 2", "Home"},
        {"tell application \"Lumarel\" to name of last mini dock", "Spare"},
        {"tell application \"Lumarel\" to get mini dock \"Home\"",
            "mini dock id \"%HOME%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to name of mini dock id \"%SPARE%\"", "Spare"},
        {"tell application \"Lumarel\" to name of mini docks 1 thru 2", "Work, Home"},
        {"tell application \"Lumarel\" to name of every mini dock whose edge is \"left\"", "Work, Spare"},
        {"tell application \"Lumarel\" to name of mini docks whose name starts with \"h\" or name is "
         "\"Spare\"",
            "Home, Spare"},
        {"tell application \"Lumarel\" to exists mini dock \"Home\"", "true"},
        {"tell application \"Lumarel\" to exists mini dock \"Gone\"", "false"},
        {"tell application \"Lumarel\" to exists dock item \"Site\" of dock item \"Tools\" of mini dock 1",
            "true"},
        {"tell application \"Lumarel\" to count dock items of mini dock \"Work\"", "4"},
        {"tell application \"Lumarel\" to count all dock items of mini dock \"Work\"", "6"},
        {"tell application \"Lumarel\" to count dock items", "8"},
        {"tell application \"Lumarel\" to name of folders of mini dock \"Work\"", "Tools"},
        {"tell application \"Lumarel\" to name of every dock item of dock item \"Tools\" of mini dock "
         "\"Work\"",
            "Notes, Site"},
        {"tell application \"Lumarel\" to dock item \"Site\" of dock item \"Tools\" of mini dock \"Work\"",
            "dock item id \"%SITE%\" of dock item id \"%TOOLS%\" of mini dock id \"%WORK%\" of application "
            "\"Lumarel\""},
        {"tell application \"Lumarel\" to name of dock item id \"%NOTES%\" of dock item 2 of mini dock "
         "\"Work\"",
            "Notes"},
        {"tell application \"Lumarel\" to name of all dock items of mini dock 1 whose kind is \"URL\"",
            "Site"},
        // Nothing passes the test: an empty list, not a missing object.
        {"tell application \"Lumarel\" to name of dock items of mini dock 1 whose kind is \"URL\"", ""},
        {"tell application \"Lumarel\" to count (mini docks whose name is \"Gone\")", "0"},
        // A property of every element of every Mini-Dock: one list per Mini-Dock.
        {"tell application \"Lumarel\" to set r to name of every dock item of every mini dock\n{count of r, "
         "count of item 1 of r, count of item 3 of r, item 2 of r}",
            "3, 4, 0, News, Greet"},
        {"tell application \"Lumarel\"\nset d to mini dock \"Work\"\nname of dock item 4 of d\nend tell",
            "Hello"},
        // Every object tells its class by the dictionary's term.
        {"tell application \"Lumarel\"\nset d to mini dock \"Work\"\n{class of d, class of dock item 1 of d, "
         "class "
         "of dock item \"Tools\" of d, class of settings window 1}\nend tell",
            "mini dock, dock item, folder, settings window"},
        {"tell application \"Lumarel\" to name of mini dock 9", "", -1728, nullptr},
        {"tell application \"Lumarel\" to name of dock item \"Gone\" of mini dock \"Work\"", "", -1728,
            nullptr},
        {"tell application \"Lumarel\" to frobnicate 3", "", -1708,
            "Lumarel got an error: «script» doesn’t understand the “frobnicate” message."},
        // The application's own properties.
        {"tell application \"Lumarel\" to version", "~\\S+"},
        {"tell application \"Lumarel\" to build", "~\\S+"},
        {"tell application \"Lumarel\" to auto backup directory", "~/.*"},
        {"tell application \"Lumarel\" to apple script log", "~(?s).*ping.*"},
        {"tell application \"Lumarel\" to app path", "%PROGRAM%"},
        {"tell application \"Lumarel\" to automator log", "No Automator workflow runs recorded."},
        {"tell application \"Lumarel\" to shell log", "No Shell Script runs recorded."},
        {"tell application \"Lumarel\" to diagnostics report", "~(?s).*Work.*Home.*Spare.*"},
        {"tell application \"Lumarel\" to scripts directory", "~/.+"},
        {"tell application \"Lumarel\" to launch at login", "true"},
        // A Mini-Dock's properties as the settings hold them.
        {"tell application \"Lumarel\" to id of mini dock \"Work\"", "%WORK%"},
        {"tell application \"Lumarel\" to tell mini dock \"Home\" to get {enabled, default, edge, label "
         "mode}",
            "false, false, right, Always Show"},
        {"tell application \"Lumarel\" to tell mini dock \"Home\" to get {icon size, trigger thickness, "
         "trigger "
         "delay, auto hide delay}",
            "48, 3, 0.2, 0.4"},
        {"tell application \"Lumarel\" to tell mini dock \"Home\" to get {palette, accessibility mode, speak "
         "labels on hover}",
            "false, false, false"},
        // A dock item's properties.
        {"tell application \"Lumarel\" to tell dock item 1 of mini dock 1 to get {id, name, kind, status, "
         "target}",
            "%EDITOR%, Editor, Application, path only, /usr/bin/true"},
        {"tell application \"Lumarel\" to tell dock item 3 of mini dock 1 to get {kind, status}",
            "Separator, separator"},
        {"tell application \"Lumarel\" to tell dock item \"Hello\" of mini dock 1 to get {kind, status, "
         "script "
         "source}",
            "Shell Script, embedded automation, echo hello"},
        {"tell application \"Lumarel\" to tell dock item \"Greet\" of mini dock 2 to get {kind, script "
         "source}",
            "AppleScript, return \"hi\""},
        {"tell application \"Lumarel\" to tell dock item \"News\" of mini dock 2 to get {kind, status}",
            "URL, direct url"},
        {"tell application \"Lumarel\" to hierarchical path of dock item \"Site\" of dock item \"Tools\" of "
         "mini "
         "dock 1",
            "Lumarel/mini dock “Work”/Lumarel Folder “Tools”/“Site”"},
        {"tell application \"Lumarel\" to mini dock of dock item \"Site\" of dock item \"Tools\" of mini "
         "dock 1",
            "mini dock id \"%WORK%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to scripting position of dock item \"Site\" of dock item \"Tools\" of "
         "mini "
         "dock 1",
            "2"},
        {"tell application \"Lumarel\" to tell dock item \"Tools\" of mini dock 1 to get {bbedit project "
         "folder, "
         "lumarel auto folder}",
            "false, false"},
        // The settings window, made hidden on first use.
        {"tell application \"Lumarel\" to tell settings window 1 to get {id, name}",
            "settings, Lumarel Settings"},
        {"tell application \"Lumarel\" to count settings windows", "1"},
        {"tell application \"Lumarel\" to count settings backups", "0"},
    });

    // The application's commands.
    runRows({
        {"tell application \"Lumarel\" to ping", "Lumarel is responding."},
        {"tell application \"Lumarel\" to last AppleScript command",
            "~Command: ping\\nStatus: Success\\nResult: Lumarel is responding\\.\\nTime: .+"},
        {"tell application \"Lumarel\" to app version", "~Lumarel \\S+ \\(\\S+\\)"},
        {"tell application \"Lumarel\" to app version include vantrel version true include vosquin version "
         "true",
            "~Lumarel \\S+ \\(\\S+\\)\\nVantrel 1\\.0\\.0\\nVosquin \\S+ \\(\\S+\\)"},
        {"tell application \"Lumarel\" to app version include vantrel version 0", "~Lumarel \\S+ \\(\\S+\\)"},
        {"tell application \"Lumarel\" to app version with include vantrel version and include vosquin "
         "version",
            "~Lumarel \\S+ \\(\\S+\\)\\nVantrel 1\\.0\\.0\\nVosquin \\S+ \\(\\S+\\)"},
        {"tell application \"Lumarel\" to app version without include vantrel version",
            "~Lumarel \\S+ \\(\\S+\\)"},
        {"tell application \"Lumarel\" to show settings", "Settings window opened."},
        {"tell application \"Lumarel\" to show diagnostics", "Diagnostics column shown."},
        {"tell application \"Lumarel\" to hide diagnostics", "Diagnostics column hidden."},
        {"tell application \"Lumarel\" to show mini docks", "Mini docks shown."},
        {"tell application \"Lumarel\" to hide mini docks", "Mini docks hidden."},
        {"tell application \"Lumarel\" to set accessibility override override enabled true accessibility "
         "icon "
         "size false accessibility labels true speak on hover false",
            "Accessibility override enabled."},
        {"tell application \"Lumarel\" to set accessibility override override enabled false accessibility "
         "icon "
         "size false accessibility labels false speak on hover false",
            "Accessibility override disabled."},
        {"tell application \"Lumarel\" to set accessibility override override enabled true accessibility "
         "icon "
         "size false accessibility labels true",
            "", 1105, "Set accessibility override requires four boolean parameters."},
        {"tell application \"Lumarel\" to select mini dock \"Home\"",
            "mini dock id \"%HOME%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to select",
            "mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to select mini dock \"Gone\"", "", 1112,
            "Select mini dock failed because the target mini dock could not be resolved."},
        {"tell application \"Lumarel\" to backup settings reason \"Before the table\"",
            "~settings backup id \"[^\"]+\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to backup settings reason \"   \"", "", 2923,
            "Settings backup failed because the reason must not be empty."},
        {"tell application \"Lumarel\" to backup settings reason 4", "", 2922,
            "Settings backup failed because the reason parameter is missing or invalid."},
        {"tell application \"Lumarel\" to backup settings", "", 2922,
            "Settings backup failed because the reason parameter is missing or invalid."},
        // The program may add automatic backups at any time: this one is found by its reason.
        {"tell application \"Lumarel\" to count (settings backups whose reason is \"Before the table\")",
            "1"},
        {"tell application \"Lumarel\" to protected of settings backups whose reason is \"Before the table\"",
            "true"},
        {"tell application \"Lumarel\" to age of settings backups whose reason is \"Before the table\"", "0"},
        {"tell application \"Lumarel\" to (size of settings backups whose reason is \"Before the table\") > "
         "0",
            "true"},
        {"tell application \"Lumarel\" to (name of settings backups whose reason is \"Before the table\") = "
         "(id "
         "of settings backups whose reason is \"Before the table\")",
            "true"},
        {"tell application \"Lumarel\" to path of settings backups whose reason is \"Before the table\"",
            "~/.+\\.lumarel"},
        {"tell application \"Lumarel\"\nset d to date of settings backups whose reason is \"Before the "
         "table\"\nend tell\nclass of d",
            "date"},
        {"tell application \"Lumarel\" to revert settings backup settings backup \"no such backup\"", "",
            2912, "Settings backup restore failed because the target backup could not be resolved."},
    });

    // A Mini-Dock's properties set, each read back; refused values keep the old one. A backup taken
    // before brings the settings back.
    runRows({
        {"tell application \"Lumarel\"\nset name of mini dock \"Home\" to \"Desk\"\nname of mini dock 2\nend "
         "tell",
            "Desk"},
        {"tell application \"Lumarel\"\nset enabled of mini dock 2 to true\nenabled of mini dock 2\nend tell",
            "true"},
        {"tell application \"Lumarel\"\nset default of mini dock 2 to true\ndefault of mini dock 2\nend tell",
            "true"},
        {"tell application \"Lumarel\"\nset edge of mini dock 2 to \"left\"\nedge of mini dock 2\nend tell",
            "left"},
        {"tell application \"Lumarel\" to set edge of mini dock 2 to \"top\"", "", 1753,
            "Edge must be left, right, or bottom."},
        {"tell application \"Lumarel\"\nset label mode of mini dock 2 to \"Hover Bubble\"\nlabel mode of "
         "mini "
         "dock 2\nend tell",
            "Hover Bubble"},
        {"tell application \"Lumarel\" to set label mode of mini dock 2 to \"Sometimes\"", "", 1754,
            "Label mode must be Always Show or Hover Bubble."},
        {"tell application \"Lumarel\"\nset icon size of mini dock 2 to 64\nicon size of mini dock 2\nend "
         "tell",
            "64"},
        {"tell application \"Lumarel\" to set icon size of mini dock 2 to 200", "", 1755,
            "Icon size must be from 24 through 80."},
        {"tell application \"Lumarel\"\nset trigger thickness of mini dock 2 to 5\ntrigger thickness of mini "
         "dock 2\nend tell",
            "5"},
        {"tell application \"Lumarel\" to set trigger thickness of mini dock 2 to 0", "", 1756,
            "Trigger thickness must be from 1 through 12."},
        {"tell application \"Lumarel\"\nset trigger delay of mini dock 2 to 0.5\ntrigger delay of mini dock "
         "2\n"
         "end tell",
            "0.5"},
        {"tell application \"Lumarel\" to set trigger delay of mini dock 2 to 3", "", 1757,
            "Trigger delay must be from 0 through 1 second."},
        {"tell application \"Lumarel\"\nset auto hide delay of mini dock 2 to 12.5\nauto hide delay of mini "
         "dock "
         "2\nend tell",
            "12.5"},
        {"tell application \"Lumarel\" to set auto hide delay of mini dock 2 to -1", "", 1758,
            "Auto-hide delay must be from 0 through 999 seconds."},
        {"tell application \"Lumarel\"\nset palette of mini dock 2 to true\npalette of mini dock 2\nend tell",
            "true"},
        // A palette value that is no Boolean changes nothing and is noted in the history only.
        {"tell application \"Lumarel\"\nset palette of mini dock 2 to \"yes\"\npalette of mini dock 2\nend "
         "tell",
            "true"},
        {"tell application \"Lumarel\" to set palette of mini dock 2 to \"yes\"", "yes"},
        {"tell application \"Lumarel\" to last AppleScript command",
            "~Command: set palette\\nStatus: Error\\nResult: Mini dock palette mode could not be updated "
            "because "
            "the value was not boolean\\.\\nTime: .+"},
        {"tell application \"Lumarel\"\nset accessibility mode of mini dock 2 to true\naccessibility mode of "
         "mini "
         "dock 2\nend tell",
            "true"},
        {"tell application \"Lumarel\"\nset speak labels on hover of mini dock 2 to true\nspeak labels on "
         "hover "
         "of mini dock 2\nend tell",
            "true"},
        // The silent setters raise no error: a number is a name as the language writes it, a value that is
        // no boolean changes nothing.
        {"tell application \"Lumarel\"\nset name of mini dock 2 to 5\nset n to name of mini dock 2\nset name "
         "of mini dock 2 to \"Desk\"\nend tell\nn",
            "5"},
        {"tell application \"Lumarel\"\nset enabled of mini dock 2 to \"yes\"\nenabled of mini dock 2\nend "
         "tell",
            "true"},
        {"tell application \"Lumarel\"\nset default of mini dock 2 to \"x\"\ndefault of mini dock 2\nend "
         "tell",
            "true"},
        {"tell application \"Lumarel\"\nset speak labels on hover of mini dock 2 to \"no\"\nspeak labels on "
         "hover of mini dock 2\nend tell",
            "true"},
        {"tell application \"Lumarel\" to tell mini dock 2 to get {edge, label mode, icon size, trigger "
         "thickness}",
            "left, Hover Bubble, 64, 5"},
        {"tell application \"Lumarel\" to set id of mini dock 2 to \"not an id\"", "", 1751,
            "Mini-dock ID must be a valid UUID."},
        {"tell application \"Lumarel\" to set id of mini dock 2 to \"%WORK%\"", "", 1752,
            "The mini-dock ID is already in use or the mini dock no longer exists."},
        {"tell application \"Lumarel\"\nset id of mini dock 2 to \"%HOME%\"\nname of mini dock id "
         "\"%HOME%\"\nend "
         "tell",
            "Desk"},
        {"tell application \"Lumarel\" to revert settings backup (settings backups whose reason is \"Before "
         "the "
         "table\")",
            "~settings backup id \"[^\"]+\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to tell mini dock 2 to get {name, edge, icon size, palette}",
            "Home, right, 48, false"},
        // The revert kept a copy of what it replaced.
        {"tell application \"Lumarel\" to count (settings backups whose reason starts with \"Before "
         "restoring\")",
            "1"},
        {"tell application \"Lumarel\" to delete (settings backups whose reason starts with \"Before "
         "restoring\")",
            ""},
        {"tell application \"Lumarel\" to count (settings backups whose reason starts with \"Before "
         "restoring\")",
            "0"},
        {"tell application \"Lumarel\" to count (settings backups whose reason is \"Before the table\")",
            "1"},
        {"tell application \"Lumarel\" to delete settings backup \"no such backup\"", "", 1304, nullptr},
    });

    // A dock item's properties set.
    runRows({
        {"tell application \"Lumarel\"\nset name of dock item 1 of mini dock 1 to \"Writer\"\nname of dock "
         "item 1 "
         "of mini dock 1\nend tell",
            "Writer"},
        {"tell application \"Lumarel\" to set name of dock item 1 of mini dock 1 to \"  \"", "", 1731,
            "Set dock item name failed because the name is empty."},
        {"tell application \"Lumarel\"\nset target of dock item \"News\" of mini dock 2 to "
         "\"https://example.net/\"\ntarget of dock item \"News\" of mini dock 2\nend tell",
            "https://example.net/"},
        {"tell application \"Lumarel\" to set target of dock item \"News\" of mini dock 2 to \"not a url\"",
            "", 1732, "~Set dock item target failed because .+"},
        {"tell application \"Lumarel\"\nset script source of dock item \"Greet\" of mini dock 2 to \"return "
         "2\"\nscript source of dock item \"Greet\" of mini dock 2\nend tell",
            "return 2"},
        {"tell application \"Lumarel\" to set script source of dock item \"Hello\" of mini dock 1 to "
         "\"echo\"",
            "", 1733, "Set script source failed because the dock item is not an AppleScript item."},
        {"tell application \"Lumarel\"\nset scripting position of dock item \"Hello\" of mini dock 1 to "
         "1\nname of "
         "dock items of mini dock 1\nend tell",
            "Hello, Writer, Tools, "},
        {"tell application \"Lumarel\"\nset scripting position of dock item \"Hello\" of mini dock 1 to "
         "\"end\"\n"
         "scripting position of dock item \"Hello\" of mini dock 1\nend tell",
            "4"},
        {"tell application \"Lumarel\" to set scripting position of dock item \"Hello\" of mini dock 1 to "
         "\"middle\"",
            "", 1761, nullptr},
        {"tell application \"Lumarel\"\nset bbedit project folder of dock item \"Tools\" of mini dock 1 to "
         "true\n"
         "bbedit project folder of dock item \"Tools\" of mini dock 1\nend tell",
            "true"},
        {"tell application \"Lumarel\"\nset lumarel auto folder of dock item \"Tools\" of mini dock 1 to "
         "true\n"
         "lumarel auto folder of dock item \"Tools\" of mini dock 1\nend tell",
            "true"},
        {"tell application \"Lumarel\" to set lumarel auto folder of dock item \"Writer\" of mini dock 1 to "
         "true",
            "", 1742, nullptr},
    });

    // Adding, making, duplicating and moving items; Spare starts empty.
    runRows({
        {"tell application \"Lumarel\" to add path \"%FILES%/notes.txt\" to mini dock \"Spare\"",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to tell dock item 1 of mini dock \"Spare\" to get {name, kind, "
         "target}",
            "notes.txt, File, %FILES%/notes.txt"},
        {"tell application \"Lumarel\" to add path \"%FILES%/Docs\" to mini dock \"Spare\" named \"Papers\"",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to add path \"%FILES%/none.txt\" to mini dock \"Spare\"", "", 1513,
            "Add path failed because the path \"%FILES%/none.txt\" could not be found."},
        {"tell application \"Lumarel\" to add path \"%FILES%/notes.txt\" to mini dock \"Gone\"", "", 1511,
            "Add path failed because the target mini dock or folder could not be resolved."},
        {"tell application \"Lumarel\" to add path \"%FILES%/notes.txt\"", "", 1511,
            "Add path failed because the target mini dock or folder could not be resolved."},
        {"tell application \"Lumarel\" to add url \"https://example.org/a\" to mini dock \"Spare\" named "
         "\"A\" "
         "before dock item 1 of mini dock \"Spare\"",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to add url \"https://example.org/b\" to dock item \"Tools\" of mini "
         "dock "
         "\"Work\" named \"B\" after dock item \"Notes\" of dock item \"Tools\" of mini dock \"Work\"",
            "~dock item id \"%ID%\" of dock item id \"%TOOLS%\" of mini dock id \"%WORK%\" of application "
            "\"Lumarel\""},
        {"tell application \"Lumarel\" to name of dock items of dock item \"Tools\" of mini dock \"Work\"",
            "Notes, B, Site"},
        {"tell application \"Lumarel\" to add url \"no scheme here\" to mini dock \"Spare\"", "", 1524,
            "~Add url failed because the supplied URL is invalid or missing a supported scheme \\(.+\\)\\."},
        {"tell application \"Lumarel\" to add url 5 to mini dock \"Spare\"", "", 1522,
            "Add url failed because the direct parameter must be a URL string."},
        {"tell application \"Lumarel\" to add url \"https://example.org/c\" to dock item \"Writer\" of mini "
         "dock "
         "\"Work\"",
            "", 1521, "Add url failed because the target mini dock or folder could not be resolved."},
        {"tell application \"Lumarel\" to add separator to mini dock \"Spare\"",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to add separator to mini dock \"Gone\"", "", 1531,
            "Add separator failed because the target mini dock or folder could not be resolved."},
        {"tell application \"Lumarel\" to add application \"/usr/bin/true\" to mini dock \"Spare\" named "
         "\"True\"",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to add application \"/usr/bin/true\" to mini dock \"Gone\"", "", 1502,
            "Add application failed because the target mini dock or folder could not be resolved."},
        {"tell application \"Lumarel\" to add application \"/usr/bin/true\" to mini dock \"Spare\" before "
         "dock "
         "item 9 of mini dock \"Spare\"",
            "", 1503, "Add failed because the referenced dock item index is out of range."},
        {"tell application \"Lumarel\" to name of dock items of mini dock \"Spare\"",
            "A, notes.txt, Papers, , True"},
        {"tell application \"Lumarel\" to kind of dock items of mini dock \"Spare\"",
            "URL, File, Folder, Separator, Application"},
        {"tell application \"Lumarel\" to make new dock item kind \"url\" to mini dock \"Spare\" position 1 "
         "named "
         "\"Made\" target \"https://example.org/m\"",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to name of dock item 1 of mini dock \"Spare\"", "Made"},
        {"tell application \"Lumarel\" to make new dock item to mini dock \"Spare\"", "", 1921,
            "Make new dock item requires kind and a destination mini dock."},
        {"tell application \"Lumarel\" to make new dock item kind \"url\" to dock item 1 of mini dock "
         "\"Spare\"",
            "", 1921, "Make new dock item requires kind and a destination mini dock."},
        {"tell application \"Lumarel\" to make new dock item kind \"nonsense\" to mini dock \"Spare\"", "",
            1922, nullptr},
        {"tell application \"Lumarel\" to duplicate dock item (dock item \"News\" of mini dock \"Home\") to "
         "mini "
         "dock \"Spare\" position \"end\" named \"News copy\"",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to tell last dock item of mini dock \"Spare\" to get {name, target}",
            "News copy, https://example.net/"},
        {"tell application \"Lumarel\" to (id of last dock item of mini dock \"Spare\") is not \"%NEWS%\"",
            "true"},
        {"tell application \"Lumarel\" to duplicate dock item (dock item \"News\" of mini dock \"Home\") to "
         "mini "
         "dock \"Gone\"",
            "", -1728, "Can’t get mini dock \"Gone\"."},
        {"tell application \"Lumarel\" to duplicate dock item (mini dock \"Home\")", "", 1931,
            "Duplicate dock item requires a dock item reference."},
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to move dock item \"True\" before dock "
         "item "
         "\"Made\"",
            "Dock item moved."},
        {"tell application \"Lumarel\" to name of dock item 1 of mini dock \"Spare\"", "True"},
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to move dock item \"True\" after dock "
         "item "
         "\"A\"",
            "Dock item moved."},
        {"tell application \"Lumarel\" to name of dock items 1 thru 3 of mini dock \"Spare\"",
            "Made, A, True"},
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to move dock item \"True\" before dock "
         "item "
         "\"A\" after dock item \"Made\"",
            "", 1815,
            "Move failed because both 'before' and 'after' were supplied. Only one destination may be used."},
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to move dock item \"True\"", "", 1815,
            "Move failed because neither 'before' nor 'after' was supplied."},
        // Inside the tell, `mini dock "Home"` is looked for inside Spare, as every reference there is.
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to move dock item \"True\" before dock "
         "item "
         "\"News\" of mini dock \"Home\"",
            "", 1815, "Add failed because the dock item reference could not be resolved."},
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to move dock item \"True\" before dock "
         "item "
         "\"Gone\"",
            "", 1815, "Add failed because the referenced dock item name could not be resolved."},
    });

    // Opening, running and removing items; deleting them.
    runRows({
        {"tell application \"Lumarel\" to tell mini dock \"Work\" to open dock item id \"%GAP%\"", "", 1704,
            "Open failed because the dock item is a separator."},
        {"tell application \"Lumarel\" to tell mini dock \"Work\" to open dock item \"Hello\"",
            "Dock item opened."},
        {"tell application \"Lumarel\" to tell mini dock \"Work\" to run dock item \"Hello\"",
            "Ran dock item \"Hello\"."},
    });
    // The run is logged once the script ends, which a busy machine may delay past the next row.
    const ToolRun shellLog = runUntil(
        desktop, QStringLiteral("tell application \"Lumarel\" to shell log"),
        [](const ToolRun& run) { return run.output.contains(QLatin1String("Hello")); }, scriptLimitMs);
    EXPECT_TRUE(shellLog.output.contains(QLatin1String("Hello"))) << shellLog.output.toStdString();
    runRows({
        {"tell application \"Lumarel\" to tell mini dock \"Work\" to run dock item 3", "", 1714,
            "Open failed because the dock item is a separator."},
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to remove dock item \"Made\"",
            "Dock item removed."},
        // A reference that names nothing is the lookup's error, as for any object.
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to remove dock item \"Gone\"", "", -1728,
            "~Can’t get dock item \"Gone\".*"},
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to delete dock item \"A\"", ""},
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to delete {dock item \"True\", dock item "
         "2}",
            ""},
        {"tell application \"Lumarel\" to name of dock items of mini dock \"Spare\"", "Papers, , News copy"},
        // Telling many items asks each term of all of them.
        {"tell application \"Lumarel\"\ntell dock items of mini dock \"Spare\" to set r to {name, id}\nend "
         "tell\n"
         "{count of r, count of item 2 of r, item 1 of r}",
            "2, 3, Papers, , News copy"},
        {"tell application \"Lumarel\" to tell (dock items of mini dock \"Work\" whose name is \"Hello\") to "
         "get "
         "{name, id}",
            "Hello, %HELLO%"},
        // By position: one position is the delete command's; several are all checked before anything goes.
        {"tell application \"Lumarel\" to delete dock item 9 of mini dock \"Spare\"", "", 1305,
            "~Delete failed because the target could not be resolved to a dock item\\.\\n(?s).*"},
        {"tell application \"Lumarel\" to delete dock items 2 thru 4 of mini dock \"Spare\"", "", 1207,
            "Delete failed because dock item index 4 is out of range for mini dock \"Spare\"."},
        {"tell application \"Lumarel\" to name of dock items of mini dock \"Spare\"", "Papers, , News copy"},
        {"tell application \"Lumarel\" to delete dock item 2 of mini dock \"Spare\"", ""},
        // Positions a folder does not have are passed over.
        {"tell application \"Lumarel\" to delete dock items 1 thru 3 of dock item \"Papers\" of mini dock "
         "\"Spare\"",
            ""},
        {"tell application \"Lumarel\" to name of dock items of mini dock \"Spare\"", "Papers, News copy"},
        // Items that pass a test, by their positions.
        {"tell application \"Lumarel\" to delete (dock items of mini dock \"Spare\" whose name is \"News "
         "copy\")",
            ""},
        {"tell application \"Lumarel\" to delete every dock item of mini dock \"Spare\" whose name is "
         "\"Gone\"",
            ""},
        {"tell application \"Lumarel\" to name of dock items of mini dock \"Spare\"", "Papers"},
        {"tell application \"Lumarel\" to delete every dock item of mini dock \"Spare\" whose name starts "
         "with "
         "\"pap\"",
            ""},
        {"tell application \"Lumarel\" to count dock items of mini dock \"Spare\"", "0"},
        // Delete takes its Mini-Dock from the receiver: an item inside a folder is removed instead.
        {"tell application \"Lumarel\" to delete dock item \"B\" of dock item \"Tools\" of mini dock "
         "\"Work\"",
            "", 1304, "~Delete failed because the target mini dock could not be resolved\\.\\n(?s).*"},
        {"tell application \"Lumarel\" to tell dock item \"Tools\" of mini dock \"Work\" to remove dock item "
         "\"B\"",
            "Dock item removed."},
        {"tell application \"Lumarel\" to name of dock items of dock item \"Tools\" of mini dock \"Work\"",
            "Notes, Site"},
        {"tell application \"Lumarel\" to delete mini dock \"Gone\"", "", 1304,
            "~Delete failed because the target mini dock could not be resolved\\.\\nevaluatedReceivers => "
            ".*\\n"
            "directParameter => .*\\nevaluatedArguments\\[\"----\"\\] => .*"},
        {"tell application \"Lumarel\" to tell mini dock \"Spare\" to delete dock item \"Gone\"", "", 1305,
            "~Delete failed because the target could not be resolved to a dock item\\.\\nevaluatedReceivers "
            "=> "
            ".*\\ndirectParameter => .*\\nevaluatedArguments\\[\"----\"\\] => .*"},
        {"tell application \"Lumarel\" to apply factory defaults to mini dock \"Spare\"",
            "Factory defaults applied."},
        {"tell application \"Lumarel\" to apply factory defaults to dock item 1 of mini dock \"Spare\"", "",
            1422, "Apply factory defaults failed because the 'to' parameter was not a mini dock reference."},
        {"tell application \"Lumarel\" to apply factory defaults", "", 1422,
            "Apply factory defaults failed because the 'to' parameter was not a mini dock reference."},
        {"tell application \"Lumarel\" to apply my defaults to mini dock \"Spare\"", "", 1433,
            "Apply my defaults failed because no user default mini dock is set."},
        {"tell application \"Lumarel\" to apply my defaults to mini dock \"Gone\"", "", 1432,
            "Apply my defaults failed because the 'to' parameter was not a mini dock reference."},
        {"tell application \"Lumarel\" to set default of mini dock \"Home\" to true", "true"},
        {"tell application \"Lumarel\" to apply my defaults to mini dock \"Spare\"", "My defaults applied."},
        {"tell application \"Lumarel\" to name of dock items of mini dock \"Spare\"", "News, Greet"},
        {"tell application \"Lumarel\" to target of dock item 1 of mini dock \"Spare\"",
            "https://example.net/"},
        {"tell application \"Lumarel\" to (id of dock item 1 of mini dock \"Spare\") is not \"%NEWS%\"",
            "true"},
    });

    // The hierarchy of the application, a Mini-Dock or an item's branch, in each layout.
    runRows({
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Home\" output format \"csv\"",
            "\"Depth\",\"Type\",\"Name\",\"Hierarchical Path\",\"Target\"\n"
            "\"0\",\"Lumarel\",\"Lumarel\",\"Lumarel\",\"\"\n"
            "\"1\",\"Mini Dock\",\"Home\",\"Lumarel/mini dock “Home”\",\"\"\n"
            "\"2\",\"URL\",\"News\",\"Lumarel/mini dock “Home”/“News”\",\"https://example.net/\"\n"
            "\"2\",\"AppleScript\",\"Greet\",\"Lumarel/mini dock “Home”/“Greet”\",\"\""},
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Home\" output format \" Tab-Separated "
         "Values "
         "\"",
            "Depth\tType\tName\tHierarchical Path\tTarget\n0\tLumarel\tLumarel\tLumarel\t\n"
            "1\tMini Dock\tHome\tLumarel/mini dock “Home”\t\n"
            "2\tURL\tNews\tLumarel/mini dock “Home”/“News”\thttps://example.net/\n"
            "2\tAppleScript\tGreet\tLumarel/mini dock “Home”/“Greet”\t"},
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Home\"",
            "Lumarel\n└── Mini Dock “Home”\n    ├── URL “News”\n    └── AppleScript “Greet”"},
        // The formats written bare, as the README lists them, are the program's enumerators.
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Home\" output format directory tree",
            "Lumarel\n└── Mini Dock “Home”\n    ├── URL “News”\n    └── AppleScript “Greet”"},
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Home\" output format markdown",
            "Lumarel\n\n# **Mini Dock “Home”**\n- News\n- Greet"},
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Home\" output format csv",
            "~\"Depth\",\"Type\",(?s).*"},
        {"tell application \"Lumarel\" to tell mini dock \"Home\" to build hierarchy output format "
         "\"markdown\"",
            "Lumarel\n\n# **Mini Dock “Home”**\n- News\n- Greet"},
        {"tell application \"Lumarel\" to build hierarchy dock item \"Site\" of dock item \"Tools\" of mini "
         "dock "
         "\"Work\" output format \"TREE\"",
            "Lumarel\n└── Mini Dock “Work”\n    └── Smart Folder “Tools”\n        └── URL “Site”"},
        {"tell application \"Lumarel\" to build hierarchy output format \"tree\"",
            "~Lumarel\\n├── Mini Dock “Work”\\n(?s).*\\n└── Mini Dock “Spare”\\n    ├── URL “News”\\n    └── "
            "AppleScript “Greet”"},
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Home\" output format \"md\"", "", 2701,
            "Build hierarchy requires CSV, TSV, directory tree, or Markdown as its output format."},
        {"tell application \"Lumarel\" to build hierarchy settings backup 1", "", 2702,
            "Build hierarchy requires the Lumarel application, a mini dock, a folder, or a dock item."},
        // A Mini-Dock that never existed is no object at all.
        {"tell application \"Lumarel\" to build hierarchy mini dock \"Gone\"", "", -1728,
            "Can’t get mini dock \"Gone\"."},
    });

    // Mini-Docks made (first in the list), copied (after their source), reordered, exported, imported
    // and deleted.
    runRows({
        {"tell application \"Lumarel\" to make new mini dock named \"Fresh\"",
            "~mini dock id \"%ID%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to name of every mini dock", "Fresh, Work, Home, Spare"},
        {"tell application \"Lumarel\" to duplicate mini dock \"Home\"",
            "~mini dock id \"%ID%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to name of every mini dock", "Fresh, Work, Home, Home-1, Spare"},
        {"tell application \"Lumarel\" to name of dock items of mini dock \"Home-1\"", "News, Greet"},
        {"tell application \"Lumarel\" to reposition mini dock \"Fresh\" after mini dock id \"%SPARE%\"",
            "~mini dock id \"%ID%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to name of every mini dock", "Work, Home, Home-1, Spare, Fresh"},
        {"tell application \"Lumarel\" to reposition mini dock \"Fresh\" before mini dock \"Home\"",
            "~mini dock id \"%ID%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to name of every mini dock", "Work, Fresh, Home, Home-1, Spare"},
        {"tell application \"Lumarel\" to reposition mini dock \"Fresh\"", "", 2213,
            "Move mini dock failed because neither 'before' nor 'after' was supplied."},
        {"tell application \"Lumarel\" to reposition mini dock \"Fresh\" before mini dock \"Gone\"", "", 2213,
            "Reposition mini dock failed because the reference mini dock name could not be resolved."},
        {"tell application \"Lumarel\" to reposition mini dock \"Fresh\" before mini dock 9", "", 2213,
            "Reposition mini dock failed because the reference mini dock index is out of range."},
        {"tell application \"Lumarel\" to reposition mini dock \"Fresh\" before \"Work\"", "", 2213,
            "Reposition mini dock failed because the reference mini dock could not be resolved."},
        {"tell application \"Lumarel\" to reposition mini dock \"Fresh\" before mini dock 1 after mini dock "
         "2",
            "", 2213,
            "Move mini dock failed because both 'before' and 'after' were supplied. Only one destination may "
            "be "
            "used."},
        {"tell application \"Lumarel\" to name of every mini dock", "Work, Fresh, Home, Home-1, Spare"},
        {"tell application \"Lumarel\" to export mini dock \"Home\" as \"home export\"",
            "~Exported mini dock \"Home\" to .+\\.json\\."},
        {"tell application \"Lumarel\" to tell mini dock \"Home\" to export mini dock as \"home export\"",
            "~Exported mini dock \"Home\" to .+\\.json\\."},
        {"tell application \"Lumarel\" to export mini dock (mini dock \"Home\") as \"home paren\"",
            "~Exported mini dock \"Home\" to home paren\\.json\\."},
        {"tell application \"Lumarel\" to export mini dock \"Home\"", "", 2402,
            "Export mini dock failed because the file name was missing."},
        {"tell application \"Lumarel\" to import mini docks from \"home export\"",
            "Imported 1 mini dock(s)."},
        {"tell application \"Lumarel\" to count mini docks", "6"},
        {"tell application \"Lumarel\" to count (mini docks whose name starts with \"Home\")", "3"},
        {"tell application \"Lumarel\" to import mini docks from \"no such export\"", "", 2503,
            "Import mini docks failed because the file could not be found in Lumarel's Exports folder."},
        {"tell application \"Lumarel\" to import mini docks", "", 2501,
            "Import mini docks failed because the file name was missing."},
        // The same Mini-Dock named twice: the later entry deletes it, the earlier one finds it gone.
        {"tell application \"Lumarel\" to delete {mini dock \"Fresh\", mini dock \"Fresh\"}", "", 1306,
            "Delete mini dock failed because the target mini dock no longer exists."},
        {"tell application \"Lumarel\" to exists mini dock \"Fresh\"", "false"},
        {"tell application \"Lumarel\" to delete (mini docks whose name starts with \"Home-\")", ""},
        {"tell application \"Lumarel\" to name of every mini dock", "Work, Home, Spare"},
    });
    // Revealing answers its sentence only when the desktop could open the folder; a desktop without a
    // handler for folders gets the failure.
    const ToolRun reveal
        = runScript(desktop, QStringLiteral("tell application \"Lumarel\" to reveal exports folder"));
    if (reveal.exitCode == 0) {
        EXPECT_EQ(reveal.output, QStringLiteral("Opened Lumarel Exports folder."));
    } else {
        EXPECT_EQ(reveal.errorNumber, 2602) << reveal.errors.toStdString();
        EXPECT_EQ(reveal.errorMessage,
            QStringLiteral("Reveal exports folder failed because the Exports folder could not be opened."));
    }

    // The settings window, on screen since `show settings`, placed and sized by scripts. Its width is
    // its own: only the height follows.
    runRows({
        {"tell application \"Lumarel\"\nset bounds of settings window 1 to {100, 120, 1300, 720}\nbounds of "
         "settings window 1\nend tell",
            "~100, 120, \\d+, 720"},
        {"tell application \"Lumarel\" to tell settings window 1 to get {position, height}", "100, 120, 600"},
        {"tell application \"Lumarel\"\nset position of settings window 1 to {50, 60}\nset height of "
         "settings "
         "window 1 to 640\ntell settings window 1 to get {position, height}\nend tell",
            "50, 60, 640"},
        {"tell application \"Lumarel\"\nset b to bounds of settings window 1\nset w to width of settings "
         "window "
         "1\nend tell\n(item 3 of b) - (item 1 of b) = w",
            "true"},
        // A missing coordinate counts as 0.
        {"tell application \"Lumarel\"\nset position of settings window 1 to {5}\nposition of settings "
         "window "
         "1\nend tell",
            "5, 0"},
        {"tell application \"Lumarel\" to set position of settings window 1 to 5", "", 2302, nullptr},
        {"tell application \"Lumarel\" to set bounds of settings window 1 to {1, 2, 3}", "", 2334,
            "Settings window bounds update failed because right and bottom must be greater than x and y."},
        {"tell application \"Lumarel\" to set bounds of settings window 1 to {1, 2, 3, 9999999999}", "", 2332,
            nullptr},
        {"tell application \"Lumarel\" to set bounds of settings window 1 to {100, 100, 50, 300}", "", 2334,
            "Settings window bounds update failed because right and bottom must be greater than x and y."},
        {"tell application \"Lumarel\" to set width of settings window 1 to 0", "", 2312,
            "Settings window update failed because width must be greater than zero."},
        {"tell application \"Lumarel\" to set height of settings window 1 to -3", "", 2322,
            "Settings window update failed because height must be greater than zero."},
        {"tell application \"Lumarel\" to tell settings window 1 to get {position, height}", "5, 0, 640"},
        // Launch at login: the only application property a script sets.
        {"tell application \"Lumarel\"\nset launch at login to false\nlaunch at login\nend tell", "false"},
        {"tell application \"Lumarel\"\nset launch at login to true\nlaunch at login\nend tell", "true"},
    });

    // Running a folder of scripts: unattended with its summary, its refusals, a reply that outlasts
    // its timeout while the run goes on, and the interactive form that answers at once.
    runRows({
        {"tell application \"Lumarel\" to execute scripts automatically \"%FILES%/scripts\"",
            "~(?s).*hello.*"},
        // A run whose result is large completes, and its whole result comes back.
        {"tell application \"Lumarel\" to execute scripts automatically \"%FILES%/large\"",
            "~large\\.applescript\\n\"(?:x{32768}){256}end\""},
        {"tell application \"Lumarel\" to execute scripts automatically \"%FILES%/none\"", "", 2802,
            "The specified scripts directory does not exist."},
        {"tell application \"Lumarel\" to execute scripts automatically \"%FILES%/notes.txt\"", "", 2803,
            "The specified path is not a directory."},
        {"tell application \"Lumarel\" to execute scripts automatically \"%FILES%/Docs\"", "", 2804,
            "No supported scripts were found in the specified directory."},
        {"tell application \"Lumarel\"\nwith timeout of 2 seconds\ntry\nexecute scripts automatically "
         "\"%FILES%/slow\"\non error m number n\nreturn {n, m}\nend try\nend timeout\nend tell",
            "-1712, AppleEvent timed out."},
        {"tell application \"Lumarel\" to ping", "Lumarel is responding."},
        {"tell application \"Lumarel\" to execute scripts automatically \"%FILES%/scripts\"", "", 2805,
            "Another script collection is already running."},
    });
    const ToolRun after = runUntil(
        desktop,
        expand(QStringLiteral(
            "tell application \"Lumarel\" to execute scripts automatically \"%FILES%/scripts\"")),
        [](const ToolRun& run) { return run.errorNumber != 2805; }, scriptLimitMs);
    EXPECT_EQ(after.exitCode, 0) << "the slow run ends: " << after.errors.toStdString();
    runRows({
        {"tell application \"Lumarel\" to execute scripts interactively \"%FILES%/scripts\"",
            "Accepted interactive execution request for %FILES%/scripts."},
    });

    // Two items with one name: a name reference is the first of them, for every command. Spare holds
    // News and Greet.
    runRows({
        {"tell application \"Lumarel\" to name of dock items of mini dock \"Spare\"", "News, Greet"},
        {"tell application \"Lumarel\" to duplicate dock item (dock item \"News\" of mini dock \"Spare\")",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\"\nset name of dock item \"News\" of mini dock \"Spare\" to \"First\"\n"
         "name of dock items of mini dock \"Spare\"\nend tell",
            "First, News, Greet"},
        {"tell application \"Lumarel\" to set name of dock item \"First\" of mini dock \"Spare\" to \"News\"",
            "News"},
        {"tell application \"Lumarel\" to remove dock item (dock item \"News\" of mini dock \"Spare\")",
            "Dock item removed."},
        {"tell application \"Lumarel\" to name of dock items of mini dock \"Spare\"", "News, Greet"},
        {"tell application \"Lumarel\" to add path \"%FILES%/Docs\" to mini dock \"Spare\" named \"Twin\"",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to add path \"%FILES%/Docs\" to mini dock \"Spare\" named \"Twin\"",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to add url \"https://example.org/t\" to dock item \"Twin\" of mini "
         "dock \"Spare\" named \"T\"",
            "~dock item id \"%ID%\" of dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application "
            "\"Lumarel\""},
        {"tell application \"Lumarel\" to {count dock items of dock item 3 of mini dock \"Spare\", count "
         "dock items of dock item 4 of mini dock \"Spare\"}",
            "1, 0"},
        {"tell application \"Lumarel\" to duplicate dock item (dock item \"Twin\" of mini dock \"Spare\")",
            "~dock item id \"%ID%\" of mini dock id \"%SPARE%\" of application \"Lumarel\""},
        {"tell application \"Lumarel\" to name of every dock item of dock item 4 of mini dock \"Spare\"",
            "T"},
        {"tell application \"Lumarel\" to name of (dock items of mini dock \"Spare\" whose name is \"Twin\")",
            "Twin, Twin, Twin"},
        // A move takes the item its whole reference names, and fails when it cannot do what it says.
        {"tell application \"Lumarel\" to move dock item (dock item 1 of dock item \"Twin\" of mini dock "
         "\"Spare\") after dock item 1 of mini dock \"Spare\"",
            "", 1815, "Move failed because the source dock item no longer exists in the target mini dock."},
        {"tell application \"Lumarel\" to move dock item (dock item 1 of mini dock \"Spare\") before dock "
         "item 1 of mini dock \"Home\"",
            "", 1815, "Move failed because the reference dock item does not belong to the same mini dock."},
        {"tell application \"Lumarel\" to name of dock items of mini dock \"Spare\"",
            "News, Greet, Twin, Twin, Twin"},
        {"tell application \"Lumarel\" to name of dock items of dock item \"Twin\" of mini dock \"Spare\"",
            "T"},
        {"tell application \"Lumarel\" to move dock item (dock item \"Greet\" of mini dock \"Spare\") before "
         "dock item \"News\" of mini dock \"Spare\"",
            "Dock item moved."},
        {"tell application \"Lumarel\" to name of dock items 1 thru 2 of mini dock \"Spare\"", "Greet, News"},
    });

    // Commands where a value is expected, the told object's properties, references to nothing, and the
    // setters' own rules.
    runRows({
        {"tell application \"Lumarel\"\nset d to make new mini dock named \"Expr\"\nname of d\nend tell",
            "Expr"},
        {"tell application \"Lumarel\" to name of (add url \"https://example.org/e\" to mini dock \"Expr\" "
         "named \"E\")",
            "E"},
        {"tell application \"Lumarel\" to name of dock item -1 of mini dock \"Expr\"", "E"},
        {"tell application \"Lumarel\"\nset r to apply factory defaults to mini dock \"Expr\"\nr\nend tell",
            "Factory defaults applied."},
        {"tell application \"Lumarel\"\nset x to dock item 2 of mini dock \"Home\"\nget {name, kind} of x\n"
         "end tell",
            "Greet, AppleScript"},
        {"tell application \"Lumarel\" to {exists mini dock \"Expr\", exists mini dock \"Gone\", 3}",
            "true, false, 3"},
        {"tell application \"Lumarel\"\ntell mini dock \"Expr\"\nset name to \"Expr 2\"\nend tell\n"
         "{exists mini dock \"Expr\", exists mini dock \"Expr 2\"}\nend tell",
            "false, true"},
        // The name setter is silent: a blank name changes nothing.
        {"tell application \"Lumarel\"\nset name of mini dock \"Expr 2\" to \"  \"\n"
         "exists mini dock \"Expr 2\"\nend tell",
            "true"},
        {"tell application \"Lumarel\" to delete mini dock \"Expr 2\"", ""},
        {"tell application \"Lumarel\" to count (dock items of mini dock \"Gone\")", "", -1728,
            "Can’t get mini dock \"Gone\"."},
        {"tell application \"Lumarel\" to name of (dock items of mini dock \"Gone\" whose name is \"x\")", "",
            -1728, "Can’t get mini dock \"Gone\"."},
        {"tell application \"Lumarel\" to export mini dock \"Gone\" as \"gone\"", "", -1728,
            "Can’t get mini dock \"Gone\"."},
        // No desktop dock reserves an edge here: every edge is free, for scripts as for the store.
        {"tell application \"Lumarel\"\nset edge of mini dock \"Spare\" to \"bottom\"\nedge of mini dock "
         "\"Spare\"\nend tell",
            "bottom"},
        {"tell application \"Lumarel\" to set icon size of mini dock \"Spare\" to 47.5", "", -1700,
            "Can’t make 47.5 into type integer."},
        {"tell application \"Lumarel\" to add application \"%FILES%/Docs\" to mini dock \"Spare\"", "", 1503,
            "Add application failed because the path does not point to an application bundle."},
        // A value deeper than the bus can carry fails at once, not at the end of its timeout or never.
        {"tell application \"Lumarel\"\nwith timeout of 5 seconds\nbackup settings reason "
         "{{{{{{{{{{{{{{{{1}}}}}}}}}}}}}}}}\nend timeout\nend tell",
            "", -2700, "Lumarel got an error: The value is nested too deeply to be sent."},
        {"tell application \"Lumarel\" to ping", "Lumarel is responding."},
    });
}

// The same program under a window manager that sizes windows at once and moves them only when the test
// lets it, as a busy one may: a script reads back the frame it set, never one half applied.
class ScriptingUnderSlowWindowManagerTest : public ScriptingEndToEndTest
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";
        ASSERT_TRUE(desktop.start({.windowManager = false})) << "Xvfb or the session bus did not start";
        windowManager = &desktop.launch(QStringLiteral(SLOW_WINDOW_MANAGER), {}, QProcess::SeparateChannels);
        windowManagerLines.emplace(*windowManager);
        ASSERT_TRUE(windowManagerLines->waitFor(QStringLiteral("ready")))
            << windowManager->readAllStandardError().toStdString();
    }

    QProcess* windowManager = nullptr;
    std::optional<Lines> windowManagerLines;
};

TEST_F(ScriptingUnderSlowWindowManagerTest, AScriptReadsTheFrameItSetWhileTheWindowManagerMovesIt)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    runRows({{"tell application \"Lumarel\" to show settings", "Settings window opened."}});
    ASSERT_TRUE(
        waitUntil([&] { return !desktop.windows(QStringLiteral("Lumarel Settings")).isEmpty(); }, limitMs));

    const QString window = desktop.windows(QStringLiteral("Lumarel Settings")).value(0);
    const auto geometry = [&] {
        return QString::fromLatin1(
            desktop.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window})
                .value_or(QByteArray()));
    };
    // Tells the window manager, and waits for its answer: its nth of that word.
    const auto tell = [&](const char* command, const char* reply) {
        const QString answer = QString::fromLatin1(reply);
        const qsizetype before = windowManagerLines->read().count(answer);
        windowManager->write(QByteArray(command) + '\n');
        return waitUntil([&] { return windowManagerLines->read().count(answer) > before; }, limitMs);
    };
    // Applies held requests, oldest first, until the server has the window as `placed` says.
    const auto stepUntil = [&](const std::function<bool(const QString&)>& placed) {
        return waitUntil(
            [&] { return placed(geometry()) || (tell("step", "stepped") && placed(geometry())); }, limitMs);
    };

    // The move and the new size are held; the program hears of the move (at the old size) only after
    // it asked for the size, and of the size after that. Reads in between answer what the script set
    // last (y-up: the bottom edge 60 points above the screen's bottom, 800 - 60 - 640 from the top).
    ASSERT_TRUE(tell("hold", "holding"));
    const char* placeAndRead
        = "tell application \"Lumarel\"\nset position of settings window 1 to {50, 60}\n"
          "set height of settings window 1 to 640\ntell settings window 1 to get {position, "
          "height}\nend tell";
    const char* read = "tell application \"Lumarel\" to tell settings window 1 to get {position, height}";
    runRows({{placeAndRead, "50, 60, 640"}});
    ASSERT_TRUE(stepUntil([](const QString& at) { return at.contains(QStringLiteral("Position: 50,")); }))
        << geometry().toStdString();
    runRows({{read, "50, 60, 640"}});
    ASSERT_TRUE(stepUntil([](const QString& at) {
        return at.contains(QStringLiteral("Position: 50,100 ")) && at.contains(QStringLiteral("x640"));
    })) << geometry().toStdString();
    runRows({{read, "50, 60, 640"}});

    // Answered at once again, frames set are where the window is.
    ASSERT_TRUE(tell("release", "released"));
    runRows({
        {"tell application \"Lumarel\" to set bounds of settings window 1 to {100, 120, 1300, 720}",
            "100, 120, 1300, 720"},
        {read, "100, 120, 600"},
    });
    EXPECT_TRUE(waitUntil([&] { return geometry().contains(QStringLiteral("Position: 100,80 ")); }, limitMs))
        << geometry().toStdString();

    // Moved by hand afterwards, the window answers where it is.
    ASSERT_TRUE(desktop.run(QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), window, QStringLiteral("400"), QStringLiteral("50")}));
    const ToolRun moved = runUntil(
        desktop, QString::fromLatin1(read),
        [](const ToolRun& run) { return run.output == QStringLiteral("400, 150, 600"); }, scriptLimitMs);
    EXPECT_EQ(moved.output, QStringLiteral("400, 150, 600")) << moved.errors.toStdString();
}

// Without the program on the bus, and no way to start it, a script says so.
TEST(ScriptingWithoutProgramTest, AProgramThatIsNotRunningIsReported)
{
    for (const char* tool : {"Xvfb", "dbus-daemon", "openbox", "xprop", "xsetroot"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed; the end-to-end test needs it";
    ProgramDesktop desktop;
    ASSERT_TRUE(desktop.start()) << "Xvfb, the session bus or openbox did not start";
    // The program's words compile without it (they ship with the tools); the run reports it missing.
    for (const char* script :
        {"tell application \"Lumarel\" to ping", "tell application \"Lumarel\" to apple script log"}) {
        const ToolRun result = runScript(desktop, QString::fromUtf8(script));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1) << script;
        EXPECT_EQ(result.errorNumber, -600) << script << ": " << result.errors.toStdString();
        EXPECT_EQ(result.errorMessage, QStringLiteral("Application isn’t running."))
            << result.errors.toStdString();
    }
}

} // namespace

} // namespace lumarel
