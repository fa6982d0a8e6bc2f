#include "shell/ShellScriptRunWindow.h"
#include "shell/ShellScriptRunWindowController.h"
#include "shell/ShellScriptRunnerService.h"
#include "shell/ShellScriptTerminalDraft.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using Phase = ShellScriptRunSession::State::Phase;

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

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
    ShellScriptRunnerService runner;
    ShellScriptRunWindowController controller;
    const auto session = startRun(runner, u("echo hi"));
    controller.show(session);
    controller.show(session);
    EXPECT_EQ(controller.windowCount(), 1);
    ShellScriptRunWindow* window = controller.windowFor(session->id());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), u("Window Test"));
    window->close();
    EXPECT_TRUE(waitUntil([&] { return controller.windowCount() == 0; }));
    controller.show(session);
    EXPECT_EQ(controller.windowCount(), 1);
    EXPECT_NE(controller.windowFor(session->id()), nullptr);
}

TEST(ShellRunWindowTest, FollowsTheRunFromWaitingToDone)
{
    ShellScriptRunnerService runner;
    // The script goes on only when the test says so.
    QTemporaryDir gate;
    const QString open = gate.filePath(u("open"));
    const auto session = startRun(runner,
        u("sleep 0.2; printf 'first\\n'; while [ ! -e ") + shellQuote(open)
            + u(" ]; do sleep 0.02; done; printf 'second\\n'"));
    ShellScriptRunWindow window(session);
    EXPECT_EQ(window.placeholderText(), u("Waiting for output..."));
    EXPECT_EQ(window.statusText(), u("Running"));
    EXPECT_FALSE(window.copyButton()->isEnabled());
    EXPECT_FALSE(window.cancelButton()->isHidden());
    EXPECT_TRUE(window.okButton()->isHidden());

    ASSERT_TRUE(waitUntil([&] { return window.shownOutput() == u("first\n"); }, 10000));
    EXPECT_TRUE(window.copyButton()->isEnabled());
    window.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u("first\n"));

    QFile(open).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitUntil([&] { return !session->isRunning(); }, 10000));
    window.refreshNow();
    EXPECT_EQ(window.shownOutput(), u("first\nsecond\n"));
    EXPECT_EQ(window.statusText(), u("Succeeded (exit 0)"));
    EXPECT_TRUE(window.cancelButton()->isHidden());
    EXPECT_FALSE(window.okButton()->isHidden());
}

TEST(ShellRunWindowTest, RunWithoutOutputSaysSo)
{
    ShellScriptRunnerService runner;
    const auto session = startRun(runner, u("exit 4"));
    ShellScriptRunWindow window(session);
    ASSERT_TRUE(waitUntil([&] { return !session->isRunning(); }, 10000));
    window.refreshNow();
    EXPECT_EQ(window.placeholderText(), u("No output."));
    EXPECT_EQ(window.statusText(), u("Failed (exit 4)"));
    EXPECT_FALSE(window.copyButton()->isEnabled());
}

TEST(ShellRunWindowTest, CancelShowsCancelledAtOnceAndClosingLeavesTheRunGoing)
{
    ShellScriptRunnerService runner;
    // Ignores the terminate request for a moment, then ends by itself.
    auto ended = std::make_shared<bool>(false);
    ShellScriptRunConfiguration configuration;
    configuration.title = u("Stubborn");
    configuration.source = u("trap '' TERM; echo ready; sleep 0.5; echo still here");
    const auto result = runner.run(
        configuration, [ended](const std::shared_ptr<ShellScriptLiveSession>&) { *ended = true; });
    ASSERT_TRUE(result.ok());
    auto* window = new ShellScriptRunWindow(result.value());
    window->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_TRUE(waitUntil([&] { return !result.value()->output().isEmpty(); }, 10000));
    window->cancelButton()->click();
    EXPECT_EQ(window->statusText(), u("Cancelled"));
    EXPECT_FALSE(window->okButton()->isHidden());
    window->okButton()->click();
    ASSERT_TRUE(waitUntil([&] { return *ended; }, 10000));
    EXPECT_EQ(result.value()->state().phase, Phase::cancelled);
    EXPECT_EQ(result.value()->output(), u("ready\nstill here\n"));
}

TEST(ShellRunWindowTest, ShowsOnlyTheTailOfEndlessOutput)
{
    ShellScriptRunnerServices services;
    services.outputLimit = 32 * 1024;
    ShellScriptRunnerService runner(services);
    const auto session = startRun(runner, u("yes 'many lines of output'"));
    ShellScriptRunWindow window(session);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return session->outputBuffer().droppedBytes() > 2 * 1024 * 1024; }, 30000));
    session->cancel();
    ASSERT_TRUE(waitUntil([&] { return session->processId() == 0; }, 10000));
    window.refreshNow();
    EXPECT_LE(window.shownOutput().size(), session->outputBuffer().tail().size());
    EXPECT_TRUE(session->outputBuffer().tail().endsWith(window.shownOutput().right(100)));
    EXPECT_TRUE(window.droppedText().contains(u("of earlier output dropped")));
}

} // namespace

} // namespace lumarel
