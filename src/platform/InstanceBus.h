#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace lumarel {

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

    // The user's session bus.
    static std::unique_ptr<InstanceBus> createSessionBus();

Q_SIGNALS:
    // From later starts of the program.
    void urlReceived(const QString& url);
    void fileReceived(const QString& absolutePath);
    void quitRequested();
};

} // namespace lumarel
