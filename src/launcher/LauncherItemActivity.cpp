#include "launcher/LauncherItemActivity.h"

#include "launcher/ItemLauncher.h"
#include "launcher/ScriptExecutionStateService.h"
#include "launcher/WebsiteChangeMonitor.h"

namespace lumarel {

LauncherItemActivityState::LauncherItemActivityState(QObject* parent)
    : ItemActivityState(parent)
{
    connect(&ScriptExecutionStateService::shared(), &ScriptExecutionStateService::runningCountsChanged, this,
        &ItemActivityState::changed);
}

LauncherItemActivityState::LauncherItemActivityState(const WebsiteChangeMonitor* monitor, QObject* parent)
    : LauncherItemActivityState(parent)
{
    m_monitor = monitor;
    if (m_monitor)
        connect(m_monitor, &WebsiteChangeMonitor::unreadItemIDsChanged, this, &ItemActivityState::changed);
}

bool LauncherItemActivityState::hasUnreadWebPageChange(const QUuid& itemID) const
{
    return m_monitor && m_monitor->isUnread(itemID);
}

bool LauncherItemActivityState::isScriptRunning(const QUuid& itemID) const
{
    return ScriptExecutionStateService::shared().isRunning(itemID);
}

void LauncherItemActions::openAll(const QList<DockItem>& items, LauncherService& launcher)
{
    if (auto* itemLauncher = dynamic_cast<ItemLauncher*>(&launcher))
        itemLauncher->openAll(items);
    else
        DockItemActions::openAll(items, launcher);
}

void LauncherItemActions::editInAutomator(const DockItem& item)
{
    ItemLauncher().editInAutomator(item);
}

void LauncherItemActions::revealInFinder(const DockItem& item)
{
    ItemLauncher().revealInFinder(item);
}

} // namespace lumarel
