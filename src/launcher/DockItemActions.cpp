/*
 * Passes a list of items to the launcher one by one and shows an item's file through the
 * workspace, keeping no state of its own between calls.
 */
#include "launcher/DockItemActions.h"

#include "launcher/LauncherService.h"
#include "platform/Workspace.h"

#include <QUrl>

namespace lumarel {

DockItemActions::DockItemActions(Workspace& workspace)
    : m_workspace(workspace)
{ }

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
    // The stored target is the fallback when the bookmark does not resolve or leads to something
    // other than a local file.
    QString path = item.target;
    if (const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item))
        if (resolved->url.isLocalFile())
            path = resolved->url.toLocalFile();
    if (path.isEmpty())
        return;
    // The workspace asks the file manager to select it, else opens the folder.
    m_workspace.activateFileViewerSelectingURLs({QUrl::fromLocalFile(path)});
}

} // namespace lumarel
