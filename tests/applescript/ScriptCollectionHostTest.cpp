// Script collections run by the program's AppleScript runner through the built helper: the automatic run,
// the step-by-step run in the collection window, and one collection at a time.

#include "applescript/AppleScriptRunnerService.h"
#include "applescript/ScriptCollectionWindowController.h"

#include "support/EventLoop.h"
#include "support/FakeClock.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

using vantrel::ScriptCollectionExecutionReport;
using vantrel::ScriptCollectionInteractiveCompletion;
using vantrel::ScriptCollectionInteractiveOutcome;
using vantrel::ScriptExecutionStatus;

using AutomaticResult = Result<ScriptCollectionExecutionReport, Error>;
using InteractiveResult = Result<ScriptCollectionInteractiveOutcome, Error>;

const Error alreadyRunning {ScriptCollectionHostError::domain, ScriptCollectionHostError::alreadyRunning,
    QStringLiteral("Another script collection is already running.")};
const Error noScripts {vantrel::ScriptCollectionRunnerError::domain,
    vantrel::ScriptCollectionRunnerError::noSupportedScripts,
    QStringLiteral("No supported scripts were found in the specified directory.")};

// What stopped the start, nothing when it started.
std::optional<Error> refusal(const Result<void, Error>& started)
{
    return started ? std::nullopt : std::optional<Error>(started.error());
}

class ScriptCollectionHostTest : public ::testing::Test
{
protected:
    ScriptCollectionHostTest()
    {
        vantrel::ScriptRunnerHostConfiguration configuration
            = AppleScriptRunnerService::hostConfiguration(QStringLiteral(LUMAREL_VOSQUIN), std::nullopt, {});
        configuration.logURL = QUrl::fromLocalFile(logPath());
        configuration.host.name = QStringLiteral("Lumarel");
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("Daily")));
        m_service = std::make_unique<AppleScriptRunnerService>(
            m_clock, AppleScriptRunnerService::Places {m_dir.filePath(QStringLiteral("tmp"))}, configuration);
    }

    QString logPath() const { return m_dir.filePath(QStringLiteral("ScriptExecutionLog.jsonl")); }
    QUrl folder() const { return QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Daily"))); }
    void addScript(const QString& relativePath, const QByteArray& source)
    {
        const QString path = m_dir.filePath(QStringLiteral("Daily/") + relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source);
    }
    qsizetype logLines() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }

    ScriptCollectionWindowController* window() const { return m_service->collectionWindowController(); }
    QWidget* view(const char* name) const
    {
        if (!window())
            return nullptr;
        // The view shown; the one it replaced may wait to be deleted.
        for (QWidget* candidate : window()->findChildren<QWidget*>(QLatin1String(name)))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
    bool shows(const char* viewName, const QString& text) const
    {
        QWidget* shown = view(viewName);
        if (!shown || !shown->isVisible())
            return false;
        for (QLabel* label : shown->findChildren<QLabel*>())
            if (label->text() == text)
                return true;
        return false;
    }
    QPushButton* button(const QString& title) const
    {
        for (const char* name : {"statusView", "resultView", "failureView"}) {
            QWidget* shown = view(name);
            if (!shown || !shown->isVisible())
                continue;
            for (QPushButton* candidate : shown->findChildren<QPushButton*>())
                if (candidate->text() == title)
                    return candidate;
        }
        return nullptr;
    }
    // Waits for the button in the shown view and clicks it.
    void click(const QString& title)
    {
        ASSERT_TRUE(waitUntil([&] { return button(title) != nullptr; }, 60000)) << title.toStdString();
        button(title)->click();
    }

    std::optional<Error> startInteractively()
    {
        return refusal(m_service->runCollectionInteractively(
            folder(), [this](const InteractiveResult& result) { m_interactive.append(result); }));
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    std::unique_ptr<AppleScriptRunnerService> m_service;
    QList<InteractiveResult> m_interactive;
};

TEST_F(ScriptCollectionHostTest, AutomaticRunReportsEveryScriptAndRefusesASecondCollection)
{
    addScript(QStringLiteral("1-hello.applescript"), "return \"hello\"");
    addScript(QStringLiteral("sub/2-fails.applescript"), "error \"boom\" number 7");
    QList<AutomaticResult> results;
    EXPECT_EQ(refusal(m_service->runCollectionAutomatically(
                  folder(), [&](const AutomaticResult& result) { results.append(result); })),
        std::nullopt);
    EXPECT_TRUE(m_service->isCollectionRunning());
    // One collection at a time, of either kind; the running one goes on.
    EXPECT_EQ(
        refusal(m_service->runCollectionAutomatically(folder(), [&](const AutomaticResult&) { FAIL(); })),
        alreadyRunning);
    EXPECT_EQ(startInteractively(), alreadyRunning);
    EXPECT_EQ(window(), nullptr);

    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }, 60000));
    ASSERT_EQ(results.size(), 1);
    ASSERT_TRUE(results[0].ok());
    const ScriptCollectionExecutionReport& report = results[0].value();
    ASSERT_EQ(report.entries.size(), 2);
    EXPECT_EQ(report.entries[0].relativePath, QStringLiteral("1-hello.applescript"));
    EXPECT_EQ(report.entries[0].result.status, ScriptExecutionStatus::completed);
    EXPECT_EQ(report.entries[1].relativePath, QStringLiteral("sub/2-fails.applescript"));
    EXPECT_EQ(report.entries[1].result.status, ScriptExecutionStatus::failed);
    EXPECT_EQ(logLines(), 2);
    EXPECT_FALSE(m_service->isCollectionRunning());
    EXPECT_EQ(window(), nullptr);
    drainEvents(); // a second result would be queued by now
    EXPECT_EQ(results.size(), 1);

    // Idle again: the next collection starts at once.
    EXPECT_EQ(refusal(m_service->runCollectionAutomatically(
                  folder(), [&](const AutomaticResult& r) { results.append(r); })),
        std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }, 60000));
    EXPECT_EQ(logLines(), 4);
}

