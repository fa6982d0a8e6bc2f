#include "vantrel/ScriptCollectionRunner.h"
#include "vantrel/ScriptRunnerService.h"

#include "FakeScriptRequestExecutor.h"
#include "VantrelTestSupport.h"
#include "support/EventLoop.h"
#include "support/FakeClock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel::vantrel {
namespace {

using test::captureResult;
using test::FakeScriptRequestExecutor;
using test::makeFolder;
using test::writeFile;

using AutomaticResult = Result<ScriptCollectionExecutionReport, Error>;
using InteractiveResult = Result<ScriptCollectionInteractiveOutcome, Error>;

QStringList pathsOf(const QList<ScriptCollectionItem>& items)
{
    QStringList paths;
    for (const ScriptCollectionItem& item : items)
        paths.append(item.relativePath);
    return paths;
}

QStringList pathsOf(const ScriptCollectionExecutionReport& report)
{
    QStringList paths;
    for (const ScriptCollectionEntryResult& entry : report.entries)
        paths.append(entry.relativePath);
    return paths;
}

TEST(ScriptCollectionDiscoveryTest, ListsRunnableScriptsInFileManagerOrder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* file : {"10-cleanup.scpt", "2-setup.scpt", "a.applescript", "b.scpt", "notes.txt",
             "Sub/a.scpt", "Sub/b.scpt", "Sub/Deep/c.scptd/Contents/Resources/Scripts/main.scpt",
             ".setup.scpt", ".Hidden/x.scpt", "Tools.scptd/Contents/Resources/Scripts/main.scpt",
             "Applet.app/Contents/Resources/Scripts/main.scpt", "Plain.app/Contents/Resources/inner.scpt",
             "Docs.bundle/inside.applescript", "Outside/linked.scpt"})
        writeFile(root, QLatin1String(file), "x");
    // A link to a folder is not followed.
    QFile::link(root + QStringLiteral("/Outside"), root + QStringLiteral("/Sub/Link"));

    const auto items = ScriptCollectionDiscovery().discoverItems(QUrl::fromLocalFile(root));
    EXPECT_EQ(pathsOf(items),
        (QStringList {QStringLiteral("2-setup.scpt"), QStringLiteral("10-cleanup.scpt"),
            QStringLiteral("a.applescript"), QStringLiteral("Applet.app"), QStringLiteral("b.scpt"),
            QStringLiteral("Docs.bundle/inside.applescript"), QStringLiteral("Outside/linked.scpt"),
            QStringLiteral("Sub/a.scpt"), QStringLiteral("Sub/b.scpt"), QStringLiteral("Sub/Deep/c.scptd"),
            QStringLiteral("Tools.scptd")}));
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first().url, QUrl::fromLocalFile(root + QStringLiteral("/2-setup.scpt")));
    EXPECT_EQ(items.first().descriptor.scriptType, ScriptType::compiledAppleScript);
}

