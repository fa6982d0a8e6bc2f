#include "ToolServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace lumarel::osa {

namespace {

bool start(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    return !path.isEmpty() && QProcess::startDetached(path, arguments);
}

} // namespace

AdapterServices desktopAdapterServices()
{
    AdapterServices services;
    services.findApplication
        = [](const QString& nameOrId, bool byId) { return findDesktopApplication(nameOrId, byId); };
    services.launchApplication = [](const InstalledApplication& app) {
        return start(QStringLiteral("gio"), {QStringLiteral("launch"), app.desktopFile})
            || start(QStringLiteral("gtk-launch"), {app.id});
    };
    services.revealFiles = [](const QStringList& paths) {
        QStringList uris;
        for (const QString& path : paths)
            uris.append(QUrl::fromLocalFile(path).toString());
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("ShowItems"));
        call << uris << QString();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        return reply.type() == QDBusMessage::ReplyMessage;
    };
    // The command is the script's own text: it goes to the shell as one argument, never spliced into another.
    services.runInTerminal = [](const QString& command) {
        return start(QStringLiteral("x-terminal-emulator"),
            {QStringLiteral("-e"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                command + QStringLiteral("; exec \"${SHELL:-/bin/sh}\"")});
    };
    services.openSettings = [](const QString& pane) {
        const bool accessibility = pane.compare(QLatin1String("Accessibility"), Qt::CaseInsensitive) == 0
            || pane.contains(QLatin1String("universalaccess"), Qt::CaseInsensitive);
        if (start(QStringLiteral("gnome-control-center"),
                accessibility ? QStringList {QStringLiteral("universal-access")} : QStringList()))
            return true;
        if (start(QStringLiteral("systemsettings"),
                accessibility ? QStringList {QStringLiteral("kcm_access")} : QStringList()))
            return true;
        for (const char* program : {"xfce4-settings-manager", "cinnamon-settings", "mate-control-center"}) {
            if (start(QString::fromLatin1(program), {}))
                return true;
        }
        return false;
    };
    return services;
}

} // namespace lumarel::osa
