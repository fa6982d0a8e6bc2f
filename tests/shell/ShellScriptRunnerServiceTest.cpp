/*
 * These tests start real scripts through the runner service and check what comes back: output,
 * exit state, refusals, cancelling, and the draft handed to a terminal. ShellRunnerTest waits on
 * the event loop for each run's completion callback, then reads the session. TerminalDraftTest
 * puts a small script in place of the terminal emulator and reads back the arguments it received.
 * Tests that leave or kill child processes take the pid from the script's first output line, look
 * it up under /proc, and hold a guard that kills it at the end.
 */
#include "shell/ShellScriptRunnerService.h"

#include "platform/ToolPaths.h"
#include "shell/ShellScriptTerminalDraft.h"
#include "support/EventLoop.h"
#include "support/FakeWorkspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>

namespace lumarel {

namespace {

using Phase = ShellScriptRunSession::State::Phase;
using State = ShellScriptRunSession::State;

// Some expected messages contain curly quotes and accented letters, so the literals must be
// decoded as UTF-8.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Sets what each run needs and leaves the other fields at their defaults; tests change the
// returned copy.
ShellScriptRunConfiguration configuration(
    const QString& source, ShellScriptInterpreter interpreter = ShellScriptInterpreter::bash)
{
    ShellScriptRunConfiguration c;
    c.title = u("Test");
    c.source = source;
    c.interpreter = interpreter;
    return c;
}

class ShellRunnerTest : public ::testing::Test
{
protected:
    // Runs to the end; the session and how often the completion ran.
    std::shared_ptr<ShellScriptLiveSession> runToEnd(
        const ShellScriptRunConfiguration& c, int* completions = nullptr)
    {
        // Lives on the heap and is captured by value, because after a timeout the completion may
        // still come when this function has returned.
        auto count = std::make_shared<int>(0);
        const ShellScriptRunnerService::Result result
            = runner.run(c, [count](const std::shared_ptr<ShellScriptLiveSession>&) { ++*count; });
        // The error is read for the message just when there is one. The helper returns a value, so
        // it cannot use ASSERT and returns null after a refusal, which callers have to check.
        EXPECT_TRUE(result.ok()) << (result ? "" : result.error().message.toStdString());
        if (!result.ok())
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return *count > 0; }, 30000));
        drainEvents(); // what already happened would bring a second completion now
        if (completions)
            *completions = *count;
        return result.value();
    }

    // Declared before the runner, which holds its address, so that it is destroyed after it.
    FakeWorkspace workspace;
    ShellScriptRunnerService runner {{&workspace}};
};

TEST_F(ShellRunnerTest, EachInterpreterGetsTheScriptNameAndArguments)
{
    // The argument "y z" must arrive as one piece. What counts as the script name differs: the
    // shells see "lumarel-script" as $0, Python puts "-c" first in sys.argv, and Ruby's ARGV
    // leaves the name out.
    const struct
    {
        ShellScriptInterpreter interpreter;
        const char* source;
        const char* output;
    } cases[] = {
        {ShellScriptInterpreter::bash, "printf '%s|' \"$0\" \"$@\"", "lumarel-script|x|y z|"},
        {ShellScriptInterpreter::zsh, "printf '%s|' \"$0\" \"$@\"", "lumarel-script|x|y z|"},
        {ShellScriptInterpreter::sh, "printf '%s|' \"$0\" \"$@\"", "lumarel-script|x|y z|"},
        {ShellScriptInterpreter::python3, "import sys\nprint('|'.join(sys.argv), end='')", "-c|x|y z"},
        {ShellScriptInterpreter::ruby, "print ARGV.join('|')", "x|y z"},
    };
    for (const auto& c : cases) {
        ShellScriptRunConfiguration config = configuration(u(c.source), c.interpreter);
        config.arguments = {u("x"), u("y z")};
        const auto session = runToEnd(config);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->output(), u(c.output)) << c.source;
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // comma inside the braces.
        EXPECT_EQ(session->state(), (State {Phase::succeeded, 0}));
    }
}

