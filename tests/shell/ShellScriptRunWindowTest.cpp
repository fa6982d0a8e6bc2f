/*
 * Real scripts run here while the tests check what the output window says about them: waiting,
 * running, done, failed or cancelled. A runner starts the script and returns a live session, which
 * a window or the window controller then follows. Output and state arrive through the event loop,
 * so tests wait on the session or the window and, in several cases, call refreshNow before
 * comparing text. Gate files, sleeps and signal traps hold a script at a known point. The flooding
 * tests check that memory and painting stay bounded and that destroying the runner ends the
 * process.
 */
#include "shell/ShellScriptRunWindow.h"
#include "shell/ShellOutputView.h"
#include "shell/ShellScriptRunWindowController.h"
#include "shell/ShellScriptRunnerService.h"
#include "shell/ShellScriptTerminalDraft.h"

#include "support/EventLoop.h"
#include "support/FakeWorkspace.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using Phase = ShellScriptRunSession::State::Phase;

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Returns null when the run is refused. The failure is recorded with EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value, so a caller has to check before it
// dereferences.
std::shared_ptr<ShellScriptLiveSession> startRun(ShellScriptRunnerService& runner, const QString& source)
{
    ShellScriptRunConfiguration configuration;
    configuration.title = u("Window Test");
    configuration.source = source;
    const ShellScriptRunnerService::Result result = runner.run(configuration);
    EXPECT_TRUE(result.ok());
    return result ? result.value() : nullptr;
}

TEST(ShellRunWindowControllerTest, OneWindowPerRunUntilItIsClosed)
{
    FakeWorkspace workspace;
    ShellScriptRunnerService runner({&workspace});
    ShellScriptRunWindowController controller;
    const auto session = startRun(runner, u("echo hi"));
    controller.show(session);
    // Showing the same session again must reuse its window, so the count stays at 1.
    controller.show(session);
    EXPECT_EQ(controller.windowCount(), 1);
    ShellScriptRunWindow* window = controller.windowFor(session->id());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), u("Window Test"));
    window->close();
    // The controller may drop a closed window during a later turn of the event loop, hence the
    // wait.
    EXPECT_TRUE(waitUntil([&] { return controller.windowCount() == 0; }));
    // Closing does not bar the session from being shown: it gets a window again under the same id.
    controller.show(session);
    EXPECT_EQ(controller.windowCount(), 1);
    EXPECT_NE(controller.windowFor(session->id()), nullptr);
}

TEST(ShellRunWindowTest, FollowsTheRunFromWaitingToDone)
{
    FakeWorkspace workspace;
    ShellScriptRunnerService runner({&workspace});
    // The script goes on only when the test says so.
    QTemporaryDir gate;
    const QString open = gate.filePath(u("open"));
    // The initial sleep leaves time to check the window before any output exists. The path is
    // quoted because it becomes part of the script's source.
    const auto session = startRun(runner,
        u("sleep 0.2; printf 'first\\n'; while [ ! -e ") + shellQuote(open)
            + u(" ]; do sleep 0.02; done; printf 'second\\n'"));
    ShellScriptRunWindow window(session);
    EXPECT_EQ(window.placeholderText(), u("Waiting for output..."));
    EXPECT_EQ(window.statusText(), u("Running"));
    EXPECT_FALSE(window.copyButton()->isEnabled());
    EXPECT_FALSE(window.cancelButton()->isHidden());
    EXPECT_TRUE(window.okButton()->isHidden());
    EXPECT_EQ(window.outputView()->accessibleName(), u("Output"));

    ASSERT_TRUE(waitUntil([&] { return window.shownOutput() == u("first\n"); }, 10000));
    EXPECT_TRUE(window.copyButton()->isEnabled());
    window.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u("first\n"));

    // Creates the gate file, which lets the script leave its loop and print the second line.
    QFile(open).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitUntil([&] { return !session->isRunning(); }, 10000));
    // Brings the window up to date now, so the checks do not depend on when it would next update
    // itself.
    window.refreshNow();
    EXPECT_EQ(window.shownOutput(), u("first\nsecond\n"));
    EXPECT_EQ(window.statusText(), u("Succeeded (exit 0)"));
    // At the end of the run OK takes the place of Cancel.
    EXPECT_TRUE(window.cancelButton()->isHidden());
    EXPECT_FALSE(window.okButton()->isHidden());
}

TEST(ShellRunWindowTest, RunWithoutOutputSaysSo)
{
    FakeWorkspace workspace;
    ShellScriptRunnerService runner({&workspace});
    const auto session = startRun(runner, u("exit 4"));
    ShellScriptRunWindow window(session);
    ASSERT_TRUE(waitUntil([&] { return !session->isRunning(); }, 10000));
    window.refreshNow();
    // The placeholder changes with the state: once the run has ended without output it no longer
    // says that output is awaited.
    EXPECT_EQ(window.placeholderText(), u("No output."));
    EXPECT_EQ(window.statusText(), u("Failed (exit 4)"));
    EXPECT_FALSE(window.copyButton()->isEnabled());
}

