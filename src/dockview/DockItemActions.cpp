/*
 * Opens items through the launcher and shows an item's file in the desktop's file manager over
 * D-Bus, falling back to opening its folder. The shared instance is a built-in default until
 * setShared installs another; null brings the default back.
 */
#include "dockview/DockItemActions.h"

#include "docks/LauncherService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace lumarel {

namespace {

// Returns a reference to the pointer, so setShared can assign through the call.
DockItemActions*& installed()
{
    static DockItemActions* actions = nullptr;
    return actions;
}

// A bookmark that resolves to a local file wins; otherwise the target is returned unchecked,
// possibly empty.
QString itemFilePath(const DockItem& item)
{
    if (const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item))
        if (resolved->url.isLocalFile())
            return resolved->url.toLocalFile();
    return item.target;
}

// For /a/b.txt this opens /a, without selecting the file.
void openContainingFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

void DockItemActions::openAll(const QList<DockItem>& items, LauncherService& launcher)
{
    for (const DockItem& item : items)
        if (item.kind != DockItemKind::separator)
            launcher.open(item);
}

void DockItemActions::editInAutomator(const DockItem& item)
{
    Q_UNUSED(item);
}

void DockItemActions::revealInFinder(const DockItem& item)
{
    const QString path = itemFilePath(item);
    if (path.isEmpty())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, hence the encoding (a space becomes %20), and a startup ID,
    // left empty here.
    call << QStringList {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(path);
        return;
    }
    // Asynchronous: a file manager that is slow to start must not stall the panel.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The path is captured by value because the reply arrives after this method returns.
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [path](QDBusPendingCallWatcher* self) {
            if (self->isError())
                openContainingFolder(path);
            // The watcher has no parent, so it must delete itself, deferred because its signal is
            // still being delivered.
            self->deleteLater();
        });
}

DockItemActions& DockItemActions::shared()
{
    static DockItemActions defaults;
    return installed() ? *installed() : defaults;
}

void DockItemActions::setShared(DockItemActions* actions)
{
    // Ownership stays with the caller: reset this to null before destroying the object.
    installed() = actions;
}

} // namespace lumarel
