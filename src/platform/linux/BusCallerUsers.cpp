/*
 * Tells whether the program behind a bus name runs under this process's user id. The bus daemon is
 * asked the first time a sender appears, blocking for at most `timeoutMs`; later questions are
 * answered from m_known.
 */
#include "platform/BusCallerUsers.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <unistd.h>

namespace lumarel {

bool BusCallerUsers::isThisUser(const QDBusConnection& connection, const QString& sender, int timeoutMs)
{
    auto known = m_known.constFind(sender);
    if (known == m_known.constEnd()) {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetConnectionUnixUser"));
        ask << sender;
        const QDBusMessage answer = connection.call(ask, QDBus::Block, timeoutMs);
        // An error, a timeout or a reply without arguments counts as another user.
        const bool same = answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
            && answer.arguments().constFirst().toUInt() == ::getuid();
        // Callers come and go; the answers never grow without bound.
        if (m_known.size() > 4096)
            m_known.clear();
        known = m_known.insert(sender, same);
    }
    return known.value();
}

} // namespace lumarel