TEST(ShellRunWindowTest, CancelShowsCancelledOnceTheRunHasEnded)
{
    FakeWorkspace workspace;
    ShellScriptRunnerService runner({&workspace});
    // Ignores the terminate request for a moment, then ends by itself.
    int completions = 0;
    ShellScriptRunConfiguration configuration;
    configuration.title = u("Stubborn");
    // An empty trap makes the shell ignore SIGTERM, and the sleep it starts inherits that, so the
    // script can reach its last line after being asked to stop.
    configuration.source = u("trap '' TERM; echo ready; sleep 0.5; echo still here");
    const auto result
        = runner.run(configuration, [&](const std::shared_ptr<ShellScriptLiveSession>&) { ++completions; });
    ASSERT_TRUE(result.ok());
    ShellScriptRunWindow window(result.value());
    // Waiting for "ready" proves that the trap is set. A click before that could end the shell
    // straight away and leave nothing stubborn to test.
    ASSERT_TRUE(waitUntil([&] { return !result.value()->output().isEmpty(); }, 10000));
    window.cancelButton()->click();
    // The script is still there: no "Cancelled" yet, and nothing more to ask of it.
    EXPECT_EQ(window.statusText(), u("Running"));
    EXPECT_FALSE(window.cancelButton()->isEnabled());
    EXPECT_TRUE(window.okButton()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return completions > 0; }, 10000));
    // No refreshNow here: the window must already be up to date when the completion has been
    // called.
    EXPECT_EQ(window.statusText(), u("Cancelled"));
    EXPECT_FALSE(window.okButton()->isHidden());
    EXPECT_TRUE(window.cancelButton()->isHidden());
    // The script ends by itself, but the earlier request decides the phase: cancelled and not
    // succeeded.
    EXPECT_EQ(result.value()->state().phase, Phase::cancelled);
    EXPECT_EQ(result.value()->output(), u("ready\nstill here\n"));
}

TEST(ShellRunWindowTest, ClosingLeavesTheRunGoing)
{
    FakeWorkspace workspace;
    ShellScriptRunnerService runner({&workspace});
    // Shared with the callback by value, so the flag stays valid even if an assertion leaves the
    // test before the run ends.
    auto ended = std::make_shared<bool>(false);
    ShellScriptRunConfiguration configuration;
    configuration.title = u("Goes on");
    configuration.source = u("echo ready; sleep 0.3; echo still here");
    const auto result = runner.run(
        configuration, [ended](const std::shared_ptr<ShellScriptLiveSession>&) { *ended = true; });
    ASSERT_TRUE(result.ok());
    // Allocated with new because WA_DeleteOnClose makes Qt delete the window after close(); a
    // window on the stack would be destroyed twice. The pointer must not be used after closing.
    auto* window = new ShellScriptRunWindow(result.value());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return !result.value()->output().isEmpty(); }, 10000));
    window->close();
    ASSERT_TRUE(waitUntil([&] { return *ended; }, 10000));
    EXPECT_EQ(result.value()->state().phase, Phase::succeeded);
    EXPECT_EQ(result.value()->output(), u("ready\nstill here\n"));
}

