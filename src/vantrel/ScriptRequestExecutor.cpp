#include "vantrel/ScriptRequestExecutor.h"

namespace lumarel::vantrel {

QString ScriptExecutorError::description() const
{
    switch (kind) {
    case Kind::exitedWithoutResult:
        return QStringLiteral("Vosquin exited without a result (status %1).").arg(exitStatus);
    case Kind::helperMissing:
        return QStringLiteral("Vosquin is missing from the application bundle.");
    case Kind::timedOut:
        return QStringLiteral("The script exceeded the selected timeout and was terminated.");
    case Kind::cancelled:
        return QStringLiteral("Script execution was cancelled.");
    case Kind::other:
        break;
    }
    return reason;
}

ScriptExecutionStatus ScriptExecutorError::resultStatus() const
{
    switch (kind) {
    case Kind::timedOut:
        return ScriptExecutionStatus::timedOut;
    case Kind::cancelled:
        return ScriptExecutionStatus::cancelled;
    default:
        return ScriptExecutionStatus::failed;
    }
}

} // namespace lumarel::vantrel