TEST_F(ShellRunnerTest, ExitStatusErrorOutputEnvironmentAndFolder)
{
    QTemporaryDir folder;
    // Error output lands in the same text as normal output, in the order written. The read command
    // must fail at once for lack of input; if it waited for a terminal, the run would hang.
    ShellScriptRunConfiguration config = configuration(
        u("echo out; echo err >&2; echo \"$GREETING\"; pwd; read line || echo no-input; exit 3"));
    config.environment = {{u("GREETING"), u("hi there")}};
    // Blanks around the folder are ignored when the script starts, while commandDescription,
    // checked at the end, keeps the text as entered.
    config.workingDirectory = u("  ") + folder.path() + u("\n");
    int completions = 0;
    const auto session = runToEnd(config, &completions);
    ASSERT_TRUE(session);
    // Compares with the canonical path because the temporary folder may lie behind a symbolic
    // link.
    EXPECT_EQ(session->output(),
        u("out\nerr\nhi there\n") + QFileInfo(folder.path()).canonicalFilePath() + u("\nno-input\n"));
    EXPECT_EQ(session->state(), (State {Phase::failed, 3}));
    EXPECT_EQ(session->statusText(), u("Failed (exit 3)"));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(session->commandDescription(), u("bash in   ") + folder.path() + u("\n"));
}

// Each refusal comes back as an error from run() itself, so no session exists and there is nothing
// to wait for.
TEST_F(ShellRunnerTest, RefusesWhatCannotStartWithAClearMessage)
{
    EXPECT_EQ(runner.run(configuration(u(" \n\t "))).error().message, u("Shell script source is empty."));

    // Comments only is not empty: it runs.
    EXPECT_TRUE(runner.run(configuration(u("# nothing\n\n"))).ok());

    ShellScriptRunnerServices services;
    services.workspace = &workspace;
    // Replaces the interpreter lookup, so the missing program can be tested on a machine that has
    // Ruby.
    services.executableFor = [](ShellScriptInterpreter) { return u("/nonexistent/ruby"); };
    ShellScriptRunnerService missing(services);
    const auto result = missing.run(configuration(u("puts 1"), ShellScriptInterpreter::ruby));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, u("Ruby is not installed: /nonexistent/ruby was not found."));

    ShellScriptRunConfiguration badFolder = configuration(u("pwd"));
    badFolder.workingDirectory = u("/nonexistent/folder");
    EXPECT_EQ(runner.run(badFolder).error().message,
        u("The working directory “/nonexistent/folder” does not exist."));
}

// A process can be seen to exit while its last output still sits in the pipe. The completion must
// wait until that is read, or the final text would be missing.
TEST_F(ShellRunnerTest, OutputPrintedJustBeforeExitIsKept)
{
    // 1 MB in one go, then exit at once: everything up to the last line arrives.
    const auto session = runToEnd(configuration(u("python3 -c \"import sys; sys.stdout.write(('x' * 99 + "
                                                  "'\\n') * 10000); sys.stdout.write('the end')\"")));
    ASSERT_TRUE(session);
    const QString output = session->output();
    // 10,000 lines of 99 letters and a line break make 1,000,000 characters, and "the end" adds 7.
    EXPECT_EQ(output.size(), 100 * 10000 + 7);
    EXPECT_TRUE(output.endsWith(u("x\nthe end")));
}

// The letter takes two bytes in UTF-8, so a read that ends on an odd byte splits one. Decoding
// each chunk by itself would put replacement characters into the text.
TEST_F(ShellRunnerTest, ManyMultibyteCharactersArriveIntact)
{
    const auto session = runToEnd(
        configuration(u("import sys\nsys.stdout.buffer.write('é'.encode() * 100000)\nsys.stdout.flush()"),
            ShellScriptInterpreter::python3));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->output(), QString(100000, QChar(0xE9)));
}