// Alive and not a zombie waiting to be reaped.
bool processExists(qint64 pid)
{
    QFile stat(u("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state letter follows the process name, which stands in parentheses and may itself
    // contain one. Cutting after the last ")" copes with that: "42 (a) b) Z 1" leaves "Z 1", a
    // zombie.
    const QString fields = QString::fromLatin1(stat.readAll()).section(QLatin1Char(')'), -1).trimmed();
    return !fields.startsWith(QLatin1Char('Z'));
}

TEST(ShellRunWindowTest, FloodOfOutputStaysBoundedAndShowsTheLastLine)
{
    FakeWorkspace workspace;
    ShellScriptRunnerService runner({&workspace});
    // One line of 150 MB, then 150 MB of short lines, then a last line.
    const auto session = startRun(runner,
        u("head -c 150000000 /dev/zero | tr '\\0' x; yes 'a short line' | head -c 150000000; echo; echo the "
          "last line"));
    ASSERT_TRUE(session);
    ShellScriptRunWindow window(session);
    // A fixed size keeps the number of rows small, and the window must be shown for painting to
    // happen while the flood runs.
    window.resize(760, 520);
    window.show();
    ShellOutputView* view = window.outputView();
    // Every turn of the event loop while the flood runs: what the window holds and shows.
    int turns = 0;
    qsizetype mostKept = 0;
    qsizetype longestShown = 0;
    qint64 mostDecoded = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    // Samples the peak values while the run is going. It also counts its own turns, which shows
    // whether the event loop still gets time between reads.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (!session->isRunning())
            return;
        ++turns;
        mostKept = qMax(mostKept, session->outputBuffer().keptBytes());
        mostDecoded = qMax(mostDecoded, view->lastPaintDecodedBytes());
        for (const QString& line : view->visibleLines())
            longestShown = qMax(longestShown, line.size());
    });
    heartbeat.start();
    ASSERT_TRUE(waitUntil([&] { return !session->isRunning(); }, 180000));
    heartbeat.stop();
    window.refreshNow();
    // Forces a paint of the final state, so the decoded byte count and the visible lines read
    // below belong to the end of the output.
    view->viewport()->grab();

    EXPECT_GT(turns, 10);
    // The buffer may exceed its limit by a quarter at most.
    EXPECT_LE(mostKept, ShellOutputBuffer::defaultLimit + ShellOutputBuffer::defaultLimit / 4);
    EXPECT_LE(longestShown, ShellOutputView::shownLineBytes + 1);
    // Whole rows plus two, to allow for rows cut off at the top and bottom. A height of 500 with a
    // spacing of 17 gives 29 + 2 = 31 rows, each decoding no more than shownLineBytes.
    const qint64 rows = view->viewport()->height() / view->fontMetrics().lineSpacing() + 2;
    EXPECT_LE(mostDecoded, rows * ShellOutputView::shownLineBytes);
    EXPECT_LE(view->lastPaintDecodedBytes(), rows * ShellOutputView::shownLineBytes);
    const QStringList lines = view->visibleLines();
    ASSERT_GE(lines.size(), 2);
    // The output ends in a line break, so the last visible line is empty and the text is on the
    // one before it.
    EXPECT_EQ(lines.at(lines.size() - 2), u("the last line"));
    // Twice 150,000,000 bytes, 1 for the bare echo and 14 for "the last line" with its line break.
    // The bare echo is needed because head cuts the final short line in the middle.
    EXPECT_EQ(session->outputBuffer().totalBytes(), 300000000 + 1 + 14);
    EXPECT_TRUE(window.droppedText().contains(u("of earlier output dropped")));
}

TEST(ShellRunWindowTest, QuitEndsAFloodingRun)
{
    FakeWorkspace workspace;
    ShellScriptRunnerServices services;
    services.workspace = &workspace;
    // The script ignores SIGTERM, so the runner has to wait out this period before it can kill; a
    // short one keeps the test quick.
    services.terminationGrace = std::chrono::milliseconds(200);
    auto runner = std::make_unique<ShellScriptRunnerService>(services);
    const auto session = startRun(
        *runner, u("trap '' TERM; while :; do head -c 20000000 /dev/zero | tr '\\0' x; seq 1 100000; done"));
    ASSERT_TRUE(session);
    ShellScriptRunWindow window(session);
    window.show();
    const qint64 shell = session->processId();
    // Makes sure the runner is destroyed in the middle of the flood and not before the output has
    // built up.
    ASSERT_TRUE(waitUntil([&] { return session->outputBuffer().droppedBytes() > 50000000; }, 60000));
    runner.reset();
    // No event loop turn lies between the reset and this check, so the destructor itself must have
    // ended the process.
    EXPECT_FALSE(processExists(shell));
}

TEST(ShellRunWindowTest, ShowsOnlyTheTailOfEndlessOutput)
{
    FakeWorkspace workspace;
    ShellScriptRunnerServices services;
    services.workspace = &workspace;
    services.outputLimit = 32 * 1024;
    ShellScriptRunnerService runner(services);
    const auto session = startRun(runner, u("yes 'many lines of output'"));
    ShellScriptRunWindow window(session);
    window.show();
    // 2 MiB dropped is 64 times the 32 KiB limit, so the buffer has discarded old output many
    // times over.
    ASSERT_TRUE(waitUntil([&] { return session->outputBuffer().droppedBytes() > 2 * 1024 * 1024; }, 30000));
    session->cancel();
    ASSERT_TRUE(waitUntil([&] { return !session->isRunning(); }, 10000));
    window.refreshNow();
    EXPECT_LE(window.shownOutput().size(), session->outputBuffer().tail().size());
    // The window may show less than the buffer's tail, so the test compares the final 100
    // characters and not the whole text.
    EXPECT_TRUE(session->outputBuffer().tail().endsWith(window.shownOutput().right(100)));
    EXPECT_TRUE(window.droppedText().contains(u("of earlier output dropped")));
}

} // namespace

} // namespace lumarel
