#include "vantrel/ScriptCollectionRunner.h"

namespace lumarel::vantrel {

Error ScriptCollectionRunnerError::make(Code code)
{
    switch (code) {
    case noSupportedScripts:
        break;
    }
    return {domain, code, QStringLiteral("No supported scripts were found in the specified directory.")};
}

ScriptCollectionRunner::ScriptCollectionRunner(ScriptRequestExecutor& executor, const Clock& clock)
    : m_executor(executor)
    , m_clock(clock)
{ }

ScriptCollectionRunner::~ScriptCollectionRunner()
{
    *m_alive = false;
}

void ScriptCollectionRunner::cancel()
{
    if (!m_currentItem)
        return;
    m_currentItem->cancel();
    m_executor.cancel(m_currentRequestID);
}

QCoro::Task<ScriptExecutionResult> ScriptCollectionRunner::runItem(
    ScriptCollectionItem item, double timeout, Callbacks callbacks)
{
    const QDateTime startedAt = m_clock.now();
    const auto request = ScriptExecutionRequest::makeForScriptURL(item.url);
    if (!request) {
        co_return ScriptExecutionResult::makeFailure(QUuid::createUuid(), ScriptExecutionStatus::failed,
            QStringLiteral("The script could not be prepared. ") + request.error().message, startedAt,
            m_clock.now());
    }
    const QUuid requestID = request->requestID;
    CancellationToken itemCancellation;
    m_currentItem = itemCancellation;
    m_currentRequestID = requestID;
    ScriptRequestExecutor::ProgressHandler progress
        = [item, onProgress = callbacks.onProgress](const ScriptProgressSnapshot& snapshot) {
              if (onProgress)
                  onProgress(item, snapshot);
          };
    // Named first: temporaries inside a co_await expression are not safe with every compiler.
    auto execution = m_executor.execute(*request, timeout, std::move(progress), itemCancellation);
    const std::shared_ptr<bool> alive = m_alive;
    const Clock& clock = m_clock;
    const Result<ScriptExecutionResult, Error> outcome = co_await execution;
    if (*alive)
        m_currentItem.reset();
    if (outcome)
        co_return *outcome;
    co_return ScriptExecutionResult::makeFailure(requestID,
        ScriptExecutorError::resultStatus(outcome.error()), outcome.error().message, startedAt, clock.now());
}

QCoro::Task<Result<ScriptCollectionExecutionReport, Error>> ScriptCollectionRunner::runAutomatically(
    QUrl folderURL, double timeout, Callbacks callbacks, CancellationToken stop)
{
    const QList<ScriptCollectionItem> items = m_discovery.discoverItems(folderURL);
    if (items.isEmpty())
        co_return Result<ScriptCollectionExecutionReport, Error>(
            ScriptCollectionRunnerError::make(ScriptCollectionRunnerError::noSupportedScripts));

    ScriptCollectionExecutionReport report;
    report.mode = ScriptCollectionExecutionMode::automatically;
    report.directoryPath = folderURL.toLocalFile();
    report.startedAt = m_clock.now();
    const std::shared_ptr<bool> alive = m_alive;
    const Clock& clock = m_clock;
    for (const ScriptCollectionItem& item : items) {
        if (stop.isCancelled())
            break;
        if (callbacks.onItemStarted)
            callbacks.onItemStarted(item);
        auto run = runItem(item, timeout, callbacks);
        const ScriptExecutionResult result = co_await run;
        report.entries.append(ScriptCollectionEntryResult {item.relativePath, result});
        if (!*alive)
            break;
        if (callbacks.onItemFinished) {
            auto finished = callbacks.onItemFinished(item, result);
            co_await finished;
        }
        if (!*alive || result.status == ScriptExecutionStatus::cancelled)
            break;
    }
    report.completedAt = clock.now();
    co_return report;
}

QCoro::Task<Result<ScriptCollectionInteractiveOutcome, Error>> ScriptCollectionRunner::runInteractively(
    QUrl folderURL, double timeout, Callbacks callbacks, StepHandler stepHandler)
{
    const QList<ScriptCollectionItem> items = m_discovery.discoverItems(folderURL);
    if (items.isEmpty())
        co_return Result<ScriptCollectionInteractiveOutcome, Error>(
            ScriptCollectionRunnerError::make(ScriptCollectionRunnerError::noSupportedScripts));

    ScriptCollectionInteractiveOutcome outcome;
    ScriptCollectionExecutionReport& report = outcome.report;
    report.mode = ScriptCollectionExecutionMode::interactively;
    report.directoryPath = folderURL.toLocalFile();
    report.startedAt = m_clock.now();
    const std::shared_ptr<bool> alive = m_alive;
    const Clock& clock = m_clock;
    qsizetype position = 0;
    while (position < items.size()) {
        const ScriptCollectionItem& item = items.at(position);
        if (callbacks.onItemStarted)
            callbacks.onItemStarted(item);
        auto run = runItem(item, timeout, callbacks);
        const ScriptExecutionResult result = co_await run;
        report.entries.append(ScriptCollectionEntryResult {item.relativePath, result});
        if (!*alive)
            break;
        if (callbacks.onItemFinished) {
            auto finished = callbacks.onItemFinished(item, result);
            co_await finished;
            if (!*alive)
                break;
        }
        ScriptCollectionInteractiveStep step {item, result, std::nullopt};
        if (position + 1 < items.size())
            step.nextItem = items.at(position + 1);
        // Without a handler there is no one to ask: go on.
        ScriptCollectionInteractiveAction action = ScriptCollectionInteractiveAction::runNext;
        if (stepHandler) {
            auto answer = stepHandler(step);
            action = co_await answer;
            if (!*alive)
                break;
        }
        if (action == ScriptCollectionInteractiveAction::quit) {
            outcome.completion = ScriptCollectionInteractiveCompletion::quit;
            break;
        }
        if (action == ScriptCollectionInteractiveAction::runNext)
            ++position;
    }
    report.completedAt = clock.now();
    co_return outcome;
}

} // namespace lumarel::vantrel
