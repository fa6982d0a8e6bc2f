#pragma once

#include "scripting/AutomationBackEnd.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptObjectModel.h"

#include <QObject>
#include <QQueue>
#include <QTimer>

#include <functional>

namespace lumarel {

class AppleScriptDebugService;
class NotificationCenter;
class ScriptingHost;

// The scripting server's main-thread side: the back end, the objects and the commands, and the turn
// taking of requests: one at a time, and none while a modal dialog is open (they wait until it closes).
class ScriptingService : public QObject
{
    Q_OBJECT
public:
    static constexpr int modalRecheckMs = 50;

    ScriptingService(ScriptingHost& host, AppleScriptDebugService& history, NotificationCenter& notifications,
        QObject* parent = nullptr);
    ~ScriptingService() override;

    AutomationBackEnd& backEnd() { return m_backEnd; }
    ScriptObjectModel& objects() { return m_objects; }
    ScriptCommands& commands() { return m_commands; }

    // Runs `work` when it is its turn (possibly at once).
    void enqueue(std::function<void()> work);
    qsizetype waitingCount() const { return m_waiting.size(); }

    // What scripts may send: commands with their arguments, classes with their properties and elements,
    // and how values travel. JSON text.
    static QString terminology();

private:
    void runWaiting();

    ScriptingHost& m_host;
    AutomationBackEnd m_backEnd;
    ScriptObjectModel m_objects;
    ScriptCommands m_commands;
    QQueue<std::function<void()>> m_waiting;
    QTimer m_modalRecheck;
    bool m_running = false;
};

} // namespace lumarel
