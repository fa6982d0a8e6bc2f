#include "platform/InstanceBus.h"

#include "platform/SystemLog.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

namespace lumarel {

namespace {

constexpr int callTimeoutMs = 5000;

// The object that later starts call. Only processes of the same user are served.
class InstanceObject final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orlendt.lumarel.Instance")
public:
    explicit InstanceObject(InstanceBus* bus)
        : QObject(bus)
        , m_bus(bus)
    { }

public Q_SLOTS:
    Q_SCRIPTABLE void OpenURL(const QString& url)
    {
        if (isFromThisUser())
            QTimer::singleShot(0, m_bus, [bus = m_bus, url] { Q_EMIT bus->urlReceived(url); });
    }
    Q_SCRIPTABLE void OpenFile(const QString& path)
    {
        if (isFromThisUser())
            QTimer::singleShot(0, m_bus, [bus = m_bus, path] { Q_EMIT bus->fileReceived(path); });
    }
    Q_SCRIPTABLE void Quit()
    {
        if (isFromThisUser())
            QTimer::singleShot(0, m_bus, [bus = m_bus] { Q_EMIT bus->quitRequested(); });
    }

public:
    bool isFromThisUser()
    {
        if (!calledFromDBus())
            return true;
        const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        if (uid.isValid() && uid.value() == ::getuid())
            return true;
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Requests from other users are refused."));
        return false;
    }

    void sendFailure(const InstanceActions::Failure& failure)
    {
        sendErrorReply(failure.errorName, failure.message);
    }

    InstanceBus* bus() const { return m_bus; }

private:
    InstanceBus* m_bus;
};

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
        run([&](InstanceActions& actions) { return actions.showMiniDock(id); });
    }
    void ShowMiniDocks()
    {
        run([](InstanceActions& actions) { return actions.showMiniDocks(); });
    }
    void HideMiniDock(const QString& id)
    {
        run([&](InstanceActions& actions) { return actions.hideMiniDock(id); });
    }
    void HideMiniDocks()
    {
        run([](InstanceActions& actions) { return actions.hideMiniDocks(); });
    }
    void ToggleMiniDock(const QString& id)
    {
        run([&](InstanceActions& actions) { return actions.toggleMiniDock(id); });
    }
    void ShowSettings()
    {
        run([](InstanceActions& actions) { return actions.showSettings(); });
    }
    // Each returns the ids, with the names in the second list.
    QStringList MiniDocks(const QStringList& ids, QStringList& names)
    {
        return query(names, [&](InstanceActions& actions) { return actions.miniDockEntities(ids); });
    }
    QStringList SuggestedMiniDocks(QStringList& names)
    {
        return query(names, [](InstanceActions& actions) { return actions.suggestedMiniDocks(); });
    }
    QStringList VisibleMiniDocks(const QStringList& ids, QStringList& names)
    {
        return query(names, [&](InstanceActions& actions) { return actions.visibleMiniDockEntities(ids); });
    }
    QStringList SuggestedVisibleMiniDocks(QStringList& names)
    {
        return query(names, [](InstanceActions& actions) { return actions.suggestedVisibleMiniDocks(); });
    }

private:
    InstanceActions* actions()
    {
        if (!m_object->isFromThisUser())
            return nullptr;
        InstanceActions* actions = m_object->bus()->actions();
        if (!actions)
            m_object->sendFailure({QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                QStringLiteral("Lumarel is not ready for actions yet.")});
        return actions;
    }

    template <typename Action> void run(Action action)
    {
        if (InstanceActions* available = actions())
            if (const std::optional<InstanceActions::Failure> failure = action(*available))
                m_object->sendFailure(*failure);
    }

    template <typename Query> QStringList query(QStringList& names, Query query)
    {
        QStringList ids;
        names.clear();
        if (InstanceActions* available = actions()) {
            for (const InstanceActions::Entity& entity : query(*available)) {
                ids.append(entity.id);
                names.append(entity.name);
            }
        }
        return ids;
    }

    InstanceObject* m_object;
};

class SessionInstanceBus final : public InstanceBus
{
public:
    SessionInstanceBus()
        : m_connection(QDBusConnection::sessionBus())
    { }

    ~SessionInstanceBus() override { unregisterInstance(); }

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
    InstanceObject* m_object = nullptr;
    bool m_registered = false;
};

} // namespace

std::unique_ptr<InstanceBus> InstanceBus::createSessionBus()
{
    return std::make_unique<SessionInstanceBus>();
}

} // namespace lumarel

#include "LinuxInstanceBus.moc"