TEST_F(ScriptCollectionHostTest, AFolderWithoutScriptsIsRefusedBeforeAnyWindowOpens)
{
    addScript(QStringLiteral("notes.txt"), "not a script");
    EXPECT_EQ(
        refusal(m_service->runCollectionAutomatically(folder(), [](const AutomaticResult&) { FAIL(); })),
        noScripts);
    EXPECT_EQ(startInteractively(), noScripts);
    EXPECT_EQ(window(), nullptr);
    EXPECT_FALSE(m_service->isCollectionRunning());
    EXPECT_EQ(logLines(), 0);
}

TEST_F(ScriptCollectionHostTest, StepByStepRunShowsEachResultAndFinishesOnTheLastScript)
{
    addScript(QStringLiteral("1-first.applescript"), "return \"one\"");
    addScript(QStringLiteral("2-second.applescript"), "return \"two\"");
    ASSERT_EQ(startInteractively(), std::nullopt);
    ASSERT_TRUE(window());
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Lumarel Script Collection"));
    // Preparing first, with the folder's name (the first script may already be running).
    EXPECT_TRUE(shows("statusView", QStringLiteral("Preparing Script Collection"))
        || shows("statusView", QStringLiteral("Running Script")));

    ASSERT_TRUE(waitUntil([&] { return shows("resultView", QStringLiteral("1-first.applescript")); }, 60000));
    EXPECT_TRUE(shows("resultView", QStringLiteral("2-second.applescript")));
    EXPECT_FALSE(button(QStringLiteral("Finish")));
    click(QStringLiteral("Run Again"));
    ASSERT_TRUE(waitUntil([&] { return logLines() == 2 && window()->hasPendingQuestion(); }, 60000));
    click(QStringLiteral("Run Next"));
    ASSERT_TRUE(waitUntil([&] { return shows("resultView", QStringLiteral("End of collection")); }, 60000));
    EXPECT_TRUE(shows("resultView", QStringLiteral("2-second.applescript")));
    EXPECT_FALSE(button(QStringLiteral("Run Next")));
    click(QStringLiteral("Finish"));

    ASSERT_TRUE(waitUntil([&] { return !m_interactive.isEmpty(); }, 60000));
    ASSERT_TRUE(m_interactive[0].ok());
    EXPECT_EQ(m_interactive[0].value().completion, ScriptCollectionInteractiveCompletion::finished);
    EXPECT_EQ(m_interactive[0].value().report.entries.size(), 3);
    EXPECT_EQ(logLines(), 3);
    EXPECT_FALSE(m_service->isCollectionRunning());
    EXPECT_EQ(window(), nullptr);
}