TEST(ScriptCollectionDiscoveryTest, NothingToRunGivesAnEmptyList)
{
    QTemporaryDir dir;
    writeFile(dir.path(), QStringLiteral("only/notes.txt"), "x");
    const ScriptCollectionDiscovery discovery;
    EXPECT_TRUE(discovery.discoverItems(QUrl::fromLocalFile(dir.filePath(QStringLiteral("only")))).isEmpty());
    EXPECT_TRUE(
        discovery.discoverItems(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing")))).isEmpty());
    EXPECT_TRUE(discovery.discoverItems(QUrl::fromLocalFile(dir.filePath(QStringLiteral("only/notes.txt"))))
                    .isEmpty());
}

class ScriptCollectionRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"1-first.applescript", "2-second.applescript", "3-third.applescript"})
            writeFile(m_dir.path(), QLatin1String(name), "return 1\n");
    }

    QUrl folder() const { return QUrl::fromLocalFile(m_dir.path()); }

    ScriptCollectionRunner::Callbacks recordingCallbacks()
    {
        ScriptCollectionRunner::Callbacks callbacks;
        callbacks.onItemStarted = [this](const ScriptCollectionItem& item) {
            m_events.append(QStringLiteral("start ") + item.relativePath);
        };
        callbacks.onProgress
            = [this](const ScriptCollectionItem& item, const ScriptProgressSnapshot& snapshot) {
                  m_events.append(
                      QStringLiteral("progress %1 %2").arg(item.relativePath).arg(snapshot.completedSteps));
              };
        callbacks.onItemFinished
            = [this](const ScriptCollectionItem& item, const ScriptExecutionResult& result) -> QCoro::Task<> {
            m_events.append(QStringLiteral("finish %1 %2").arg(item.relativePath, storedText(result.status)));
            co_return;
        };
        return callbacks;
    }

    AutomaticResult runAutomatically(CancellationToken stop = {})
    {
        std::optional<AutomaticResult> out;
        auto task = captureResult(m_runner.runAutomatically(folder(), 12.5, recordingCallbacks(), stop), out);
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(AutomaticResult(
            fail(ScriptCollectionRunnerError::make(ScriptCollectionRunnerError::noSupportedScripts))));
    }

    InteractiveResult runInteractively(QList<ScriptCollectionInteractiveAction> answers)
    {
        auto handler = [this, answers](const ScriptCollectionInteractiveStep& step) mutable
            -> QCoro::Task<ScriptCollectionInteractiveAction> {
            m_steps.append(step);
            co_return answers.isEmpty() ? ScriptCollectionInteractiveAction::runNext : answers.takeFirst();
        };
        std::optional<InteractiveResult> out;
        auto task = captureResult(m_runner.runInteractively(folder(), 5, recordingCallbacks(), handler), out);
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(InteractiveResult(
            fail(ScriptCollectionRunnerError::make(ScriptCollectionRunnerError::noSupportedScripts))));
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    FakeScriptRequestExecutor m_executor;
    ScriptCollectionRunner m_runner {m_executor, m_clock};
    QStringList m_events;
    QList<ScriptCollectionInteractiveStep> m_steps;
};

TEST_F(ScriptCollectionRunnerTest, FolderWithoutScriptsFailsBothRunsWithoutCallbacks)
{
    QTemporaryDir empty;
    writeFile(empty.path(), QStringLiteral("notes.txt"), "x");
    for (const QString& path : {empty.path(), empty.filePath(QStringLiteral("missing"))}) {
        std::optional<AutomaticResult> automatic;
        auto a = captureResult(
            m_runner.runAutomatically(QUrl::fromLocalFile(path), 5, recordingCallbacks()), automatic);
        ASSERT_TRUE(waitUntil([&] { return automatic.has_value(); }));
        ASSERT_FALSE(automatic->ok());
        EXPECT_EQ(automatic->error(),
            ScriptCollectionRunnerError::make(ScriptCollectionRunnerError::noSupportedScripts));

        std::optional<InteractiveResult> interactive;
        auto i = captureResult(
            m_runner.runInteractively(QUrl::fromLocalFile(path), 5, recordingCallbacks(), {}), interactive);
        ASSERT_TRUE(waitUntil([&] { return interactive.has_value(); }));
        EXPECT_FALSE(interactive->ok());
    }
    EXPECT_TRUE(m_events.isEmpty());
    EXPECT_TRUE(m_executor.requests.isEmpty());
    EXPECT_EQ(ScriptCollectionRunnerError::make(ScriptCollectionRunnerError::noSupportedScripts).message,
        QStringLiteral("No supported scripts were found in the specified directory."));
}