TEST_F(ShellRunnerTest, EndlessOutputKeepsABoundedTail)
{
    ShellScriptRunnerServices services;
    services.workspace = &workspace;
    services.outputLimit = 64 * 1024;
    ShellScriptRunnerService bounded(services);
    const auto result = bounded.run(configuration(u("yes 'endless line'")));
    ASSERT_TRUE(result.ok());
    const auto session = result.value();
    // 4 MiB is 64 times the limit of 64 KiB, so old output has been discarded many times before
    // the run is cancelled.
    ASSERT_TRUE(waitUntil([&] { return session->outputBuffer().droppedBytes() > 4 * 1024 * 1024; }, 30000));
    session->cancel();
    ASSERT_TRUE(waitUntil([&] { return !session->hasProcess() || session->processId() == 0; }, 10000));
    // The tail may exceed the limit by a quarter, here 16 KiB.
    EXPECT_LE(session->outputBuffer().tail().size(), 64 * 1024 + 16 * 1024);
    // The session's text says that something is missing, so a reader does not take the tail for
    // the whole output.
    EXPECT_TRUE(session->output().contains(u("of earlier output dropped")));
}

// Alive and not a zombie waiting to be reaped.
bool processExists(qint64 pid)
{
    QFile stat(u("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The process name stands in parentheses and can contain ")" itself, so the text is cut after
    // the last one. From "7 (x)y) S 1" this leaves "S 1", and the first letter is the state.
    const QString fields = QString::fromLatin1(stat.readAll()).section(QLatin1Char(')'), -1).trimmed();
    return !fields.startsWith(QLatin1Char('Z'));
}

// Kills a process the test started through a script when the test ends, whatever happened.
struct ProcessGuard
{
    qint64 pid = 0;
    ~ProcessGuard()
    {
        // Zero means that there is nothing to kill, and the check is vital: kill() with pid 0
        // would signal the test's own process group, and -1 nearly every process of the user.
        if (pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
};

// The pid a script printed on its first line.
qint64 printedPid(const std::shared_ptr<ShellScriptLiveSession>& session)
{
    // Waits for the line break, not just for some output, because a pid that has arrived in part,
    // such as 12 out of 1234, would name another process. Returns 0 on timeout, as toLongLong does
    // for text that is no number, so callers assert a value above 0.
    if (!waitUntil([&] { return session->output().contains(QLatin1Char('\n')); }, 10000))
        return 0;
    return session->output().section(QLatin1Char('\n'), 0, 0).trimmed().toLongLong();
}

// The order under test is: request, death of the whole group, then a single completion. Each case
// starts a sleep in the background and prints its pid, so the child can be watched apart from the
// shell.
TEST_F(ShellRunnerTest, CancelEndsTheWholeProcessGroupBeforeSayingCancelled)
{
    const struct
    {
        const char* name;
        const char* source;
    } cases[] = {
        {"child that ends on SIGTERM", "sleep 300 &\necho $!\nwait"},
        // The shell and its child both ignore SIGTERM: only SIGKILL after the grace period ends them.
        {"child that ignores SIGTERM", "trap '' TERM\nsleep 300 &\necho $!\nwait"},
    };
    ShellScriptRunnerServices services;
    services.workspace = &workspace;
    services.terminationGrace = std::chrono::milliseconds(200);
    ShellScriptRunnerService quickRunner(services);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int completions = 0;
        ProcessGuard child;
        // Starts as true, so the test fails unless the completion has run and found the child
        // gone.
        bool childAliveAtCompletion = true;
        std::shared_ptr<ShellScriptLiveSession> finished;
        // The callback reads child.pid by reference. The pid is filled in after run() returns,
        // which is early enough because the script waits for a child that sleeps for 300 seconds.
        const auto result = quickRunner.run(
            configuration(u(c.source)), [&](const std::shared_ptr<ShellScriptLiveSession>& session) {
                ++completions;
                finished = session;
                childAliveAtCompletion = processExists(child.pid);
            });
        ASSERT_TRUE(result.ok());
        const auto session = result.value();
        child.pid = printedPid(session);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(processExists(child.pid));

        session->cancel();
        // cancel() returns at once: the run is still going and merely marked as being cancelled.
        EXPECT_TRUE(session->isCancelling());
        ASSERT_TRUE(waitUntil([&] { return completions > 0; }, 20000));
        // Looks at the moment of the completion itself; the check after it would also pass if the
        // child died slightly later.
        EXPECT_FALSE(childAliveAtCompletion);
        EXPECT_FALSE(processExists(child.pid));
        // The session's kill timer and group watch, started before, have fired by then.
        ASSERT_TRUE(waitTimerTicks(int(services.terminationGrace.count())));
        // A late kill timer or group watch must not report the same run a second time.
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(finished, session);
        EXPECT_EQ(session->state().phase, Phase::cancelled);
        EXPECT_EQ(session->statusText(), u("Cancelled"));
        EXPECT_FALSE(session->isCancelling());
        session->cancel(); // no effect any more
        EXPECT_EQ(session->state().phase, Phase::cancelled);
    }
}

TEST_F(ShellRunnerTest, QuitEndsEveryProcessOfRunsStillGoing)
{
    ShellScriptRunnerServices services;
    services.workspace = &workspace;
    services.terminationGrace = std::chrono::milliseconds(200);
    // Held by a unique_ptr so that the test can destroy the runner at a chosen moment, as quitting
    // the program would.
    auto quitting = std::make_unique<ShellScriptRunnerService>(services);
    const auto result = quitting->run(configuration(u("trap '' TERM\nsleep 300 &\necho $!\nwait")));
    ASSERT_TRUE(result.ok());
    // Guards the sleeping child in case the runner fails to end it, since it would otherwise stay
    // behind after the test.
    ProcessGuard child {printedPid(result.value())};
    ASSERT_GT(child.pid, 0);
    // Taken while the run is alive, because a session may give 0 once its process is gone.
    const qint64 shell = result.value()->processId();
    ASSERT_TRUE(processExists(shell));
    // The program quits: the runner goes, and nothing of the run may outlive it.
    quitting.reset();
    // Checked without another turn of the event loop, so the destructor has to wait out the grace
    // period, kill the group and see it gone before it returns.
    EXPECT_FALSE(processExists(child.pid));
    EXPECT_FALSE(processExists(shell));
}

// The counterpart to the quit test: when a script ends normally, a child it put in the background
// is left alone, both at the completion and when the runner is destroyed.
TEST_F(ShellRunnerTest, ChildrenLeftRunningOnPurposeOutliveTheRunAndTheProgram)
{
    auto quitting = std::make_unique<ShellScriptRunnerService>(ShellScriptRunnerServices {&workspace});
    auto count = std::make_shared<int>(0);
    // The redirections keep the child from holding the run's output pipe open after the shell has
    // exited; nohup makes it ignore a hang-up.
    const auto result = quitting->run(configuration(u("nohup sleep 300 >/dev/null 2>&1 &\necho $!")),
        [count](const std::shared_ptr<ShellScriptLiveSession>&) { ++*count; });
    ASSERT_TRUE(result.ok());
    // The child is meant to survive the runner, so this guard is what ends it.
    ProcessGuard child {printedPid(result.value())};
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(waitUntil([&] { return *count > 0; }, 10000));
    EXPECT_EQ(result.value()->state().phase, Phase::succeeded);
    EXPECT_TRUE(processExists(child.pid));
    quitting.reset();
    EXPECT_TRUE(processExists(child.pid));
}

TEST_F(ShellRunnerTest, RunOutlivesEveryHolderUntilItEnds)
{
    // The callback copies the output here because no session is kept outside the block below.
    auto done = std::make_shared<QString>();
    {
        // The result is dropped at the end of this block while the script still sleeps. The run
        // must stay alive without an outside holder and still deliver its output.
        const auto result = runner.run(configuration(u("sleep 0.2; echo late")),
            [done](const std::shared_ptr<ShellScriptLiveSession>& session) { *done = session->output(); });
        ASSERT_TRUE(result.ok());
    }
    ASSERT_TRUE(waitUntil([&] { return !done->isEmpty(); }, 10000));
    EXPECT_EQ(*done, u("late\n"));
}

TEST_F(ShellRunnerTest, SimpleRunReturnsOutputOrWhyItFailed)
{
    // Success returns the output untouched, spaces and line break included. On failure the trimmed
    // output becomes the reason, so " broken " gives "broken"; if nothing but blanks was printed,
    // a sentence with the exit code takes its place. Blank source fails through the same callback.
    const struct
    {
        const char* source;
        bool succeeded;
        const char* text;
    } cases[] = {
        {"echo '  hi  '", true, "  hi  \n"},
        {"echo '  ' ; exit 2", false, "Shell script failed with exit code 2."},
        {"echo ' broken '; exit 1", false, "broken"},
        {"   ", false, "Shell script source is empty."},
    };
    for (const auto& c : cases) {
        // Empty until the callback has run, so the wait works whether the answer comes at once or
        // later.
        std::optional<RunOutcome> outcome;
        runner.runShellScript(u(c.source), [&](RunOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 10000)) << c.source;
        EXPECT_EQ(outcome->succeeded(), c.succeeded) << c.source;
        EXPECT_EQ(c.succeeded ? *outcome->output : outcome->errorDescription, u(c.text)) << c.source;
    }
}

// Replaces the terminal emulator with a script that records its arguments next to itself. The path
// override is not part of the fixture object, so TearDown has to take it back.
class TerminalDraftTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        drafts = folder.filePath(u("drafts"));
        QDir().mkpath(drafts);
        // The fake terminal writes its arguments, one per line-terminated record, to a file.
        fakeTerminal = folder.filePath(u("fake-terminal"));
        QFile script(fakeTerminal);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each argument ends in a NUL byte, which cannot occur inside an argument, so one that
        // spans several lines is read back whole.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args\"\n");
        // Closing writes out the content, and Linux refuses to execute a file that is still open
        // for writing.
        script.close();
        QFile::setPermissions(
            fakeTerminal, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ToolPaths::setPathForTesting(ToolPaths::terminalEmulator, fakeTerminal);
        services.draftFolder = drafts;
        services.workspace = &workspace;
    }
    // Without this reset the fake path would stay in force for later tests, although its folder is
    // deleted with the fixture.
    void TearDown() override { ToolPaths::setPathForTesting(ToolPaths::terminalEmulator, {}); }

    QStringList terminalArguments()
    {
        QFile file(fakeTerminal + u(".args"));
        // The shell creates the file before the loop writes to it, so existence alone is not
        // enough and the size is checked too. A timeout gives an empty list, which the caller's
        // size check reports.
        if (!waitUntil([&] { return file.exists() && file.size() > 0; }, 10000)
            || !file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
        // The text ends in a NUL, so splitting leaves an empty last piece: "a", NUL, "b", NUL
        // gives a, b and an empty string.
        arguments.removeLast();
        return arguments;
    }

    QTemporaryDir folder;
    QString drafts;
    QString fakeTerminal;
    FakeWorkspace workspace;
    ShellScriptRunnerServices services;
};

TEST_F(TerminalDraftTest, WritesTheDraftAndOpensItInTheTerminal)
{
    ShellScriptRunnerService runner(services);
    ShellScriptRunConfiguration c = configuration(u("echo hi"), ShellScriptInterpreter::python3);
    c.runInTerminal = true;
    c.arguments = {u("a b")};
    // The quotes in this value would end a plainly quoted string and turn the middle into a
    // command; the script text checked below has to keep it as data.
    c.environment = {{u("TOKEN"), u("x'; rm -rf ~; '")}};
    int completions = 0;
    const auto result = runner.run(c, [&](const std::shared_ptr<ShellScriptLiveSession>&) { ++completions; });
    ASSERT_TRUE(result.ok());
    const auto session = result.value();
    // The completion has already run when run() returns: the session stands for opening the draft,
    // so it has no process and succeeds at once.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(session->state(), (State {Phase::succeeded, 0}));
    EXPECT_FALSE(session->hasProcess());
    EXPECT_EQ(session->commandDescription(), u("Terminal: Python 3 a b"));

    const QStringList files = QDir(drafts).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(u("^Lumarel-[0-9A-F-]{36}\\.py$")).match(files.first()).hasMatch());
    const QString path = QDir(drafts).filePath(files.first());
    QFile draft(path);
    ASSERT_TRUE(draft.open(QIODevice::ReadOnly));
    // The draft gains an interpreter line in front and a final line break; the source between them
    // is unchanged.
    EXPECT_EQ(draft.readAll(), QByteArray("#!/usr/bin/env python3\necho hi\n"));
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    EXPECT_TRUE(
        permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Nobody but the owner may read, change or run the draft.
    EXPECT_FALSE(permissions
        & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther));
    EXPECT_EQ(session->output(), u("Opened Terminal draft:\n") + path + u("\n"));

    const QStringList arguments = terminalArguments();
    ASSERT_EQ(arguments.size(), 4);
    // The terminal is given bash with one command text, the fourth argument, which sets the
    // environment and opens the draft in nano.
    EXPECT_EQ(arguments.mid(0, 3), (QStringList {u("-e"), u("/bin/bash"), u("-c")}));
    // Every quote in the value becomes '\'' inside the quoted string: close it, add an escaped
    // quote, open it again. The shell thus gets back exactly the value that was set.
    EXPECT_TRUE(arguments.at(3).contains(u("export TOKEN='x'\\''; rm -rf ~; '\\'''\n")));
    EXPECT_TRUE(arguments.at(3).contains(u("nano ") + shellQuote(path)));
    // The workspace is the way out for a missing terminal, so it must not be used here.
    EXPECT_TRUE(workspace.opened().isEmpty());
}

TEST_F(TerminalDraftTest, RefusesEnvironmentNamesAShellCannotTake)
{
    ShellScriptRunnerService runner(services);
    ShellScriptRunConfiguration c = configuration(u("echo hi"));
    c.runInTerminal = true;
    // Quoting protects a value but not the name in front of the equals sign, so a name like this
    // has to be refused. That happens before anything is written, and the draft folder stays
    // empty.
    c.environment = {{u("X=1;touch /tmp/owned;Y"), u("v")}};
    const auto result = runner.run(c);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().message.contains(u("“X=1;touch /tmp/owned;Y” is not valid")));
    EXPECT_TRUE(QDir(drafts).entryList(QDir::Files).isEmpty());
}

