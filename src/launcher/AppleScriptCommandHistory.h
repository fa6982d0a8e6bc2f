#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

// The AppleScript command history as item runs write it and the run histories read it. The AppleScript
// subsystem installs the real one at start-up; until then nothing is recorded.
class AppleScriptCommandHistory
{
public:
    virtual ~AppleScriptCommandHistory() = default;

    // Starts a pending entry for the command; nothing (and no id) while the history is suppressed.
    virtual std::optional<QUuid> beginCommand(const QString& label);
    // Finishes the entry with that id; without one only the last command's outcome is recorded.
    virtual void completeCommand(
        bool success, const std::optional<QString>& message, const std::optional<QUuid>& historyID);
    // The whole history as text, newest first.
    virtual QString historySummaryText() const;
    // Writes what the history holds back now (at quit, and before the stored history is changed
    // elsewhere).
    virtual void flushHistory() { }
};

} // namespace lumarel
