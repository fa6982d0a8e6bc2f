#include "launcher/AppleScriptCommandHistory.h"

namespace lumarel {

std::optional<QUuid> AppleScriptCommandHistory::beginCommand(const QString& label)
{
    Q_UNUSED(label);
    return std::nullopt;
}

void AppleScriptCommandHistory::completeCommand(
    bool success, const std::optional<QString>& message, const std::optional<QUuid>& historyID)
{
    Q_UNUSED(success);
    Q_UNUSED(message);
    Q_UNUSED(historyID);
}

QString AppleScriptCommandHistory::historySummaryText() const
{
    return QStringLiteral("No AppleScript commands recorded.");
}

} // namespace lumarel
