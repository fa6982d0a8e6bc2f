#include "platform/InstanceBus.h"

#include "platform/BusCallerUsers.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QThread>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace lumarel {

namespace {

constexpr int callTimeoutMs = 5000;

const QString busyErrorName = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");
const QString notReadyErrorName = QStringLiteral("org.freedesktop.DBus.Error.Failed");

QString notReadyMessage()
{
    return QStringLiteral("Lumarel is not ready for actions yet.");
}

// What the bus thread and the main thread share: the actions handed to the main thread and not yet
// carried out there.
class RequestGate
{
public:
    // Queues `work` unless `allowance` actions already wait or run; false when refused.
    bool admit(int allowance, std::function<void()> work)
    {
        const std::lock_guard lock(m_mutex);
        if (m_unfinished >= allowance)
            return false;
        ++m_unfinished;
        m_waiting.push_back(std::move(work));
        return true;
    }

    // On the main thread, once for every admitted action.
    void runNext()
    {
        std::function<void()> work;
        {
            const std::lock_guard lock(m_mutex);
            if (m_waiting.empty())
                return;
            work = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        work();
        const std::lock_guard lock(m_mutex);
        --m_unfinished;
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_waiting;
    int m_unfinished = 0; // waiting or running
};

// Asks the main thread to carry out the next waiting request.
class RunNextRequest final : public QEvent
{
public:
    static QEvent::Type eventType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    explicit RunNextRequest(std::shared_ptr<RequestGate> gate)
        : QEvent(eventType())
        , m_gate(std::move(gate))
    { }

    void run() { m_gate->runNext(); }

private:
    std::shared_ptr<RequestGate> m_gate;
};

// The object that later starts call. It lives on a thread of its own, so that requests are checked and
// counted as they arrive whatever the main thread is doing; each action is carried out on the main
// thread, and one that would have to wait behind `InstanceBus::maximumWaitingRequests` others is refused
// at once instead of queueing without bound. The lists are answered here, from the main thread's last
// copy. Only processes of the same user are served.
class InstanceObject final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orlendt.lumarel.Instance")
public:
    explicit InstanceObject(InstanceBus* bus)
        : m_bus(bus)
        , m_gate(std::make_shared<RequestGate>())
    { }

public Q_SLOTS:
    // Taken at once; the URL or file is opened on a later turn of the main loop, so that the sender does
    // not wait for what opening it shows.
    Q_SCRIPTABLE void OpenURL(const QString& url)
    {
        forward([url](InstanceBus& bus, const QDBusMessage&, QDBusMessage&) {
            QTimer::singleShot(0, &bus, [bus = &bus, url] { Q_EMIT bus->urlReceived(url); });
        });
    }
    Q_SCRIPTABLE void OpenFile(const QString& path)
    {
        forward([path](InstanceBus& bus, const QDBusMessage&, QDBusMessage&) {
            QTimer::singleShot(0, &bus, [bus = &bus, path] { Q_EMIT bus->fileReceived(path); });
        });
    }
    Q_SCRIPTABLE void Quit()
    {
        // Never refused: a copy that is flooded must still be able to quit.
        if (isFromThisUser())
            QMetaObject::invokeMethod(
                m_bus, [bus = m_bus] { Q_EMIT bus->quitRequested(); }, Qt::QueuedConnection);
    }

public:
    bool isFromThisUser()
    {
        if (!calledFromDBus())
            return true;
        if (m_callers.isThisUser(connection(), message().service(), callTimeoutMs))
            return true;
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Requests from other users are refused."));
        return false;
    }

    // Carries out `work` on the main thread, which fills in the reply; refused with an error when too
    // many actions already wait there.
    template <typename Work> void forward(Work work)
    {
        if (!isFromThisUser())
            return;
        const bool admitted = m_gate->admit(InstanceBus::maximumWaitingRequests,
            [bus = m_bus, connection = connection(), call = message(), work]() mutable {
                QDBusMessage reply = call.createReply();
                work(*bus, call, reply);
                connection.send(reply);
            });
        if (!admitted) {
            sendErrorReply(busyErrorName, QStringLiteral("Lumarel is busy; try again later."));
            return;
        }
        setDelayedReply(true);
        QCoreApplication::postEvent(m_bus, new RunNextRequest(m_gate));
    }

    // On this thread: the lists the main thread set last, or null after an error reply.
    std::shared_ptr<const InstanceLists> listsForCall()
    {
        if (!isFromThisUser())
            return nullptr;
        std::shared_ptr<const InstanceLists> lists = m_bus->lists();
        if (!lists)
            sendErrorReply(notReadyErrorName, notReadyMessage());
        return lists;
    }

private:
    InstanceBus* m_bus;
    std::shared_ptr<RequestGate> m_gate;
    BusCallerUsers m_callers; // the bus thread's own
};

// On the main thread: the actions' failure becomes the error reply to the call.
void setFailure(QDBusMessage& reply, const QDBusMessage& call, const InstanceActions::Failure& failure)
{
    reply = call.createErrorReply(failure.errorName, failure.message);
}

// The actions on the same object, as an interface of their own. Argument types are checked by the bus
// library: a call with other types gets an error reply and never reaches these slots.
class ActionsAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orlendt.lumarel.Shortcuts")
public:
    explicit ActionsAdaptor(InstanceObject* object)
        : QDBusAbstractAdaptor(object)
        , m_object(object)
    { }

public Q_SLOTS:
    void ShowMiniDock(const QString& id)
    {
        run([id](InstanceActions& actions) { return actions.showMiniDock(id); });
    }
    void ShowMiniDocks()
    {
        run([](InstanceActions& actions) { return actions.showMiniDocks(); });
    }
    void HideMiniDock(const QString& id)
    {
        run([id](InstanceActions& actions) { return actions.hideMiniDock(id); });
    }
    void HideMiniDocks()
    {
        run([](InstanceActions& actions) { return actions.hideMiniDocks(); });
    }
    void ToggleMiniDock(const QString& id)
    {
        run([id](InstanceActions& actions) { return actions.toggleMiniDock(id); });
    }
    void ShowSettings()
    {
        run([](InstanceActions& actions) { return actions.showSettings(); });
    }
    // Each returns the ids, with the names in the second list; answered on the bus thread.
    QStringList MiniDocks(const QStringList& ids, QStringList& names)
    {
        return list(names, [&ids](const InstanceLists& lists) { return lists.miniDockEntities(ids); });
    }
    QStringList SuggestedMiniDocks(QStringList& names)
    {
        return list(names, [](const InstanceLists& lists) { return lists.suggestedMiniDocks(); });
    }
    QStringList VisibleMiniDocks(const QStringList& ids, QStringList& names)
    {
        return list(names, [&ids](const InstanceLists& lists) { return lists.visibleMiniDockEntities(ids); });
    }
    QStringList SuggestedVisibleMiniDocks(QStringList& names)
    {
        return list(names, [](const InstanceLists& lists) { return lists.suggestedVisibleMiniDocks(); });
    }

private:
    static bool unavailable(InstanceBus& bus, const QDBusMessage& call, QDBusMessage& reply)
    {
        if (bus.actions())
            return false;
        setFailure(reply, call, {notReadyErrorName, notReadyMessage()});
        return true;
    }