TEST_F(ScriptCollectionHostTest, CancelInTheWindowStopsTheScriptAndTheRunWaitsForTheUser)
{
    addScript(QStringLiteral("slow.applescript"), "delay 600");
    ASSERT_EQ(startInteractively(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return shows("statusView", QStringLiteral("slow.applescript")); }, 60000));
    EXPECT_TRUE(shows("statusView", QStringLiteral("Running Script")));
    click(QStringLiteral("Cancel Current Script"));
    // The cancelled script's result is shown, and the run waits.
    ASSERT_TRUE(waitUntil([&] { return window() && window()->hasPendingQuestion(); }, 60000));
    EXPECT_TRUE(m_interactive.isEmpty());
    EXPECT_TRUE(m_service->isCollectionRunning());
    click(QStringLiteral("Quit"));
    ASSERT_TRUE(waitUntil([&] { return !m_interactive.isEmpty(); }, 60000));
    ASSERT_TRUE(m_interactive[0].ok());
    EXPECT_EQ(m_interactive[0].value().completion, ScriptCollectionInteractiveCompletion::quit);
    ASSERT_EQ(m_interactive[0].value().report.entries.size(), 1);
    EXPECT_EQ(m_interactive[0].value().report.entries[0].result.status, ScriptExecutionStatus::cancelled);
    EXPECT_FALSE(m_service->isCollectionRunning());
}

TEST_F(ScriptCollectionHostTest, ClosingTheWindowWhileAScriptRunsCancelsItAndQuits)
{
    addScript(QStringLiteral("1-slow.applescript"), "delay 600");
    addScript(QStringLiteral("2-never.applescript"), "return 2");
    ASSERT_EQ(startInteractively(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return shows("statusView", QStringLiteral("1-slow.applescript")); }, 60000));
    window()->close();
    ASSERT_TRUE(waitUntil([&] { return !m_interactive.isEmpty(); }, 60000));
    ASSERT_TRUE(m_interactive[0].ok());
    EXPECT_EQ(m_interactive[0].value().completion, ScriptCollectionInteractiveCompletion::quit);
    EXPECT_EQ(m_interactive[0].value().report.entries.size(), 1);
    EXPECT_FALSE(m_service->isCollectionRunning());
    EXPECT_EQ(window(), nullptr);
    QWidget* panel = m_service->progressPanel().panel();
    EXPECT_TRUE(!panel || !panel->isVisible());
}

TEST(ScriptCollectionWindowTest, AnswersOnceAndACloseWhileAResultWaitsQuits)
{
    using Action = vantrel::ScriptCollectionInteractiveAction;
    ScriptCollectionWindowController window;
    vantrel::ScriptCollectionInteractiveStep step;
    step.item.relativePath = QStringLiteral("a.applescript");
    step.item.descriptor.displayName = QStringLiteral("a.applescript");

    auto first = std::make_shared<ScriptCollectionActionChannel>();
    window.presentStep(step, first);
    window.resolveAction(Action::runAgain);
    window.resolveAction(Action::quit); // a late second press: nothing left to answer
    ASSERT_TRUE(first->isAnswered());
    EXPECT_EQ(ScriptCollectionActionChannel::Awaiter {first}.await_resume(), Action::runAgain);
    EXPECT_TRUE(window.didRequestQuit);

    auto second = std::make_shared<ScriptCollectionActionChannel>();
    window.presentStep(step, second);
    window.didRequestQuit = false;
    window.close();
    ASSERT_TRUE(second->isAnswered());
    EXPECT_EQ(ScriptCollectionActionChannel::Awaiter {second}.await_resume(), Action::quit);
    EXPECT_TRUE(window.didRequestQuit);
}

// Return and Enter press the default button of a result ("Run Next") and of a failure ("Close"), also
// while the result text has the keyboard; the texts are named for a screen reader.
TEST(ScriptCollectionWindowTest, ReturnPressesTheDefaultButton)
{
    using Action = vantrel::ScriptCollectionInteractiveAction;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(int(key));
        ScriptCollectionWindowController window;
        vantrel::ScriptCollectionInteractiveStep step;
        step.item.relativePath = QStringLiteral("a.applescript");
        step.item.descriptor.displayName = QStringLiteral("a.applescript");
        auto channel = std::make_shared<ScriptCollectionActionChannel>();
        window.presentStep(step, channel);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QPlainTextEdit* result = window.findChild<QPlainTextEdit*>();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->accessibleName(), QStringLiteral("Script result"));
        result->setFocus();
        QTest::keyClick(result, key);
        ASSERT_TRUE(channel->isAnswered());
        EXPECT_EQ(ScriptCollectionActionChannel::Awaiter {channel}.await_resume(), Action::runNext);

        bool closed = false;
        window.showFailure(QStringLiteral("broken"), [&] { closed = true; });
        drainEvents(0);
        QPlainTextEdit* message = nullptr;
        for (QPlainTextEdit* text : window.findChildren<QPlainTextEdit*>())
            if (text->isVisible())
                message = text;
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->accessibleName(), QStringLiteral("Failure message"));
        QTest::keyClick(message, key);
        EXPECT_TRUE(closed);
    }
}

} // namespace
} // namespace lumarel
