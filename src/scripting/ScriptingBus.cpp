#include "scripting/ScriptingBus.h"

#include "platform/BusCallerUsers.h"
#include "platform/SystemLog.h"
#include "scripting/DBusValueWire.h"
#include "scripting/ScriptingService.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>

#include <atomic>
#include <utility>

namespace lumarel {

namespace {

constexpr int userLookupTimeoutMs = 5000;

const QString busyErrorName = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");

struct RequestGate
{
    std::atomic<int> waiting = 0;
};

QDBusMessage errorReply(const QDBusMessage& call, const ScriptError& error)
{
    return call.createErrorReply(ScriptingBus::errorName(error.number), error.message);
}

// The exported object. It lives on the bus thread: values are decoded there, so that the main thread
// only ever sees checked ones.
class ScriptingObject final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orlendt.lumarel.Scripting")
public:
    explicit ScriptingObject(ScriptingBus* bus)
        : m_bus(bus)
        , m_gate(std::make_shared<RequestGate>())
    { }

public Q_SLOTS:
    Q_SCRIPTABLE QDBusVariant Command(const QString& name, const QDBusVariant& direct,
        const QVariantMap& arguments, const QDBusVariant& receivers)
    {
        if (!isFromThisUser())
            return {};
        CommandRequest request;
        request.name = name;
        if (!decode(direct, request.direct) || !decode(receivers, request.receivers))
            return {};
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
            ScriptValue value;
            if (!decode(it.value(), value))
                return {};
            request.arguments.append({it.key(), std::move(value)});
        }
        forwardWithAnswer([request](ScriptingService& service, const QDBusMessage& call, Send send) {
            service.commands().perform(request, [call, send](const CommandReply& result) {
                if (!result) {
                    send(errorReply(call, result.error()));
                    return;
                }
                QDBusMessage reply = call.createReply();
                reply << QVariant::fromValue(DBusValueWire::encode(*result));
                send(reply);
            });
        });
        return {};
    }

    Q_SCRIPTABLE QDBusVariant Get(const QDBusVariant& spec)
    {
        ScriptValue value;
        if (!isFromThisUser() || !decode(spec, value))
            return {};
        forward([value](ScriptingService& service, const QDBusMessage& call, QDBusMessage& reply) {
            const CommandReply result = service.commands().get(value);
            if (!result)
                reply = errorReply(call, result.error());
            else
                reply << QVariant::fromValue(DBusValueWire::encode(*result));
        });
        return {};
    }

    Q_SCRIPTABLE void Set(const QDBusVariant& spec, const QDBusVariant& newValue)
    {
        ScriptValue target, value;
        if (!isFromThisUser() || !decode(spec, target) || !decode(newValue, value))
            return;
        forward([target, value](ScriptingService& service, const QDBusMessage& call, QDBusMessage& reply) {
            if (const Result<void, ScriptError> set = service.commands().set(target, value); !set)
                reply = errorReply(call, set.error());
        });
    }

    Q_SCRIPTABLE qlonglong Count(const QDBusVariant& spec)
    {
        ScriptValue value;
        if (!isFromThisUser() || !decode(spec, value))
            return 0;
        forward([value](ScriptingService& service, const QDBusMessage& call, QDBusMessage& reply) {
            const Result<qint64, ScriptError> count = service.commands().count(value);
            if (!count)
                reply = errorReply(call, count.error());
            else
                reply << qlonglong(*count);
        });
        return 0;
    }

    Q_SCRIPTABLE void Remove(const QDBusVariant& spec)
    {
        ScriptValue target;
        if (!isFromThisUser() || !decode(spec, target))
            return;
        forward([target](ScriptingService& service, const QDBusMessage& call, QDBusMessage& reply) {
            if (const Result<void, ScriptError> removed = service.commands().remove(target); !removed)
                reply = errorReply(call, removed.error());
        });
    }

    Q_SCRIPTABLE bool Exists(const QDBusVariant& spec)
    {
        ScriptValue value;
        if (!isFromThisUser() || !decode(spec, value))
            return false;
        forward([value](ScriptingService& service, const QDBusMessage&, QDBusMessage& reply) {
            reply << service.commands().exists(value);
        });
        return false;
    }