TEST_F(TerminalDraftTest, NoTerminalIsRecordedAsAFailureAndTheDraftOpensElsewhere)
{
    ToolPaths::setPathForTesting(ToolPaths::terminalEmulator, folder.filePath(u("no-such-terminal")));
    ShellScriptRunnerService runner(services);
    ShellScriptRunConfiguration c = configuration(u("echo hi"));
    c.runInTerminal = true;
    const auto result = runner.run(c);
    // Unlike a refused start, a missing terminal still yields a session. The failure is recorded
    // there with 127, the code shells use for a command that was not found.
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value()->state(), (State {Phase::failed, 127}));
    EXPECT_TRUE(result.value()->output().startsWith(u("No terminal could be opened")));
    EXPECT_TRUE(
        result.value()->output().contains(u("Opened the draft with its default application instead:")));
    // The draft is written before the terminal is tried, so it can still be opened through the
    // workspace. Its name ends in .bash because configuration() uses bash unless told otherwise.
    ASSERT_EQ(workspace.opened().size(), 1);
    EXPECT_TRUE(workspace.opened().first().toLocalFile().endsWith(u(".bash")));
}

TEST_F(TerminalDraftTest, UnwritableFolderIsAFileError)
{
    // The parent folder does not exist either, so writing the draft fails.
    services.draftFolder = folder.filePath(u("missing/deeper"));
    ShellScriptRunnerService runner(services);
    ShellScriptRunConfiguration c = configuration(u("echo hi"));
    c.runInTerminal = true;
    const auto result = runner.run(c);
    // Without a draft there is nothing to open, so run() itself returns the error and no session
    // is made.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().domain, ShellScriptRunnerError::domain);
    EXPECT_EQ(result.error().code, ShellScriptRunnerError::fileErrorCode);
    EXPECT_TRUE(result.error().message.contains(u("could not be written")));
}

} // namespace

} // namespace lumarel
