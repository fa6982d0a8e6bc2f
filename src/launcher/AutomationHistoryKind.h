#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lumarel {

// The three automation histories, in the order in which they are offered.
enum class AutomationHistoryKind
{
    appleScript,
    automator,
    shellScript,
};

// "AppleScript", "Automator", "Shell Script".
QString displayName(AutomationHistoryKind kind);
// The kind with exactly that display name.
std::optional<AutomationHistoryKind> automationHistoryKindFromDisplayName(const QString& text);
QList<AutomationHistoryKind> allAutomationHistoryKinds();

} // namespace lumarel
