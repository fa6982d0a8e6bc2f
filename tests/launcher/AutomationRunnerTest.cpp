/*
 * Gives files of different kinds to the automation runner and checks where each one ends up: with
 * a fake script runner, application launcher or workspace, or in a real child process. Small shell
 * scripts in a temporary folder take the place of the system tools through ToolPaths. Failures
 * reach the fixture through the runner's callback and are collected in `failures` as "title:
 * message". Child processes finish later, so their results are waited for, while what the fakes
 * were given is mostly checked at once.
 */
#include "launcher/AutomationRunner.h"
#include "launcher/ItemLauncher.h"
#include "launcher/LauncherFakes.h"
#include "platform/ToolPaths.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeApplications.h"
#include "support/FakeWorkspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

class AutomationRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Lets each AppleScript run end by itself with success, so a test need not finish it by
        // hand. The failure test replaces this before its last step.
        appleScripts.autoOutcome = RunOutcome::success({});
    }
    void TearDown() override
    {
        // These paths are kept outside the fixture. Left as they are, they would name files in a
        // temporary folder that is removed with the fixture.
        ToolPaths::setPathForTesting(ToolPaths::osascript, {});
        ToolPaths::setPathForTesting(ItemLauncher::automatorToolName, {});
    }

    // Returns the full path for use in a run. The file is closed first, so its content is on disk
    // and it is no longer open for writing when it is started. Writing the same name again
    // replaces the content.
    QString write(const QString& name, const QByteArray& content, bool executable = false)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    QStringList failures;
    QTemporaryDir dir;
    FakeAppleScriptRunner appleScripts;
    FakeShellScriptRunner shell;
    FakeApplications applications;
    FakeWorkspace workspace;
    FakeAlertPresenter alerts;
    // Declared last because it holds pointers to the fakes and its callback appends to `failures`:
    // members are built in order and destroyed in reverse, so all of these outlive the runner.
    AutomationRunner runner {{[this](const QString& title, const QString& message) {
                                  failures.append(title + QStringLiteral(": ") + message);
                              },
        &appleScripts, &shell, &applications, &workspace, &alerts}};
};

TEST_F(AutomationRunnerTest, ShellCommandHonoursTheFirstLine)
{
    using I = ShellScriptInterpreter;
    struct Case
    {
        const char* file;
        const char* source;
        // Either the interpreter is set and the other two are empty, or it is std::nullopt and the
        // program and its arguments are given literally.
        AutomationRunner::ShellCommand expected;
    };
    // A usable first line beats the extension: "a.zsh" starting with #!/bin/sh runs in sh. Without
    // one the extension decides, and ".command" means bash. An unknown program is kept as written,
    // and so is a known one with arguments: "#!/bin/bash -e" must not become plain bash, which
    // would lose the -e.
    const QList<Case> cases = {
        {"a.zsh", "#!/bin/sh\necho", {I::sh, {}, {}}},
        {"a.command", "#!/usr/bin/env zsh\necho", {I::zsh, {}, {}}},
        {"a.sh", "#! /usr/bin/python3\nprint()", {I::python3, {}, {}}},
        {"a.sh", "echo no first line", {I::sh, {}, {}}},
        {"a.zsh", "echo", {I::zsh, {}, {}}},
        {"a.bash", "echo", {I::bash, {}, {}}},
        {"a.command", "echo", {I::bash, {}, {}}},
        {"a.sh", "#!/usr/bin/perl -w\nprint",
            {std::nullopt, QStringLiteral("/usr/bin/perl"), {QStringLiteral("-w")}}},
        {"a.sh", "#!/bin/bash -e\necho", {std::nullopt, QStringLiteral("/bin/bash"), {QStringLiteral("-e")}}},
    };
    for (const Case& c : cases) {
        // Adds the script's text to a failure message, as several cases share the same file name.
        SCOPED_TRACE(c.source);
        EXPECT_EQ(
            AutomationRunner::shellCommandFor(QString::fromLatin1(c.file), QString::fromLatin1(c.source)),
            c.expected);
    }
}

