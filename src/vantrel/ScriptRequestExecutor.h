#pragma once

#include "base/Error.h"
#include "base/Result.h"
#include "vantrel/CancellationToken.h"
#include "vantrel/ScriptExecutionRequest.h"
#include "vantrel/ScriptExecutionResult.h"
#include "vantrel/ScriptProgressSnapshot.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace lumarel::vantrel {

// Why a run could not deliver a result of its own: errors of this domain, one code per reason.
namespace ScriptExecutorError {

inline const QString domain = QStringLiteral("Lumarel.ScriptExecutorError");
enum Code
{
    exitedWithoutResult,
    helperMissing,
    timedOut,
    cancelled,
    // A file or process operation that could not be carried out; its text is the reason.
    other,
};

// `exitStatus` is the helper's, for exitedWithoutResult; `reason` the message of other.
Error make(Code code, int exitStatus = 0, const QString& reason = {});
// timedOut and cancelled keep their names; everything else is a failed run.
ScriptExecutionStatus resultStatus(const Error& error);

} // namespace ScriptExecutorError

// Runs one request somewhere (a helper process, or in process) and delivers its result.
class ScriptRequestExecutor
{
public:
    using ProgressHandler = std::function<void(const ScriptProgressSnapshot&)>;

    virtual ~ScriptRequestExecutor() = default;
    // Progress arrives on the caller's thread while the run goes on. A cancelled token ends the run
    // with the cancelled error.
    virtual QCoro::Task<Result<ScriptExecutionResult, Error>> execute(ScriptExecutionRequest request,
        double timeout, ProgressHandler progress, CancellationToken cancellation)
        = 0;
    // Stops the run of that request, if it is still in flight; other runs go on.
    virtual void cancel(const QUuid& requestID) = 0;
};

} // namespace lumarel::vantrel
