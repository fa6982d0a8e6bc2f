#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace lumarel {

// The actions that the running copy offers on the bus beside URLs: show, hide and toggle one Mini-Dock,
// show or hide all, open the settings.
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
};

// The lists to choose a Mini-Dock from, as they stood when the main thread made this copy. A copy never
// changes once made, so the bus thread answers from it whatever the main thread is doing.
class InstanceLists
{
public:
    using Entity = InstanceActions::Entity;

    virtual ~InstanceLists() = default;

    // Every Mini-Dock, and the Mini-Docks whose panel is on screen: those with the given ids, and the ones
    // offered for choosing.
    virtual QList<Entity> miniDockEntities(const QStringList& ids) const = 0;
    virtual QList<Entity> suggestedMiniDocks() const = 0;
    virtual QList<Entity> visibleMiniDockEntities(const QStringList& ids) const = 0;
    virtual QList<Entity> suggestedVisibleMiniDocks() const = 0;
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

    // Actions that may wait for the main thread at once; more are answered with an error at once. The
    // list calls never wait for it: they are answered from the lists last set.
    static constexpr int maximumWaitingRequests = 16;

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
    // What the list calls answer, replaced by the main thread whenever the lists change; null: they fail.
    // Any thread.
    void setLists(std::shared_ptr<const InstanceLists> lists)
    {
        const std::lock_guard lock(m_listsMutex);
        m_lists.swap(lists);
    }
    std::shared_ptr<const InstanceLists> lists() const
    {
        const std::lock_guard lock(m_listsMutex);
        return m_lists;
    }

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
    mutable std::mutex m_listsMutex;
    std::shared_ptr<const InstanceLists> m_lists;
};

} // namespace lumarel
