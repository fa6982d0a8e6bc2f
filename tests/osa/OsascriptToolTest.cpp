// The lumarel-osascript command: its outputs and exit codes.

#include "osa/ScriptFile.h"
#include "support/FakeShortcutsTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the script runner as a child process with chosen arguments, standard input and environment,
// then compares what it prints and, in most tests, its exit code. runTool() does the launching,
// and tables of cases feed it in several tests. The environment is how a test takes away the
// display, limits which applications are found, or swaps in a fake shortcuts tool, so results
// don't depend on the machine's desktop. Expected errors start with start:end offsets into the
// script text, where -e lines are joined by one line feed.
struct ToolRun
{
    QString out;
    QString err;
    int exitCode = -1;
};

// The input is written before the write channel is closed; QProcess sends what is pending first,
// and the child then sees end-of-input. With no input it sees that at once. Callers that pass no
// environment get the test process's own.
ToolRun runTool(const QStringList& arguments, const QByteArray& input = QByteArray(),
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMAREL_OSASCRIPT), arguments);
    EXPECT_TRUE(process.waitForStarted(30000));
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()), process.exitCode()};
}

// One command line with the exact output, error text and exit code it must give; `name` labels a
// failing case in the trace.
struct ToolCase
{
    const char* name;
    QStringList arguments;
    QString out;
    QString err;
    int exitCode;
};

