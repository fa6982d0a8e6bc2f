// The private bus module's entry points: the program's adapter and the file manager over Qt D-Bus.

#include "LumarelAdapter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

// Built with C linkage so that the name can be looked up in the loaded module as plain text.
extern "C" Q_DECL_EXPORT lumarel::osa::ApplicationAdapter* lumarel_osa_make_lumarel_adapter()
{
    // release() hands ownership to the caller through a plain pointer, so the caller must delete
    // the adapter.
    return lumarel::osa::makeBusLumarelAdapter().release();
}

extern "C" Q_DECL_EXPORT bool lumarel_osa_reveal_files(const QStringList* paths)
{
    QStringList uris;
    for (const QString& path : *paths)
        uris.append(QUrl::fromLocalFile(path).toString());
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << uris << QString();
    // Blocks the calling thread for up to 10 seconds; a timeout or a bus error comes back as
    // another message type and so gives false.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
}