    template <typename Action> void run(Action action)
    {
        m_object->forward([action](InstanceBus& bus, const QDBusMessage& call, QDBusMessage& reply) {
            if (unavailable(bus, call, reply))
                return;
            if (const std::optional<InstanceActions::Failure> failure = action(*bus.actions()))
                setFailure(reply, call, *failure);
        });
    }

    template <typename Query> QStringList list(QStringList& names, Query query)
    {
        names.clear();
        const std::shared_ptr<const InstanceLists> lists = m_object->listsForCall();
        if (!lists)
            return {};
        QStringList ids;
        for (const InstanceLists::Entity& entity : query(*lists)) {
            ids.append(entity.id);
            names.append(entity.name);
        }
        return ids;
    }

    InstanceObject* m_object;
};

class SessionInstanceBus final : public InstanceBus
{
public:
    // A connection of its own (by name) is closed with it.
    explicit SessionInstanceBus(QDBusConnection connection, QString ownConnectionName = {})
        : m_connection(std::move(connection))
        , m_ownConnectionName(std::move(ownConnectionName))
    {
        m_thread.setObjectName(QStringLiteral("Lumarel bus requests"));
    }

    ~SessionInstanceBus() override
    {
        unregisterInstance();
        // Deleted on its own thread: its adaptor relays the object's signals (its own destruction too)
        // only when they are emitted there.
        if (m_object && m_thread.isRunning())
            QMetaObject::invokeMethod(
                m_object, [object = m_object] { delete object; }, Qt::BlockingQueuedConnection);
        else
            delete m_object;
        m_object = nullptr;
        m_thread.quit();
        m_thread.wait();
        if (!m_ownConnectionName.isEmpty())
            QDBusConnection::disconnectFromBus(m_ownConnectionName);
    }