TEST(OsascriptTool, PrintsResultsAndErrorsAsTheToolDoes)
{
    // The offsets can be counted by hand. In "error number", "set x to 1" is 10 characters and the
    // line feed makes 11, so the 18 characters of the error statement cover 11:29. The unfinished
    // string gives the empty range 11:11, at the end of the script. Words after the -e lines
    // become argv, so "x" and "y" give a count of 2 and "y" as item 2. Logged text goes to the
    // standard error and leaves the exit code at 0.
    const ToolCase cases[] = {
        {"integer", {"-e", "return 1"}, "1\n", "", 0},
        {"text is unquoted", {"-e", "return \"a \\\"b\\\"\""}, "a \"b\"\n", "", 0},
        {"source form", {"-s", "s", "-e", "return \"a\""}, "\"a\"\n", "", 0},
        {"list readable", {"-e", "return {1, \"b\", {2.5, true}}"}, "1, b, 2.5, true\n", "", 0},
        {"list in source form", {"-s", "s", "-e", "return {1, \"b\"}"}, "{1, \"b\"}\n", "", 0},
        {"record readable", {"-e", "return {name:\"x\", n:2}"}, "name:x, n:2\n", "", 0},
        {"several lines", {"-e", "set x to 2", "-e", "return x * 3"}, "6\n", "", 0},
        {"arguments",
            {"-e", "on run argv", "-e", "return {count argv, item 2 of argv}", "-e", "end run", "x", "y"},
            "2, y\n", "", 0},
        {"no result", {"-e", "set x to 1", "-e", "log x"}, "", "1\n", 0},
        {"runtime error", {"-e", "error \"boom\""}, "", "0:12: execution error: boom (-2700)\n", 1},
        {"error number", {"-e", "set x to 1", "-e", "error \"m\" number 7"}, "",
            "11:29: execution error: m (7)\n", 1},
        {"compile error", {"-e", "return \"abc"}, "",
            "11:11: script error: Expected “\"” but found end of script. (-2741)\n", 1},
        {"errors to standard output", {"-s", "o", "-e", "error \"x\""}, "0:9: execution error: x (-2700)\n",
            "", 1},
        {"unknown option", {"-q"}, "",
            "usage: lumarel-osascript [-s {h|s|e|o}] [-e statement | programfile | -] [argument ...]\n", 1},
        {"no display for a dialog", {"-e", "display dialog \"Go on?\""}, "",
            "0:23: execution error: No user interaction allowed. (-1713)\n", 1},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables have to go, or on a developer's desktop the dialog case could reach a real
    // display instead of failing with -1713.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.arguments, QByteArray(), environment);
        // Compared as UTF-8 std::string, so a mismatch is printed as readable text.
        EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
        EXPECT_EQ(run.err.toStdString(), c.err.toStdString());
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

// The additions reach the platform's layers: the clipboard through Qt wherever Qt has a screen to use (here
// the offscreen one), and nothing at all without one.
TEST(OsascriptTool, TheAdditionsReachTheDesktop)
{
    // Qt Gui wants a private runtime folder of its own.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
    offscreen.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    offscreen.remove(QStringLiteral("DISPLAY"));
    offscreen.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Copied before the offscreen platform is set, so `bare` shares the private runtime folder and
    // the missing displays but has no Qt platform to fall back on.
    QProcessEnvironment bare = offscreen;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The caller's environment may already name a platform, which would give this run a screen.
    bare.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The message without its range; each case puts its own in front, such as 0:14 for the 14
    // characters of "clipboard info".
    const QString unreachable = QStringLiteral(
        "lumarel-osascript reaches no desktop: it runs without a display, and the desktop’s sounds, speech, "
        "windows and clipboard need one. (-10000)\n");
    // Qt gives "unknown" where the system states no product version; the script is then expected
    // to answer with the kernel version.
    const QString version = QSysInfo::productVersion() == QLatin1String("unknown")
        ? QSysInfo::kernelVersion()
        : QSysInfo::productVersion();
    // The environments are held by reference, so both have to outlive the table. In the clipboard
    // case "héllo" has 5 characters: 10 bytes as UTF-16, and 6 for the string form, which fits é
    // taking two bytes in UTF-8. The program's path is expected in canonical form, with links
    // resolved.
    const struct
    {
        const char* name;
        QStringList arguments;
        const QProcessEnvironment& environment;
        QString out;
        QString err;
    } cases[] = {
        {"system version", {"-e", "system version of (system info)"}, bare, version + QLatin1Char('\n'), ""},
        {"clipboard round trip",
            {"-s", "s", "-e", "set the clipboard to \"héllo\"", "-e", "{the clipboard, clipboard info}"},
            offscreen, "{\"héllo\", {{Unicode text, 10}, {string, 6}}}\n", ""},
        {"no screen for the clipboard", {"-e", "clipboard info"}, bare, "",
            "0:14: execution error: " + unreachable},
        {"no screen for a sound", {"-e", "beep 2"}, bare, "", "0:6: execution error: " + unreachable},
        {"the program running the script", {"-e", "POSIX path of (path to current application)"}, bare,
            QFileInfo(QStringLiteral(LUMAREL_OSASCRIPT)).canonicalFilePath() + QLatin1Char('\n'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.arguments, QByteArray(), c.environment);
        EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
        EXPECT_EQ(run.err.toStdString(), c.err.toStdString());
    }
}

// A Mac application's name finds the desktop's application in that role, as the program's items do.
TEST(OsascriptTool, MacApplicationNamesFindTheDesktopsApplicationOfThatRole)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString data = root.filePath(QStringLiteral("data"));
    const QString config = root.filePath(QStringLiteral("config"));
    // Opening a file for writing doesn't create its folders, so they have to exist before `write`
    // is called.
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
    ASSERT_TRUE(QDir().mkpath(config));
    const QString files = data + QStringLiteral("/applications/files.desktop");
    // The ASSERT leaves only the lambda. The file is closed on return, so its text is on disk
    // before the tool starts.
    auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The entry both declares that it handles folders and, through mimeapps.list below, is the
    // default for them. That makes it the file manager of this small desktop.
    write(files,
        "[Desktop Entry]\nType=Application\nName=Files\nExec=/bin/true %U\nMimeType=inode/directory;\n");
    write(
        config + QStringLiteral("/mimeapps.list"), "[Default Applications]\ninode/directory=files.desktop\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    // The search folders point to a path that doesn't exist instead of being unset, because unset
    // XDG variables fall back to the system's folders and the machine's own applications would be
    // found.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("none")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), root.filePath(QStringLiteral("none")));

    // "Finder" must lead to the default handler of folders, though no entry has that name; the
    // path given back is that of the desktop entry.
    const ToolRun finder
        = runTool({QStringLiteral("-e"), QStringLiteral("POSIX path of (path to application \"Finder\")")},
            {}, environment);
    EXPECT_EQ(finder.out, files + QLatin1Char('\n')) << finder.err.toStdString();
    // The entry's own Name finds the same application, without going through a role.
    const ToolRun named
        = runTool({QStringLiteral("-e"), QStringLiteral("POSIX path of (path to application \"Files\")")}, {},
            environment);
    EXPECT_EQ(named.out, files + QLatin1Char('\n')) << named.err.toStdString();
    // Nothing that opens web pages is installed here.
    const ToolRun safari
        = runTool({QStringLiteral("-e"), QStringLiteral("path to application \"Safari\"")}, {}, environment);
    // The range 0:28 covers the whole script, since the entire expression is what fails.
    EXPECT_EQ(
        safari.err, QStringLiteral("0:28: execution error: Can’t get application \"Safari\". (-1728)\n"));
    EXPECT_EQ(safari.exitCode, 1);
}

TEST(OsascriptTool, RunsFilesAndStandardInput)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fail.applescript"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("on run argv\n  error \"bad \" & item 1 of argv\nend run\n");
    // Closing flushes the buffered text; the tool would otherwise find an empty or partial script.
    file.close();
    const ToolRun failed = runTool({path, QStringLiteral("arg")});
    // The first line with its line feed takes 12 characters and the indent 2, so the error
    // statement starts at 14; its 29 characters end at 43. A script read from a file has its path
    // in front of the range.
    EXPECT_EQ(failed.err, QStringLiteral("%1:14:43: execution error: bad arg (-2700)\n").arg(path));
    EXPECT_EQ(failed.exitCode, 1);

    const ToolRun missing = runTool({dir.filePath(QStringLiteral("none.applescript"))});
    EXPECT_EQ(missing.exitCode, 1);
    // Only the error number for a missing file is checked, not the wording around it.
    EXPECT_TRUE(missing.err.contains(QStringLiteral("(-43)")));

    // "-" selects the standard input, and the word after it still reaches the script as item 1 of
    // argv. The Japanese text checks that UTF-8 survives both ways.
    const ToolRun piped = runTool({QStringLiteral("-"), QStringLiteral("z")},
        "on run argv\nreturn \"日本語 \" & item 1 of argv\nend run\n");
    EXPECT_EQ(piped.out, QStringLiteral("日本語 z\n"));
    EXPECT_EQ(piped.exitCode, 0);
}

// A script on the standard input is read as a script file is: decoded alike, and refused past the same size
// instead of read for as long as the input goes on.
TEST(OsascriptTool, TheStandardInputIsReadAsAScriptFile)
{
    struct Case
    {
        const char* name;
        QByteArray input;
        QString out;
        QString err;
        int exitCode;
    };
    // Starts with the little-endian byte order mark, then adds each unit low byte first: é,
    // U+00E9, becomes e9 00.
    QByteArray utf16("\xff\xfe");
    for (const QChar c : QStringLiteral("return \"é\""))
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    // The byte 8e is é in Mac OS Roman and can't stand alone in UTF-8, so that case needs the
    // other decoding. The binary case gives its length, 9, because the constructor would otherwise
    // stop at the zero byte. The long input is a valid script padded with spaces to 9 bytes over
    // the limit, so its size is the only reason to refuse it.
    const Case cases[] = {
        {"UTF-16 with its byte order mark", utf16, QStringLiteral("é\n"), QString(), 0},
        {"Mac OS Roman", QByteArray("return \"\x8e\""), QStringLiteral("é\n"), QString(), 0},
        {"binary", QByteArray("return 1\0", 9), QString(),
            QStringLiteral("lumarel-osascript: the standard input is not a script text.\n"), 1},
        {"too long", QByteArray("return 1\n") + QByteArray(lumarel::osa::maxScriptFileBytes, ' '), QString(),
            QStringLiteral("lumarel-osascript: the standard input is too large for a script.\n"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool({QStringLiteral("-")}, c.input);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

// The session bus parts come from a module loaded when a script first tells the program: without it,
// such a script fails with the reason and every other script runs as before.
TEST(OsascriptTool, WithoutItsBusModuleOnlyScriptsThatTellTheProgramFail)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A path where no module exists makes loading fail, whether or not the real module is
    // installed.
    environment.insert(
        QStringLiteral("LUMAREL_TOOL_OSA_BUS_SO"), QStringLiteral("/nonexistent/lumarel-osa-bus.so"));
    // This script tells no application, so the unusable path must not affect it.
    const ToolRun plain
        = runTool({QStringLiteral("-e"), QStringLiteral("return 6 * 7")}, QByteArray(), environment);
    EXPECT_EQ(plain.out, QStringLiteral("42\n"));
    EXPECT_EQ(plain.exitCode, 0);

    const ToolRun told
        = runTool({QStringLiteral("-e"), QStringLiteral("tell application \"Lumarel\" to ping")},
            QByteArray(), environment);
    // The range 30:34 covers just "ping", the command that needed the module. Only the start is
    // compared, because the reason after the colon comes from the failed load and can vary.
    EXPECT_TRUE(told.err.startsWith(QStringLiteral(
        "30:34: execution error: Lumarel got an error: The session bus module could not be loaded: ")))
        << told.err.toStdString();
    EXPECT_EQ(told.exitCode, 1);
}

// The tool hands the user's shortcuts to scripts through the program's Shortcuts layer.
TEST(OsascriptTool, ScriptsRunTheUsersShortcuts)
{
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Has to be set before the tool runs, so that the scripts reach the fake tool and not the
    // shortcuts of whoever runs the tests.
    environment.insert(QStringLiteral("LUMAREL_TOOL_SHORTCUTS"), lumarel::writeFakeShortcutsTool(dir.path()));
    const QString inputFile = dir.filePath(QStringLiteral("in.txt"));
    QFile file(inputFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from a file");
    // The file has to be flushed before the case that passes it as input runs.
    file.close();
    // List items reach the shortcut one a line, so {"a", 2} arrives as "a", a line feed and "2".
    // The two failures differ in range: when the shortcut itself fails, 39:60 covers the whole run
    // command, while for an unknown name 43:59 covers only `shortcut "Other"`, the object that
    // couldn't be found.
    const ToolCase cases[] = {
        {"text input",
            {"-e", "tell application \"Shortcuts Events\" to run shortcut \"Resize\" with input \"photo\""},
            "Resize got photo\n", "", 0},
        {"list input one a line",
            {"-e", "tell application \"Shortcuts\"", "-e",
                "set r to run shortcut \"Resize\" with input {\"a\", 2}", "-e", "end tell", "-e", "return r"},
            "Resize got a\n2\n", "", 0},
        {"file input by its path",
            {"-e",
                QStringLiteral("tell application \"Shortcuts Events\" to run shortcut \"Resize\" with input "
                               "POSIX file \"%1\"")
                    .arg(inputFile)},
            "Resize got from a file\n", "", 0},
        {"no input", {"-e", "tell application \"Shortcuts Events\" to run shortcut \"Resize\""},
            "Resize got nothing\n", "", 0},
        {"names", {"-e", "tell application \"Shortcuts\" to return name of shortcut \"Broken\""}, "Broken\n",
            "", 0},
        {"the tool's failure", {"-e", "tell application \"Shortcuts Events\" to run shortcut \"Broken\""}, "",
            "39:60: execution error: Shortcuts got an error: It broke. (-2700)\n", 1},
        {"not a shortcut of the user",
            {"-e", "tell application \"Shortcuts Events\" to run shortcut \"Other\""}, "",
            "43:59: execution error: Shortcuts got an error: Can’t get shortcut \"Other\" of application "
            "\"Shortcuts "
            "Events\". (-1728)\n",
            1},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs in a new process with the same environment, so no script variable
        // carries over from one case to the next.
        const ToolRun run = runTool(c.arguments, {}, environment);
        EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
        EXPECT_EQ(run.err.toStdString(), c.err.toStdString());
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

} // namespace
