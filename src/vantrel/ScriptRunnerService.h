#pragma once

#include "platform/Clock.h"
#include "vantrel/CancellationToken.h"
#include "vantrel/CompatibilitySuiteReport.h"
#include "vantrel/ScriptCollectionRunner.h"
#include "vantrel/ScriptExecutionLogWriter.h"
#include "vantrel/ScriptRequestExecutor.h"
#include "vantrel/ScriptRunnerHostConfiguration.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace lumarel::vantrel {

// The package's entry: runs one script file through the executor, turns every outcome into a result,
// and appends one log line per run. Runs may overlap; each is known by its request id, which is what
// its progress snapshots carry and what cancel names.
class ScriptRunnerService
{
public:
    using ProgressHandler = ScriptRequestExecutor::ProgressHandler;

    ScriptRunnerService(
        ScriptRunnerHostConfiguration configuration, ScriptRequestExecutor& executor, Clock& clock);
    ~ScriptRunnerService();
    ScriptRunnerService(const ScriptRunnerService&) = delete;
    ScriptRunnerService& operator=(const ScriptRunnerService&) = delete;

    const ScriptRunnerHostConfiguration& configuration() const { return m_configuration; }

    // Never fails: a run that cannot start, is cancelled or times out is a result too. The log line is
    // written before the result is returned.
    QCoro::Task<ScriptExecutionResult> run(QUrl scriptURL, double timeout, ProgressHandler progress);

    // Runs the automatic tests of `tests` in order, each through `run` with its own time limit, and judges
    // every result against the test's expectation. `suite` brings the callbacks; its script runner is this
    // service. `stop` ends the suite before the next test; with `cancel` it also ends the test in flight.
    // Without a fixtures folder every test's file is missing.
    QCoro::Task<CompatibilitySuiteReport> runCompatibilitySuite(std::optional<QUrl> fixturesDirectory,
        QList<CompatibilityTestDefinition> tests, CompatibilitySuiteRun suite, CancellationToken stop);

    // Stops the run of that request; a finished or unknown one is left alone.
    void cancel(const QUuid& requestID);
    // The requests of the runs in flight, in no particular order.
    QList<QUuid> runningRequests() const { return m_runs.keys(); }

    // A folder's scripts one after another through the collection runner, each finished item logged
    // before `onItemFinished` hears of it (re-runs too). The runner's report, outcome or error pass
    // through unchanged.
    QCoro::Task<Result<ScriptCollectionExecutionReport, Error>> runCollectionAutomatically(
        QUrl folderURL, double timeout, ScriptCollectionRunner::Callbacks callbacks);
    QCoro::Task<Result<ScriptCollectionInteractiveOutcome, Error>> runCollectionInteractively(QUrl folderURL,
        double timeout, ScriptCollectionRunner::Callbacks callbacks,
        ScriptCollectionRunner::StepHandler stepHandler);
    // Stops the collection's script in flight; single runs are cancelled by their request id.
    void cancelCollectionItem() { m_collectionRunner.cancel(); }

    ScriptCollectionRunner& collectionRunner() { return m_collectionRunner; }

private:
    ScriptCollectionRunner::Callbacks loggingAroundEachItem(ScriptCollectionRunner::Callbacks callbacks);
    // Ends once the line is written (or could not be).
    QCoro::Task<> appendLogEntry(const ScriptDescriptor& descriptor, const ScriptExecutionResult& result);

    ScriptRunnerHostConfiguration m_configuration;
    ScriptRequestExecutor& m_executor;
    Clock& m_clock;
    ScriptCollectionRunner m_collectionRunner;
    std::unique_ptr<ScriptExecutionLogWriter> m_logWriter;
    // One thread that encodes and writes the log's lines in the order the runs end, off the caller's
    // thread: a result's line may take megabytes. Goes before the writer, after its last line is written.
    QThreadPool m_logThread;
    QHash<QUuid, CancellationToken> m_runs;
    // False once the service has gone: a run whose executor answers later touches nothing of it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumarel::vantrel