    bool event(QEvent* event) override
    {
        if (event->type() == RunNextRequest::eventType()) {
            static_cast<RunNextRequest*>(event)->run();
            return true;
        }
        return InstanceBus::event(event);
    }

    bool isOtherInstanceRunning() override
    {
        if (!m_connection.isConnected() || m_registered)
            return false;
        return m_connection.interface()->isServiceRegistered(serviceName).value();
    }

    bool forwardURL(const QString& url) override { return call(QStringLiteral("OpenURL"), url); }
    bool forwardFile(const QString& absolutePath) override
    {
        return call(QStringLiteral("OpenFile"), absolutePath);
    }

    bool terminateOtherInstance(int timeoutMs) override
    {
        if (!isOtherInstanceRunning())
            return true;
        QDBusServiceWatcher watcher(serviceName, m_connection,
            QDBusServiceWatcher::WatchForUnregistration | QDBusServiceWatcher::WatchForOwnerChange);
        QEventLoop loop;
        connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
        connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, &loop,
            [&loop](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty())
                    loop.quit();
            });
        QDBusMessage quit
            = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Quit"));
        quit.setAutoStartService(false);
        m_connection.asyncCall(quit, callTimeoutMs);

        // The watcher reports the name going away; the poll covers a report missed before it was set up.
        QDeadlineTimer deadline(timeoutMs);
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (deadline.hasExpired() || !m_connection.interface()->isServiceRegistered(serviceName).value())
                loop.quit();
        });
        poll.start(100);
        if (m_connection.interface()->isServiceRegistered(serviceName).value())
            loop.exec();
        return !m_connection.interface()->isServiceRegistered(serviceName).value();
    }

    bool registerInstance() override
    {
        if (m_registered)
            return true;
        if (!m_connection.isConnected()) {
            SystemLog::log(QStringLiteral(
                "Lumarel: the session bus is not available; other starts cannot find this copy"));
            return false;
        }
        if (!m_object) {
            m_object = new InstanceObject(this);
            new ActionsAdaptor(m_object);
            m_object->moveToThread(&m_thread);
            m_thread.start();
        }
        if (!m_connection.registerObject(objectPath, m_object,
                QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAdaptors)) {
            SystemLog::log(QStringLiteral("Lumarel: could not export %1 on the session bus").arg(objectPath));
            return false;
        }
        const auto reply = m_connection.interface()->registerService(serviceName,
            QDBusConnectionInterface::ReplaceExistingService, QDBusConnectionInterface::AllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            SystemLog::log(
                QStringLiteral("Lumarel: could not take the name %1 on the session bus").arg(serviceName));
            m_connection.unregisterObject(objectPath);
            return false;
        }
        m_registered = true;
        return true;
    }

    void unregisterInstance() override
    {
        if (!m_registered)
            return;
        m_registered = false;
        m_connection.unregisterService(serviceName);
        m_connection.unregisterObject(objectPath);
    }

private:
    bool call(const QString& method, const QString& argument)
    {
        if (!m_connection.isConnected())
            return false;
        QDBusMessage message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
        message << argument;
        message.setAutoStartService(false);
        const QDBusMessage reply = m_connection.call(message, QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            SystemLog::log(QStringLiteral("Lumarel: the running copy did not take the request: %1")
                               .arg(reply.errorMessage()));
            return false;
        }
        return true;
    }

    QDBusConnection m_connection;
    QString m_ownConnectionName;
    QThread m_thread;
    InstanceObject* m_object = nullptr; // lives on m_thread
    bool m_registered = false;
};

} // namespace

std::unique_ptr<InstanceBus> InstanceBus::createSessionBus()
{
    return std::make_unique<SessionInstanceBus>(QDBusConnection::sessionBus());
}

std::unique_ptr<InstanceBus> InstanceBus::createOnBus(const QString& address, const QString& connectionName)
{
    return std::make_unique<SessionInstanceBus>(
        QDBusConnection::connectToBus(address, connectionName), connectionName);
}

} // namespace lumarel

#include "LinuxInstanceBus.moc"
