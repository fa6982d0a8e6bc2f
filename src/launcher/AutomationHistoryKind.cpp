#include "launcher/AutomationHistoryKind.h"

namespace lumarel {

QString displayName(AutomationHistoryKind kind)
{
    switch (kind) {
    case AutomationHistoryKind::appleScript:
        return QStringLiteral("AppleScript");
    case AutomationHistoryKind::automator:
        return QStringLiteral("Automator");
    case AutomationHistoryKind::shellScript:
        return QStringLiteral("Shell Script");
    }
    return {};
}

std::optional<AutomationHistoryKind> automationHistoryKindFromDisplayName(const QString& text)
{
    for (const AutomationHistoryKind kind : allAutomationHistoryKinds())
        if (displayName(kind) == text)
            return kind;
    return std::nullopt;
}

QList<AutomationHistoryKind> allAutomationHistoryKinds()
{
    return {AutomationHistoryKind::appleScript, AutomationHistoryKind::automator,
        AutomationHistoryKind::shellScript};
}

} // namespace lumarel
