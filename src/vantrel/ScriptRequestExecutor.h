#pragma once

#include "platform/Result.h"
#include "vantrel/CancellationToken.h"
#include "vantrel/ScriptExecutionRequest.h"
#include "vantrel/ScriptExecutionResult.h"
#include "vantrel/ScriptProgressSnapshot.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace lumarel::vantrel {

// Why a run could not deliver a result of its own.
struct ScriptExecutorError
{
    enum class Kind
    {
        exitedWithoutResult,
        helperMissing,
        timedOut,
        cancelled,
        // A file or process operation that could not be carried out; its text is `reason`.
        other,
    };

    Kind kind = Kind::other;
    // The helper's exit status, for exitedWithoutResult.
    int exitStatus = 0;
    QString reason;

    QString description() const;
    // timedOut and cancelled keep their names; everything else is a failed run.
    ScriptExecutionStatus resultStatus() const;
};

// Runs one request somewhere (a helper process, or in process) and delivers its result.
class ScriptRequestExecutor
{
public:
    using ProgressHandler = std::function<void(const ScriptProgressSnapshot&)>;

    virtual ~ScriptRequestExecutor() = default;
    // Progress arrives on the caller's thread while the run goes on. A cancelled token ends the run
    // with the cancelled error.
    virtual QCoro::Task<Result<ScriptExecutionResult, ScriptExecutorError>> execute(
        ScriptExecutionRequest request, double timeout, ProgressHandler progress,
        CancellationToken cancellation)
        = 0;
    // Stops the run of that request, if it is still in flight; other runs go on.
    virtual void cancel(const QUuid& requestID) = 0;
};

} // namespace lumarel::vantrel
