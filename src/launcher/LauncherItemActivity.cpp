#include "launcher/LauncherItemActivity.h"

#include "launcher/ScriptExecutionStateService.h"
#include "launcher/WebsiteChangeMonitor.h"

namespace lumarel {

LauncherItemActivityState::LauncherItemActivityState(
    ScriptExecutionStateService& scripts, const WebsiteChangeMonitor* monitor, QObject* parent)
    : ItemActivityState(parent)
    , m_scripts(scripts)
    , m_monitor(monitor)
{
    connect(
        &m_scripts, &ScriptExecutionStateService::runningCountsChanged, this, &ItemActivityState::changed);
    if (m_monitor)
        connect(m_monitor, &WebsiteChangeMonitor::unreadItemIDsChanged, this, &ItemActivityState::changed);
}

bool LauncherItemActivityState::hasUnreadWebPageChange(const QUuid& itemID) const
{
    return m_monitor && m_monitor->isUnread(itemID);
}

bool LauncherItemActivityState::isScriptRunning(const QUuid& itemID) const
{
    return m_scripts.isRunning(itemID);
}

LauncherItemActions::LauncherItemActions(ItemLauncher launcher)
    : DockItemActions(*launcher.services().workspace)
    , m_launcher(std::move(launcher))
{ }

void LauncherItemActions::openAll(const QList<DockItem>& items, LauncherService& launcher)
{
    if (auto* itemLauncher = dynamic_cast<ItemLauncher*>(&launcher))
        itemLauncher->openAll(items);
    else
        DockItemActions::openAll(items, launcher);
}

void LauncherItemActions::editInAutomator(const DockItem& item)
{
    m_launcher.editInAutomator(item);
}

void LauncherItemActions::revealInFinder(const DockItem& item)
{
    m_launcher.revealInFinder(item);
}

} // namespace lumarel