TEST_F(AutomationRunnerTest, DispatchByFileKind)
{
    // Serves as both tools. Each run appends its own path and then its arguments, one per line, to
    // "recorded" in its folder.
    const QString recorder = write(QStringLiteral("recorder"),
        "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >> \"$(dirname \"$0\")/recorded\"\n", true);
    ToolPaths::setPathForTesting(ToolPaths::osascript, recorder);
    ToolPaths::setPathForTesting(ItemLauncher::automatorToolName, recorder);

    const QString applescript = write(QStringLiteral("Hello.applescript"), "display dialog \"hi\"");
    const QString compiled = write(QStringLiteral("Compiled.scpt"), "binary");
    const QString zsh = write(QStringLiteral("Tidy.zsh"), "#!/bin/sh\necho tidy\n");
    const QString command = write(QStringLiteral("Deploy.command"), "echo deploy\n");
    const QString workflow = write(QStringLiteral("Flow.workflow"), "flow");
    const QString entry = write(QStringLiteral("editor.desktop"), "[Desktop Entry]\n");
    const QString shortcut = write(QStringLiteral("Thing.shortcut"), "data");

    for (const QString& path : {applescript, compiled, zsh, command, workflow, entry, shortcut})
        runner.runAutomationEntry(path);

    // A text script runs in the helper under its name without the extension; a compiled one through the tool.
    ASSERT_EQ(appleScripts.runs.size(), 1);
    EXPECT_EQ(appleScripts.runs[0]->kind, QStringLiteral("isolated"));
    EXPECT_EQ(appleScripts.runs[0]->source, QStringLiteral("display dialog \"hi\""));
    EXPECT_EQ(appleScripts.runs[0]->displayName, QStringLiteral("Hello"));

    // The two shell scripts arrive in the order of the loop above: Tidy.zsh, whose first line asks
    // for sh, then Deploy.command, which has no such line and falls back to bash.
    ASSERT_EQ(shell.configurations.size(), 2);
    EXPECT_EQ(shell.configurations[0].interpreter, ShellScriptInterpreter::sh);
    EXPECT_EQ(shell.configurations[0].source, QStringLiteral("#!/bin/sh\necho tidy\n"));
    EXPECT_FALSE(shell.configurations[0].runInTerminal);
    EXPECT_EQ(shell.configurations[1].interpreter, ShellScriptInterpreter::bash);

    // A desktop entry is launched as an application, while a file of no known kind is left to the
    // workspace to open.
    ASSERT_EQ(applications.launches().size(), 1);
    EXPECT_EQ(applications.launches()[0].applicationPath, entry);
    EXPECT_EQ(workspace.opened(), QList<QUrl> {QUrl::fromLocalFile(shortcut)});

    const QString recorded = dir.filePath(QStringLiteral("recorded"));
    // Two tool runs write two lines each, the tool's path and the one file, which makes 4. The
    // file may not exist on the first tries, so it is opened anew each time.
    ASSERT_TRUE(waitUntil([&] {
        QFile file(recorded);
        return file.open(QIODevice::ReadOnly) && file.readAll().count('\n') == 4;
    }));
    QFile file(recorded);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The two processes run side by side, so the order of their lines is not fixed and only their
    // presence is checked.
    EXPECT_TRUE(lines.contains(compiled));
    EXPECT_TRUE(lines.contains(workflow));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AutomationRunnerTest, FailuresAreReportedWithTheirTitles)
{
    // An executable runs in its own folder and its error output is the message.
    const QString tool
        = write(QStringLiteral("tool"), "#!/bin/sh\npwd > where\necho 'it broke' >&2\nexit 1\n", true);
    runner.runAutomationEntry(tool);
    // Failures are checked by index, so each step waits for its own before the next starts;
    // otherwise two processes could report in either order.
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 1; }));
    EXPECT_EQ(failures[0], QStringLiteral("Automation Failed: it broke"));
    // The script wrote to a relative name, so finding the file here already shows the working
    // folder. The canonical path is compared because the temporary folder may be reached through a
    // link.
    QFile where(dir.filePath(QStringLiteral("where")));
    ASSERT_TRUE(where.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(where.readAll()).trimmed(), QDir(dir.path()).canonicalPath());

    // A workflow failing silently: an empty message.
    ToolPaths::setPathForTesting(
        ItemLauncher::automatorToolName, write(QStringLiteral("fails"), "#!/bin/sh\nexit 2\n", true));
    runner.runAutomationEntry(write(QStringLiteral("F.workflow"), "x"));
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 2; }));
    EXPECT_EQ(failures[1], QStringLiteral("Workflow Failed: "));

    // Error output that is not UTF-8: the tool's name.
    ToolPaths::setPathForTesting(ItemLauncher::automatorToolName,
        write(QStringLiteral("garbled"), "#!/bin/sh\nprintf '\\377\\376' >&2\nexit 2\n", true));
    runner.runAutomationEntry(dir.filePath(QStringLiteral("F.workflow")));
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 3; }));
    // The bytes 0xFF and 0xFE never occur in UTF-8, so the output cannot be shown, and the message
    // is built from the file name of the tool, "garbled".
    EXPECT_EQ(failures[2], QStringLiteral("Workflow Failed: garbled failed."));

    // A tool that cannot start.
    ToolPaths::setPathForTesting(ToolPaths::osascript, dir.filePath(QStringLiteral("missing")));
    runner.runAutomationEntry(write(QStringLiteral("C.scpt"), "x"));
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 4; }));
    // Only the title is compared, which leaves the wording of the reason open.
    EXPECT_TRUE(failures[3].startsWith(QStringLiteral("AppleScript Failed: ")));

    // Scripts that are not UTF-8, and a shell run that fails.
    runner.runAutomationEntry(write(QStringLiteral("Bad.applescript"), "\xff\xfe"));
    runner.runAutomationEntry(write(QStringLiteral("Bad.sh"), "\xff\xfe"));
    // No waiting here: both files are turned down while being read, before anything is started, so
    // the failures are there when the calls return.
    ASSERT_EQ(failures.size(), 6);
    EXPECT_TRUE(failures[4].startsWith(QStringLiteral("AppleScript Failed: ")));
    EXPECT_TRUE(failures[5].startsWith(QStringLiteral("Shell Script Failed: ")));
    EXPECT_TRUE(appleScripts.runs.isEmpty());

    runner.runAutomationEntry(write(QStringLiteral("Ok.sh"), "exit 4"));
    // Exactly one session also shows that Bad.sh never reached the shell runner, so index 0 below
    // is Ok.sh.
    ASSERT_EQ(shell.sessions.size(), 1);
    // The output becomes the message with the surrounding white space removed: "\n boom \n" is
    // reported as "boom".
    shell.finish(0, QStringLiteral("\n boom \n"), {ShellScriptRunSession::State::Phase::failed, 4});
    ASSERT_EQ(failures.size(), 7);
    EXPECT_EQ(failures[6], QStringLiteral("Shell Script Failed: boom"));

    // A text script whose run fails: its description under the AppleScript title.
    appleScripts.autoOutcome = RunOutcome::failure(QStringLiteral("Timed Out"));
    runner.runAutomationEntry(write(QStringLiteral("Slow.applescript"), "delay 100"));
    ASSERT_EQ(appleScripts.runs.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 8; }));
    EXPECT_EQ(failures[7], QStringLiteral("AppleScript Failed: Timed Out"));
}

} // namespace
} // namespace lumarel
