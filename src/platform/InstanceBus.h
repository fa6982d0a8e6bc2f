#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumarel {

// The actions that the running copy offers on the bus beside URLs: show, hide and toggle one Mini-Dock,
// show or hide all, open the settings, and the lists to choose a Mini-Dock from.
class InstanceActions
{
public:
    struct Failure
    {
        QString errorName; // a D-Bus error name
        QString message;
    };
    struct Entity
    {
        QString id;
        QString name;
        bool operator==(const Entity&) const = default;
    };

    virtual ~InstanceActions() = default;

    virtual std::optional<Failure> showMiniDock(const QString& id) = 0;
    virtual std::optional<Failure> showMiniDocks() = 0;
    virtual std::optional<Failure> hideMiniDock(const QString& id) = 0;
    virtual std::optional<Failure> hideMiniDocks() = 0;
    virtual std::optional<Failure> toggleMiniDock(const QString& id) = 0;
    virtual std::optional<Failure> showSettings() = 0;

    // Every Mini-Dock, and the Mini-Docks whose panel is on screen: those with the given ids, and the ones
    // offered for choosing.
    virtual QList<Entity> miniDockEntities(const QStringList& ids) = 0;
    virtual QList<Entity> suggestedMiniDocks() = 0;
    virtual QList<Entity> visibleMiniDockEntities(const QStringList& ids) = 0;
    virtual QList<Entity> suggestedVisibleMiniDocks() = 0;
};

// The one running copy of the program, found by its name on the session bus. A start that carries a
// URL or a file hands it to the running copy; a plain start asks the running copy to quit and takes
// its place.
class InstanceBus : public QObject
{
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("com.orlendt.lumarel");
    static inline const QString objectPath = QStringLiteral("/com/orlendt/lumarel/Instance");
    static inline const QString interfaceName = QStringLiteral("com.orlendt.lumarel.Instance");
    static inline const QString actionsInterfaceName = QStringLiteral("com.orlendt.lumarel.Shortcuts");

    // Requests that may wait for the main thread at once; more are answered with an error at once. The
    // read-only list calls have an allowance of their own and are served ahead of waiting actions, so a
    // flood of actions never keeps them waiting long.
    static constexpr int maximumWaitingRequests = 16;
    static constexpr int maximumWaitingQueries = 16;

    using QObject::QObject;

    // Whether another copy holds the name now.
    virtual bool isOtherInstanceRunning() = 0;
    // Hands a `lumarel:` URL or an absolute file path to the running copy; false when none took it.
    virtual bool forwardURL(const QString& url) = 0;
    virtual bool forwardFile(const QString& absolutePath) = 0;
    // Sends the running copy the ordinary quit request (its own quit handling runs) and waits, up to
    // `timeoutMs`, until it has left the bus. True when no copy is left running.
    virtual bool terminateOtherInstance(int timeoutMs) = 0;
    // Takes the name so that later starts find this copy; false when the bus or the name is not had.
    virtual bool registerInstance() = 0;
    virtual void unregisterInstance() = 0;

    // What the registered copy answers to the action methods; null: they fail. Held, not owned.
    void setActions(InstanceActions* actions) { m_actions = actions; }
    InstanceActions* actions() const { return m_actions; }

    // The user's session bus.
    static std::unique_ptr<InstanceBus> createSessionBus();
    // Another bus, by its address (tests run their own).
    static std::unique_ptr<InstanceBus> createOnBus(const QString& address, const QString& connectionName);

Q_SIGNALS:
    // From later starts of the program.
    void urlReceived(const QString& url);
    void fileReceived(const QString& absolutePath);
    void quitRequested();

private:
    InstanceActions* m_actions = nullptr;
};

} // namespace lumarel
