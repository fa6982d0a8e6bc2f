#pragma once

#include "platform/Clock.h"
#include "platform/Result.h"
#include "vantrel/CancellationToken.h"
#include "vantrel/ScriptCollectionDiscovery.h"
#include "vantrel/ScriptCollectionExecutionReport.h"
#include "vantrel/ScriptRequestExecutor.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel::vantrel {

// What a step-by-step run shows after each script.
struct ScriptCollectionInteractiveStep
{
    ScriptCollectionItem item;
    ScriptExecutionResult result;
    // Absent after the last item.
    std::optional<ScriptCollectionItem> nextItem;
};

enum class ScriptCollectionInteractiveAction
{
    runAgain,
    runNext,
    quit,
};

enum class ScriptCollectionInteractiveCompletion
{
    finished,
    quit,
};

struct ScriptCollectionInteractiveOutcome
{
    ScriptCollectionExecutionReport report;
    ScriptCollectionInteractiveCompletion completion = ScriptCollectionInteractiveCompletion::finished;
};

// Why a collection could not run: errors of this domain.
namespace ScriptCollectionRunnerError {
inline const QString domain = QStringLiteral("Lumarel.ScriptCollectionRunnerError");
enum Code
{
    noSupportedScripts,
};
Error make(Code code);
} // namespace ScriptCollectionRunnerError

// Runs the scripts of a folder one after another, automatically or step by step, through an executor.
class ScriptCollectionRunner
{
public:
    struct Callbacks
    {
        // Just before each run of an item, repeated runs included.
        std::function<void(const ScriptCollectionItem&)> onItemStarted;
        std::function<void(const ScriptCollectionItem&, const ScriptProgressSnapshot&)> onProgress;
        // After each run, once its entry is in the report; awaited before the run goes on.
        std::function<QCoro::Task<>(const ScriptCollectionItem&, const ScriptExecutionResult&)>
            onItemFinished;
    };
    using StepHandler = std::function<QCoro::Task<ScriptCollectionInteractiveAction>(
        const ScriptCollectionInteractiveStep&)>;

    ScriptCollectionRunner(ScriptRequestExecutor& executor, const Clock& clock);
    ~ScriptCollectionRunner();
    ScriptCollectionRunner(const ScriptCollectionRunner&) = delete;
    ScriptCollectionRunner& operator=(const ScriptCollectionRunner&) = delete;

    // Stops before an item when `stop` has been cancelled, and after a run that ended cancelled;
    // failures of single scripts do not stop it.
    QCoro::Task<Result<ScriptCollectionExecutionReport, Error>> runAutomatically(
        QUrl folderURL, double timeout, Callbacks callbacks, CancellationToken stop = {});
    // Only the step handler's quit ends it early.
    QCoro::Task<Result<ScriptCollectionInteractiveOutcome, Error>> runInteractively(
        QUrl folderURL, double timeout, Callbacks callbacks, StepHandler stepHandler);

    // Cancels the run of the item in flight and tells the executor to stop it.
    void cancel();

    bool isRunningItem() const { return m_currentItem.has_value(); }

private:
    QCoro::Task<ScriptExecutionResult> runItem(
        ScriptCollectionItem item, double timeout, Callbacks callbacks);

    ScriptCollectionDiscovery m_discovery;
    ScriptRequestExecutor& m_executor;
    const Clock& m_clock;
    // The cancel handle of the item run in flight; absent between runs.
    std::optional<CancellationToken> m_currentItem;
    QUuid m_currentRequestID;
    // False once the runner has gone: a run whose script ends later stops there, touching nothing of it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumarel::vantrel
