#pragma once

#include <QHash>
#include <QString>

class QDBusConnection;

namespace lumarel {

// Tells whether a bus caller runs as this process's user. A unique name is never given to another
// connection, so each name's user is asked of the bus once; the answers are kept by the one thread that
// serves the object.
class BusCallerUsers
{
public:
    bool isThisUser(const QDBusConnection& connection, const QString& sender, int timeoutMs);

private:
    QHash<QString, bool> m_known;
};

} // namespace lumarel
