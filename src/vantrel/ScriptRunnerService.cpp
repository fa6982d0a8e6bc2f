#include "vantrel/ScriptRunnerService.h"

#include "vantrel/ScriptDescriptor.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace lumarel::vantrel {

ScriptRunnerService::ScriptRunnerService(
    ScriptRunnerHostConfiguration configuration, ScriptRequestExecutor& executor, Clock& clock)
    : m_configuration(std::move(configuration))
    , m_executor(executor)
    , m_clock(clock)
    , m_collectionRunner(executor, clock)
{
    if (m_configuration.logURL)
        m_logWriter = std::make_unique<ScriptExecutionLogWriter>(m_configuration.logURL->toLocalFile());
    m_logThread.setMaxThreadCount(1);
}

ScriptRunnerService::~ScriptRunnerService()
{
    *m_alive = false;
}

void ScriptRunnerService::cancel(const QUuid& requestID)
{
    const auto run = m_runs.constFind(requestID);
    if (run == m_runs.constEnd())
        return;
    // The token stops the executor's run; it ends cancelled after the helper's grace period.
    run->cancel();
}

QCoro::Task<ScriptExecutionResult> ScriptRunnerService::run(
    QUrl scriptURL, double timeout, ProgressHandler progress)
{
    const QDateTime startedAt = m_clock.now();
    ScriptExecutionResult result;
    const auto request = ScriptExecutionRequest::makeForScriptURL(scriptURL);
    if (!request) {
        result = ScriptExecutionResult::makeFailure(QUuid::createUuid(), ScriptExecutionStatus::failed,
            QStringLiteral("The script could not be prepared. ") + request.error().message, startedAt,
            m_clock.now());
    } else {
        const QUuid requestID = request->requestID;
        CancellationToken cancellation;
        m_runs.insert(requestID, cancellation);
        auto execution = m_executor.execute(*request, timeout, std::move(progress), cancellation);
        const std::shared_ptr<bool> alive = m_alive;
        Clock& clock = m_clock;
        const Result<ScriptExecutionResult, Error> outcome = co_await execution;
        result = outcome ? *outcome
                         : ScriptExecutionResult::makeFailure(requestID,
                             ScriptExecutorError::resultStatus(outcome.error()), outcome.error().message,
                             startedAt, clock.now());
        if (!*alive)
            co_return result;
        m_runs.remove(requestID);
    }
    QCoro::Task<> logged = appendLogEntry(ScriptDescriptor(scriptURL), result);
    co_await logged;
    co_return result;
}

QCoro::Task<CompatibilitySuiteReport> ScriptRunnerService::runCompatibilitySuite(
    std::optional<QUrl> fixturesDirectory, QList<CompatibilityTestDefinition> tests,
    CompatibilitySuiteRun suite, CancellationToken stop)
{
    suite.runScript
        = [this](QUrl scriptURL, double timeout, CompatibilitySuiteRun::ProgressHandler progress) {
              return run(std::move(scriptURL), timeout, std::move(progress));
          };
    co_return co_await CompatibilitySuiteRun::run(
        std::move(suite), m_clock, std::move(fixturesDirectory), std::move(tests), std::move(stop));
}

namespace {

using ItemFinished = std::function<QCoro::Task<>(const ScriptCollectionItem&, const ScriptExecutionResult&)>;

// Takes its arguments by value: the task outlives the call that made it.
QCoro::Task<> afterLogLine(
    QCoro::Task<> logged, ItemFinished finished, ScriptCollectionItem item, ScriptExecutionResult result)
{
    co_await logged;
    if (finished)
        co_await finished(item, result);
}

} // namespace

ScriptCollectionRunner::Callbacks ScriptRunnerService::loggingAroundEachItem(
    ScriptCollectionRunner::Callbacks callbacks)
{
    ItemFinished finished = std::move(callbacks.onItemFinished);
    callbacks.onItemFinished
        = [this, finished](const ScriptCollectionItem& item, const ScriptExecutionResult& result) {
              // The line is written before the caller hears of the item, so a log read then finds it.
              return afterLogLine(appendLogEntry(item.descriptor, result), finished, item, result);
          };
    return callbacks;
}

QCoro::Task<Result<ScriptCollectionExecutionReport, Error>> ScriptRunnerService::runCollectionAutomatically(
    QUrl folderURL, double timeout, ScriptCollectionRunner::Callbacks callbacks)
{
    co_return co_await m_collectionRunner.runAutomatically(
        std::move(folderURL), timeout, loggingAroundEachItem(std::move(callbacks)));
}

QCoro::Task<Result<ScriptCollectionInteractiveOutcome, Error>>
ScriptRunnerService::runCollectionInteractively(QUrl folderURL, double timeout,
    ScriptCollectionRunner::Callbacks callbacks, ScriptCollectionRunner::StepHandler stepHandler)
{
    co_return co_await m_collectionRunner.runInteractively(
        std::move(folderURL), timeout, loggingAroundEachItem(std::move(callbacks)), std::move(stepHandler));
}

QCoro::Task<> ScriptRunnerService::appendLogEntry(
    const ScriptDescriptor& descriptor, const ScriptExecutionResult& result)
{
    if (!m_logWriter)
        co_return;
    // Queued at once, so the lines keep the order in which the runs ended. A log that cannot be written
    // does not change the run.
    QFuture<void> written = QtConcurrent::run(&m_logThread,
        [writer = m_logWriter.get(),
            entry = ScriptExecutionLogEntry::make(m_configuration.host, m_configuration.environment,
                descriptor, result)] { (void)writer->append(entry); });
    co_await written;
}

} // namespace lumarel::vantrel
