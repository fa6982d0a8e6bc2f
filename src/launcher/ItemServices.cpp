#include "launcher/ItemServices.h"

#include "model/ItemRules.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QClipboard>
#include <QGuiApplication>

namespace lumarel {

namespace {

const QString unreadItemIDsKey = QStringLiteral("Lumarel.WebsiteChangeMonitor.UnreadItemIDs");

// The item's file: its bookmark when that still resolves, else its target path.
QUrl itemFileURL(const DockItem& item)
{
    if (const auto resolved = DockItem::resolveBookmark(item))
        return resolved->url;
    return targetFileURL(item);
}

} // namespace

ItemServices::ItemServices(Workspace& workspace, UserDefaults& defaults, ShortcutsTool shortcuts)
    : m_workspace(workspace)
    , m_defaults(defaults)
    , m_shortcuts(std::move(shortcuts))
{ }

void ItemServices::showFolderMenu(const DockItem& item)
{
    const QUrl folder = itemFileURL(item);
    if (!folder.isEmpty())
        m_workspace.openURL(folder);
}

void ItemServices::showAutomationMenu(const DockItem& item)
{
    const QUrl url = itemFileURL(item);
    if (url.isEmpty())
        return;
    if (item.kind == DockItemKind::folder)
        m_workspace.openURL(url);
    else
        m_workspace.activateFileViewerSelectingURLs({url});
}

void ItemServices::insertClipping(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QCoro::Task<RunOutcome> ItemServices::runShortcut(QString name)
{
    co_return co_await m_shortcuts.runShortcut(name);
}

void ItemServices::markWebPageRead(const QUuid& itemID)
{
    UserDefaults& defaults = m_defaults;
    const std::optional<QStringList> stored = defaults.stringListValue(unreadItemIDsKey);
    if (!stored)
        return;
    QStringList remaining;
    for (const QString& text : *stored)
        if (QUuid::fromString(text) != itemID)
            remaining.append(text);
    if (remaining.size() != stored->size())
        defaults.setStringList(unreadItemIDsKey, remaining);
}

} // namespace lumarel
