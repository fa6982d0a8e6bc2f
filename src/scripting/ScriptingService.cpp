#include "scripting/ScriptingService.h"

#include "scripting/ScriptingHost.h"

#include <QFile>
#include <QJsonDocument>

namespace lumarel {

ScriptingService::ScriptingService(
    ScriptingHost& host, AppleScriptDebugService& history, NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_backEnd(host, history, notifications)
    , m_objects(m_backEnd)
    , m_commands(m_backEnd, m_objects)
{
    m_modalRecheck.setSingleShot(true);
    m_modalRecheck.setInterval(modalRecheckMs);
    connect(&m_modalRecheck, &QTimer::timeout, this, &ScriptingService::runWaiting);
}

ScriptingService::~ScriptingService() = default;

void ScriptingService::enqueue(std::function<void()> work)
{
    m_waiting.enqueue(std::move(work));
    runWaiting();
}

void ScriptingService::runWaiting()
{
    // A request that spins an event loop (an alert) must not let the next one start inside it.
    if (m_running)
        return;
    m_running = true;
    while (!m_waiting.isEmpty()) {
        if (m_host.isModalDialogOpen()) {
            m_modalRecheck.start();
            break;
        }
        const std::function<void()> work = m_waiting.dequeue();
        work();
    }
    m_running = false;
}

QString ScriptingService::terminology()
{
    // The one description of the program's words, shipped with the tools too: scripts compile without
    // the program.
    QFile file(QStringLiteral(":/scripting/terminology.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(QJsonDocument::fromJson(file.readAll()).toJson(QJsonDocument::Compact));
}

} // namespace lumarel
