#include "platform/Workspace.h"

#include "platform/DefaultApplications.h"
#include "platform/SystemLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

namespace lumarel {

namespace {

QUrl parentFolderOf(const QUrl& url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QUrl::fromLocalFile(QFileInfo(path).absolutePath());
}

class LinuxWorkspace final : public Workspace
{
public:
    bool openURL(const QUrl& url) override
    {
        if (!url.isValid() || url.scheme().isEmpty())
            return false;
        // The desktop's opener starts even when nothing handles the file's type and then fails on its
        // own, unseen: a file or folder without a default application is not opened.
        if (url.isLocalFile()) {
            const QString type = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
            if (!DefaultApplications::findDefaultHandler(type)) {
                SystemLog::log(QStringLiteral("Lumarel found no application to open %1 (%2).")
                                   .arg(url.toLocalFile(), type));
                return false;
            }
        }
        return QDesktopServices::openUrl(url);
    }

    void activateFileViewerSelectingURLs(const QList<QUrl>& urls) override
    {
        QStringList uris;
        for (const QUrl& url : urls)
            if (url.isLocalFile())
                uris.append(url.toString(QUrl::FullyEncoded));
        if (uris.isEmpty())
            return;
        const QUrl fallback = parentFolderOf(urls.first());

        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            openURL(fallback);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("ShowItems"));
        call << uris << QString();
        // The file manager may first have to be started by the bus: never wait for it here.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &m_pendingAnswers);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [this, fallback](QDBusPendingCallWatcher* finished) {
                if (finished->isError()) {
                    SystemLog::log(QStringLiteral("Lumarel could not ask the file manager to show items: ")
                        + finished->error().message());
                    openURL(fallback);
                }
                finished->deleteLater();
            });
    }

private:
    // The answers still awaited go with the workspace: their fallback calls back into it.
    QObject m_pendingAnswers;
};

} // namespace

std::unique_ptr<Workspace> Workspace::createSystem()
{
    return std::make_unique<LinuxWorkspace>();
}

} // namespace lumarel