    Q_SCRIPTABLE QString Terminology()
    {
        if (!isFromThisUser())
            return {};
        return ScriptingService::terminology();
    }

private:
    bool decode(const QVariant& received, ScriptValue& value)
    {
        Result<ScriptValue> decoded = DBusValueWire::decode(received);
        if (!decoded) {
            sendErrorReply(QDBusError::InvalidArgs, decoded.error());
            return false;
        }
        value = std::move(*decoded);
        return true;
    }
    bool decode(const QDBusVariant& received, ScriptValue& value)
    {
        return decode(QVariant::fromValue(received), value);
    }

    bool isFromThisUser()
    {
        if (!calledFromDBus())
            return true;
        if (m_callers.isThisUser(connection(), message().service(), userLookupTimeoutMs))
            return true;
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Requests from other users are refused."));
        return false;
    }

    using Work = std::function<void(ScriptingService&, const QDBusMessage&, QDBusMessage&)>;
    using Send = std::function<void(const QDBusMessage&)>;
    using AnsweringWork = std::function<void(ScriptingService&, const QDBusMessage&, Send)>;

    void forward(Work work)
    {
        forwardWithAnswer(
            [work = std::move(work)](ScriptingService& service, const QDBusMessage& call, const Send& send) {
                QDBusMessage reply = call.createReply();
                work(service, call, reply);
                send(reply);
            });
    }

    // For work that may answer later (after the run it started): the request stops counting as
    // waiting when the main thread is done with it, and the reply goes out once.
    void forwardWithAnswer(AnsweringWork work)
    {
        RequestGate& gate = *m_gate;
        if (gate.waiting.fetch_add(1) >= ScriptingBus::maximumWaitingRequests) {
            gate.waiting.fetch_sub(1);
            sendErrorReply(busyErrorName, QStringLiteral("Lumarel is busy; try again later."));
            return;
        }
        setDelayedReply(true);
        QMetaObject::invokeMethod(
            m_bus,
            [bus = m_bus, gate = m_gate, connection = connection(), call = message(),
                work = std::move(work)] {
                bus->dispatch([gate, connection, call, work](ScriptingService& service) mutable {
                    auto sent = std::make_shared<bool>(false);
                    work(service, call, [connection, sent](const QDBusMessage& reply) mutable {
                        if (std::exchange(*sent, true))
                            return;
                        connection.send(reply);
                    });
                    gate->waiting.fetch_sub(1);
                });
            },
            Qt::QueuedConnection);
    }

    ScriptingBus* m_bus;
    std::shared_ptr<RequestGate> m_gate;
    BusCallerUsers m_callers; // the bus thread's own
};

} // namespace

ScriptingBus::ScriptingBus(QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{
    m_thread.setObjectName(QStringLiteral("Lumarel scripting requests"));
}

ScriptingBus::~ScriptingBus()
{
    if (m_registered)
        m_connection.unregisterObject(objectPath);
    m_thread.quit();
    m_thread.wait();
    delete m_object;
}

bool ScriptingBus::registerObject()
{
    if (m_registered)
        return true;
    if (!m_connection.isConnected())
        return false;
    if (!m_object) {
        m_object = new ScriptingObject(this);
        m_object->moveToThread(&m_thread);
        m_thread.start();
    }
    if (!m_connection.registerObject(objectPath, m_object, QDBusConnection::ExportScriptableSlots)) {
        SystemLog::log(QStringLiteral("Lumarel: could not export %1 on the session bus").arg(objectPath));
        return false;
    }
    m_registered = true;
    return true;
}

void ScriptingBus::setService(ScriptingService* service)
{
    m_service = service;
    if (!service)
        return;
    const QList<std::function<void(ScriptingService&)>> waiting = std::exchange(m_beforeService, {});
    for (const auto& work : waiting)
        dispatch(work);
}

void ScriptingBus::dispatch(std::function<void(ScriptingService&)> work)
{
    if (!m_service) {
        m_beforeService.append(std::move(work));
        return;
    }
    m_service->enqueue([service = m_service, work = std::move(work)] {
        if (service)
            work(*service);
    });
}

QString ScriptingBus::errorName(int number)
{
    return interfaceName + QStringLiteral(".Error.") + (number < 0 ? QLatin1Char('M') : QLatin1Char('N'))
        + QString::number(qAbs(qint64(number)));
}

} // namespace lumarel

#include "ScriptingBus.moc"
