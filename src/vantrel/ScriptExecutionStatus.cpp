/*
 * Maps each run status to its stored text and back, and to a title for display. One table serves
 * both directions, so the texts written and the texts accepted cannot drift apart.
 */
#include "vantrel/ScriptExecutionStatus.h"

#include <array>
#include <utility>

namespace lumarel::vantrel {

namespace {

// A new status needs a row here and a larger array size. Without a row its stored text is empty
// and it cannot be read back.
const std::array<std::pair<ScriptExecutionStatus, const char*>, 7> statuses = {{
    {ScriptExecutionStatus::ready, "ready"},
    {ScriptExecutionStatus::running, "running"},
    {ScriptExecutionStatus::completed, "completed"},
    {ScriptExecutionStatus::compileError, "compileError"},
    {ScriptExecutionStatus::failed, "failed"},
    {ScriptExecutionStatus::cancelled, "cancelled"},
    {ScriptExecutionStatus::timedOut, "timedOut"},
}};

} // namespace

QString storedText(ScriptExecutionStatus status)
{
    for (const auto& [value, text] : statuses) {
        if (value == status)
            return QLatin1String(text);
    }
    return {};
}

std::optional<ScriptExecutionStatus> scriptExecutionStatusFromText(const QString& text)
{
    for (const auto& [value, stored] : statuses) {
        if (text == QLatin1String(stored))
            return value;
    }
    return std::nullopt;
}

QString displayTitle(ScriptExecutionStatus status)
{
    switch (status) {
    case ScriptExecutionStatus::compileError:
        return QStringLiteral("AppleScript Compile Error");
    case ScriptExecutionStatus::timedOut:
        return QStringLiteral("Timed Out");
    default:
        break;
    }
    // Capitalizing is enough for one-word names: "cancelled" becomes "Cancelled". The two-word
    // names would come out as "TimedOut", hence their own cases.
    QString text = storedText(status);
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

} // namespace lumarel::vantrel
