#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

class AppleScriptDebugService;

// The command history entry of one running command. Whoever completes it (the command or a back-end
// operation on its behalf) completes this entry by its id, so a completion never lands on another
// command's entry; it is completed once, and nothing is recorded while the history is suppressed.
class CommandRecord
{
public:
    CommandRecord(AppleScriptDebugService& history, const QString& name);
    CommandRecord(const CommandRecord&) = delete;
    CommandRecord& operator=(const CommandRecord&) = delete;

    const QString& name() const { return m_name; }
    std::optional<QUuid> id() const { return m_id; }
    bool isCompleted() const { return m_completed; }

    // The first completion counts; later ones change nothing.
    void complete(bool success, const QString& message);
    void succeed(const QString& message) { complete(true, message); }
    void failWith(const QString& message) { complete(false, message); }
    // Lets the next completion count again: a command whose own sentence replaces its operations'.
    void reopen() { m_completed = false; }
    // Completes nothing, now or later: the command's entry stays pending, its outcome being recorded in
    // another entry or nowhere.
    void leavePending() { m_completed = true; }

private:
    AppleScriptDebugService& m_history;
    QString m_name;
    std::optional<QUuid> m_id;
    bool m_completed = false;
};

} // namespace lumarel