TEST_F(ScriptCollectionRunnerTest, AutomaticRunGoesOnAfterAFailure)
{
    m_executor.snapshotsPerRun = {ScriptProgressSnapshot {{}, 2, 1, std::nullopt, std::nullopt, {}}};
    m_executor.respond = [](const ScriptExecutionRequest& request) -> FakeScriptRequestExecutor::Outcome {
        if (request.scriptURL.fileName() != QLatin1String("2-second.applescript"))
            return FakeScriptRequestExecutor::completed(request, QStringLiteral("ok"));
        ScriptExecutionResult result;
        result.requestID = request.requestID;
        result.status = ScriptExecutionStatus::failed;
        result.errorMessage = QStringLiteral("boom");
        result.errorNumber = -2700;
        return result;
    };
    const auto report = runAutomatically();
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(pathsOf(*report),
        (QStringList {QStringLiteral("1-first.applescript"), QStringLiteral("2-second.applescript"),
            QStringLiteral("3-third.applescript")}));
    EXPECT_EQ(report->mode, ScriptCollectionExecutionMode::automatically);
    EXPECT_EQ(report->directoryPath, m_dir.path());
    EXPECT_EQ(report->startedAt, m_clock.now());
    EXPECT_FALSE(report->allSucceeded());
    EXPECT_EQ(report->entries[1].result.errorMessage, QStringLiteral("boom"));
    EXPECT_EQ(m_executor.timeouts, (QList<double> {12.5, 12.5, 12.5}));
    // Each request carries a bookmark and its result the same id.
    ASSERT_EQ(m_executor.requests.size(), 3);
    EXPECT_TRUE(m_executor.requests[0].securityScopedBookmark);
    EXPECT_EQ(report->entries[0].result.requestID, m_executor.requests[0].requestID);
    EXPECT_EQ(m_events.mid(0, 3),
        (QStringList {QStringLiteral("start 1-first.applescript"),
            QStringLiteral("progress 1-first.applescript 1"),
            QStringLiteral("finish 1-first.applescript completed")}));
    EXPECT_EQ(m_events.size(), 9);
}

TEST_F(ScriptCollectionRunnerTest, AutomaticRunStopsAtCancellation)
{
    CancellationToken stopped;
    stopped.cancel();
    const auto none = runAutomatically(stopped);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->entries.isEmpty());
    EXPECT_TRUE(m_events.isEmpty());

    // A run that ends cancelled ends the collection after its entry.
    m_executor.respond = [](const ScriptExecutionRequest& request) -> FakeScriptRequestExecutor::Outcome {
        if (request.scriptURL.fileName() == QLatin1String("2-second.applescript"))
            return fail(ScriptExecutorError::make(ScriptExecutorError::cancelled));
        return FakeScriptRequestExecutor::completed(request, QStringLiteral("ok"));
    };
    const auto report = runAutomatically();
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report->entries.size(), 2);
    EXPECT_EQ(report->entries[1].result.status, ScriptExecutionStatus::cancelled);
    EXPECT_EQ(report->entries[1].result.errorMessage, QStringLiteral("Script execution was cancelled."));
}

TEST_F(ScriptCollectionRunnerTest, CancelStopsTheScriptInFlight)
{
    m_executor.holdRuns = true;
    std::optional<AutomaticResult> out;
    auto task = captureResult(m_runner.runAutomatically(folder(), 5, recordingCallbacks()), out);
    ASSERT_TRUE(waitUntil([&] { return m_executor.isHolding(); }));
    m_executor.release();
    ASSERT_TRUE(waitUntil([&] { return m_executor.requests.size() == 2 && m_executor.isHolding(); }));
    EXPECT_TRUE(m_runner.isRunningItem());
    m_runner.cancel();
    ASSERT_TRUE(waitUntil([&] { return out.has_value(); }));
    ASSERT_TRUE(out->ok());
    // The executor is told which run to stop: the second item's.
    ASSERT_EQ(m_executor.cancelledRequests.size(), 1);
    EXPECT_EQ(m_executor.cancelledRequests[0], m_executor.requests[1].requestID);
    ASSERT_EQ((*out)->entries.size(), 2);
    EXPECT_EQ((*out)->entries[0].result.status, ScriptExecutionStatus::completed);
    EXPECT_EQ((*out)->entries[1].result.status, ScriptExecutionStatus::cancelled);
    EXPECT_FALSE(m_runner.isRunningItem());
}

