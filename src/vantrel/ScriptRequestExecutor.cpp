#include "vantrel/ScriptRequestExecutor.h"

namespace lumarel::vantrel {

namespace {

QString message(ScriptExecutorError::Code code, int exitStatus, const QString& reason)
{
    switch (code) {
    case ScriptExecutorError::exitedWithoutResult:
        return QStringLiteral("Vosquin exited without a result (status %1).").arg(exitStatus);
    case ScriptExecutorError::helperMissing:
        return QStringLiteral("Vosquin is missing from the application bundle.");
    case ScriptExecutorError::timedOut:
        return QStringLiteral("The script exceeded the selected timeout and was terminated.");
    case ScriptExecutorError::cancelled:
        return QStringLiteral("Script execution was cancelled.");
    case ScriptExecutorError::other:
        break;
    }
    return reason;
}

} // namespace

Error ScriptExecutorError::make(Code code, int exitStatus, const QString& reason)
{
    return {domain, code, message(code, exitStatus, reason)};
}

ScriptExecutionStatus ScriptExecutorError::resultStatus(const Error& error)
{
    if (error.domain == domain && error.code == timedOut)
        return ScriptExecutionStatus::timedOut;
    if (error.domain == domain && error.code == cancelled)
        return ScriptExecutionStatus::cancelled;
    return ScriptExecutionStatus::failed;
}

} // namespace lumarel::vantrel
