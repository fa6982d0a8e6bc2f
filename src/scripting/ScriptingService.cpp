#include "scripting/ScriptingService.h"

#include "scripting/ScriptingHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    auto list = [](std::initializer_list<const char*> names) {
        QJsonArray array;
        for (const char* name : names)
            array.append(QLatin1String(name));
        return array;
    };
    QJsonObject commands;
    auto command = [&](const char* name, std::initializer_list<const char*> arguments, const char* direct) {
        commands.insert(QLatin1String(name),
            QJsonObject {{QStringLiteral("arguments"), list(arguments)},
                {QStringLiteral("direct"), QLatin1String(direct)}});
    };
    command("ping", {}, "");
    command("app version", {"includeVantrelVersion", "includeVosquinVersion"}, "");
    command("last AppleScript command", {}, "");
    command("set accessibility override",
        {"overrideEnabled", "accessibilityIconSize", "accessibilityLabels", "speakOnHover"}, "");
    command("show settings", {}, "");
    command("show diagnostics", {}, "");
    command("hide diagnostics", {}, "");
    command("select", {}, "miniDock");
    command("revert settings backup", {}, "settingsBackup");
    command("backup settings", {"reason"}, "");
    command("show mini docks", {}, "");
    command("hide mini docks", {}, "");
    command("open dock item", {}, "dockItem");
    command("run dock item", {}, "dockItem");
    command("remove dock item", {}, "dockItem");

    QJsonObject classes {
        {QStringLiteral("application"),
            QJsonObject {{QStringLiteral("properties"), list({"name"})},
                {QStringLiteral("elements"), list({"miniDocks", "settingsBackups"})}}},
        {QStringLiteral("miniDock"),
            QJsonObject {{QStringLiteral("properties"),
                             list({"id", "name", "enabled", "default", "edge", "labelMode", "iconSize",
                                 "triggerThickness", "triggerDelay", "autoHideDelay", "palette",
                                 "accessibilityMode", "speakLabelsOnHover"})},
                {QStringLiteral("elements"), list({"dockItems", "folders"})}}},
        {QStringLiteral("dockItem"),
            QJsonObject {
                {QStringLiteral("properties"), list({"id", "name", "kind", "target", "scriptingPosition"})},
                {QStringLiteral("elements"), list({"dockItems"})}}},
        {QStringLiteral("settingsBackup"),
            QJsonObject {{QStringLiteral("properties"), list({"id", "name", "reason", "protected"})}}},
    };
    QJsonObject values {
        {QStringLiteral("value"), QStringLiteral("(s tag, v payload)")},
        {QStringLiteral("tags"),
            list({"text", "integer", "real", "boolean", "list", "record", "missing", "file", "date",
                "enumeration", "reference"})},
        {QStringLiteral("reference"), QStringLiteral("(s form, s key, v data, v container)")},
        {QStringLiteral("forms"),
            list({"application", "property", "index", "name", "id", "every", "range", "relative"})},
        {QStringLiteral("index"), QStringLiteral("1 is the first element, -1 the last")},
        {QStringLiteral("errors"),
            QStringLiteral("com.orlendt.lumarel.Scripting.Error.N<number>, M<number> when negative")},
    };
    return QString::fromUtf8(QJsonDocument(
        QJsonObject {{QStringLiteral("commands"), commands}, {QStringLiteral("classes"), classes},
            {QStringLiteral("values"),
                values}}).toJson(QJsonDocument::Compact));
}

} // namespace lumarel