// A runner that goes while a script runs (the program quits): the run ends with the script in flight,
// hears no more callbacks and starts no further script, in either mode.
TEST_F(ScriptCollectionRunnerTest, ARunnerThatGoesMidRunStopsThere)
{
    for (const bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "interactively" : "automatically");
        m_events.clear();
        m_executor.requests.clear();
        m_executor.holdRuns = true;
        auto runner = std::make_unique<ScriptCollectionRunner>(m_executor, m_clock);
        std::optional<qsizetype> entries;
        auto task = [](ScriptCollectionRunner& r, bool interactively, QUrl folder,
                        ScriptCollectionRunner::Callbacks callbacks,
                        std::optional<qsizetype>& out) -> QCoro::Task<> {
            if (interactively) {
                auto run = r.runInteractively(folder, 5, std::move(callbacks), {});
                const InteractiveResult result = co_await run;
                out = result ? result->report.entries.size() : -1;
            } else {
                auto run = r.runAutomatically(folder, 5, std::move(callbacks));
                const AutomaticResult result = co_await run;
                out = result ? result->entries.size() : -1;
            }
        }(*runner, interactive, folder(), recordingCallbacks(), entries);
        ASSERT_TRUE(waitUntil([&] { return m_executor.isHolding(); }));
        runner.reset();
        m_executor.release();
        ASSERT_TRUE(waitUntil([&] { return entries.has_value(); }));
        EXPECT_EQ(*entries, 1);
        EXPECT_EQ(m_executor.requests.size(), 1);
        EXPECT_EQ(m_events, QStringList {QStringLiteral("start 1-first.applescript")});
    }
}

TEST_F(ScriptCollectionRunnerTest, ExecutorErrorsBecomeResults)
{
    const struct
    {
        Error error;
        ScriptExecutionStatus status;
        const char* message;
    } cases[] = {
        {ScriptExecutorError::make(ScriptExecutorError::timedOut), ScriptExecutionStatus::timedOut,
            "The script exceeded the selected timeout and was terminated."},
        {ScriptExecutorError::make(ScriptExecutorError::helperMissing), ScriptExecutionStatus::failed,
            "Vosquin is missing from the application bundle."},
        {ScriptExecutorError::make(ScriptExecutorError::exitedWithoutResult, 9),
            ScriptExecutionStatus::failed, "Vosquin exited without a result (status 9)."},
        {ScriptExecutorError::make(ScriptExecutorError::other, 0, QStringLiteral("Disk full.")),
            ScriptExecutionStatus::failed, "Disk full."},
    };
    for (const auto& c : cases) {
        m_executor.respond = [&](const ScriptExecutionRequest&) -> FakeScriptRequestExecutor::Outcome {
            m_clock.advance(2.5);
            return fail(c.error);
        };
        m_executor.requests.clear();
        const auto report = runAutomatically();
        ASSERT_TRUE(report.ok());
        ASSERT_EQ(report->entries.size(), 3) << c.message;
        const ScriptExecutionResult& result = report->entries[0].result;
        EXPECT_EQ(result.status, c.status) << c.message;
        EXPECT_EQ(result.errorMessage, QString::fromUtf8(c.message));
        EXPECT_EQ(result.requestID, m_executor.requests[0].requestID);
        EXPECT_DOUBLE_EQ(result.executionDuration, 2.5);
    }
}

TEST_F(ScriptCollectionRunnerTest, ScriptThatCannotBePreparedNeverReachesTheExecutor)
{
    auto callbacks = recordingCallbacks();
    // The file goes away between discovery and its run.
    callbacks.onItemStarted = [this](const ScriptCollectionItem& item) {
        if (item.relativePath == QLatin1String("1-first.applescript"))
            QFile::remove(item.url.toLocalFile());
    };
    std::optional<AutomaticResult> out;
    auto task = captureResult(m_runner.runAutomatically(folder(), 5, callbacks), out);
    ASSERT_TRUE(waitUntil([&] { return out.has_value(); }));
    ASSERT_TRUE(out->ok());
    const ScriptExecutionResult& result = (*out)->entries[0].result;
    EXPECT_EQ(result.status, ScriptExecutionStatus::failed);
    EXPECT_TRUE(result.errorMessage->startsWith(QStringLiteral("The script could not be prepared. ")));
    EXPECT_GT(result.errorMessage->size(), 34);
    EXPECT_EQ(m_executor.requests.size(), 2);
}

