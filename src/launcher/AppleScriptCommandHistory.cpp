#include "launcher/AppleScriptCommandHistory.h"

namespace lumarel {

namespace {

AppleScriptCommandHistory*& installedHistory()
{
    static AppleScriptCommandHistory* history = nullptr;
    return history;
}

} // namespace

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

AppleScriptCommandHistory& AppleScriptCommandHistory::shared()
{
    static AppleScriptCommandHistory none;
    AppleScriptCommandHistory* installed = installedHistory();
    return installed ? *installed : none;
}

void AppleScriptCommandHistory::setShared(AppleScriptCommandHistory* history)
{
    installedHistory() = history;
}

} // namespace lumarel
