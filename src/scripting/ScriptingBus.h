#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

namespace lumarel {

class ScriptingService;

// The scripting interface on the session bus: the object /com/orlendt/lumarel/Scripting on the
// program's name. Calls are taken on a thread of their own, where the caller's user is checked and
// every value is decoded and checked; each is then carried out on the main thread in turn. A call that
// would wait behind `maximumWaitingRequests` others is refused at once. Calls that arrive before the
// service is attached wait for it (a script may start the program by calling it).
class ScriptingBus : public QObject
{
    Q_OBJECT
public:
    static inline const QString objectPath = QStringLiteral("/com/orlendt/lumarel/Scripting");
    static inline const QString interfaceName = QStringLiteral("com.orlendt.lumarel.Scripting");
    static constexpr int maximumWaitingRequests = 64;

    explicit ScriptingBus(QDBusConnection connection, QObject* parent = nullptr);
    ~ScriptingBus() override;

    // Exports the object on the connection; false when the bus is not there.
    bool registerObject();
    // Null: calls wait. Held, not owned.
    void setService(ScriptingService* service);

    // The error name of a command's error number: …Error.N1105, …Error.M1708 for negative numbers.
    static QString errorName(int number);

    // Main thread: carries out `work` when it is the request's turn.
    void dispatch(std::function<void(ScriptingService&)> work);

private:
    QDBusConnection m_connection;
    QThread m_thread;
    QObject* m_object = nullptr; // lives on m_thread
    bool m_registered = false;
    QPointer<ScriptingService> m_service;
    QList<std::function<void(ScriptingService&)>> m_beforeService;
};

} // namespace lumarel
