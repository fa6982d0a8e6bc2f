#pragma once

#include "dockview/DockItemActions.h"
#include "dockview/ItemActivityState.h"

namespace lumarel {

class WebsiteChangeMonitor;

// The running marks of the script-execution state and the web-page monitor's unread marks, as the item
// views read them.
class LauncherItemActivityState final : public ItemActivityState
{
    Q_OBJECT
public:
    explicit LauncherItemActivityState(QObject* parent = nullptr);
    // `monitor` (may be null) must outlive the state.
    explicit LauncherItemActivityState(const WebsiteChangeMonitor* monitor, QObject* parent = nullptr);
    bool isScriptRunning(const QUuid& itemID) const override;
    bool hasUnreadWebPageChange(const QUuid& itemID) const override;

private:
    const WebsiteChangeMonitor* m_monitor = nullptr;
};

// The item views' actions carried out by the item launcher.
class LauncherItemActions final : public DockItemActions
{
public:
    void openAll(const QList<DockItem>& items, LauncherService& launcher) override;
    void editInAutomator(const DockItem& item) override;
    void revealInFinder(const DockItem& item) override;
};

} // namespace lumarel
