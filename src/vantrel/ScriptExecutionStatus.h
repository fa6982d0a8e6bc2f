#pragma once

#include <QString>

#include <optional>

namespace lumarel::vantrel {

// How a run ended. ready and running describe a run that has not ended; the package never writes
// them into a result.
enum class ScriptExecutionStatus
{
    ready,
    running,
    completed,
    compileError,
    failed,
    cancelled,
    timedOut,
};

// The case name, as stored in every file.
QString storedText(ScriptExecutionStatus status);
// Exact case names only.
std::optional<ScriptExecutionStatus> scriptExecutionStatusFromText(const QString& text);
// Ready, Running, Completed, "AppleScript Compile Error", Failed, Cancelled, "Timed Out".
QString displayTitle(ScriptExecutionStatus status);

} // namespace lumarel::vantrel