TEST_F(ScriptCollectionRunnerTest, StepByStepRunsAgainAndQuits)
{
    using Action = ScriptCollectionInteractiveAction;
    const auto outcome = runInteractively({Action::runAgain, Action::runAgain, Action::quit});
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->completion, ScriptCollectionInteractiveCompletion::quit);
    EXPECT_EQ(pathsOf(outcome->report), QStringList(3, QStringLiteral("1-first.applescript")));
    EXPECT_EQ(outcome->report.mode, ScriptCollectionExecutionMode::interactively);
    ASSERT_EQ(m_steps.size(), 3);
    EXPECT_EQ(m_steps[0].nextItem->relativePath, QStringLiteral("2-second.applescript"));
}

TEST_F(ScriptCollectionRunnerTest, StepByStepToTheEndFinishes)
{
    // A cancelled run does not end a step-by-step run by itself.
    m_executor.respond = [](const ScriptExecutionRequest&) -> FakeScriptRequestExecutor::Outcome {
        return fail(ScriptExecutorError::make(ScriptExecutorError::cancelled));
    };
    const auto outcome = runInteractively({});
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->completion, ScriptCollectionInteractiveCompletion::finished);
    EXPECT_EQ(outcome->report.entries.size(), 3);
    ASSERT_EQ(m_steps.size(), 3);
    EXPECT_TRUE(m_steps[1].nextItem);
    EXPECT_FALSE(m_steps[2].nextItem);
    EXPECT_EQ(m_steps[2].result.status, ScriptExecutionStatus::cancelled);
}

TEST_F(ScriptCollectionRunnerTest, TheServiceLogsEachRunBeforeTheItemIsReported)
{
    using Action = ScriptCollectionInteractiveAction;
    QTemporaryDir logFolder;
    const QString logPath = logFolder.filePath(QStringLiteral("ScriptExecutionLog.jsonl"));
    ScriptRunnerHostConfiguration configuration;
    configuration.logURL = QUrl::fromLocalFile(logPath);
    ScriptRunnerService service(configuration, m_executor, m_clock);
    auto logLines = [&] {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };

    ScriptCollectionRunner::Callbacks callbacks = recordingCallbacks();
    QList<qsizetype> linesWhenReported;
    callbacks.onItemFinished
        = [&](const ScriptCollectionItem&, const ScriptExecutionResult&) -> QCoro::Task<> {
        linesWhenReported.append(logLines());
        co_return;
    };
    QList<Action> answers {Action::runAgain, Action::runNext, Action::runNext, Action::runNext};
    auto handler = [&](const ScriptCollectionInteractiveStep&) -> QCoro::Task<Action> {
        co_return answers.takeFirst();
    };
    std::optional<InteractiveResult> interactive;
    auto run
        = captureResult(service.runCollectionInteractively(folder(), 5, callbacks, handler), interactive);
    ASSERT_TRUE(waitUntil([&] { return interactive.has_value(); }));
    ASSERT_TRUE(interactive->ok());
    // Three scripts, the first run twice: one line per run, each there before its item is reported.
    EXPECT_EQ(linesWhenReported, (QList<qsizetype> {1, 2, 3, 4}));

    std::optional<AutomaticResult> automatic;
    auto again = captureResult(service.runCollectionAutomatically(folder(), 5, callbacks), automatic);
    ASSERT_TRUE(waitUntil([&] { return automatic.has_value(); }));
    ASSERT_TRUE(automatic->ok());
    EXPECT_EQ(automatic->value().entries.size(), 3);
    EXPECT_EQ(logLines(), 7);

    // A folder with nothing to run logs nothing.
    QTemporaryDir empty;
    std::optional<AutomaticResult> none;
    auto nothing = captureResult(
        service.runCollectionAutomatically(QUrl::fromLocalFile(empty.path()), 5, callbacks), none);
    ASSERT_TRUE(waitUntil([&] { return none.has_value(); }));
    EXPECT_FALSE(none->ok());
    EXPECT_EQ(logLines(), 7);
}

} // namespace
} // namespace lumarel::vantrel
