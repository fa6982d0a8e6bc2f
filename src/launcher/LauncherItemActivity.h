#pragma once

#include "launcher/DockItemActions.h"
#include "launcher/ItemActivityState.h"
#include "launcher/ItemLauncher.h"

namespace lumarel {

class ScriptExecutionStateService;
class WebsiteChangeMonitor;

// The running marks of the script-execution state and the web-page monitor's unread marks, as the item
// views read them.
class LauncherItemActivityState final : public ItemActivityState
{
    Q_OBJECT
public:
    // `monitor` (may be null) must outlive the state.
    explicit LauncherItemActivityState(ScriptExecutionStateService& scripts,
        const WebsiteChangeMonitor* monitor = nullptr, QObject* parent = nullptr);
    bool isScriptRunning(const QUuid& itemID) const override;
    bool hasUnreadWebPageChange(const QUuid& itemID) const override;

private:
    ScriptExecutionStateService& m_scripts;
    const WebsiteChangeMonitor* m_monitor = nullptr;
};

// The item views' actions carried out by the item launcher.
class LauncherItemActions final : public DockItemActions
{
public:
    explicit LauncherItemActions(ItemLauncher launcher);

    void openAll(const QList<DockItem>& items, LauncherService& launcher) override;
    void editInAutomator(const DockItem& item) override;
    void revealInFinder(const DockItem& item) override;

private:
    ItemLauncher m_launcher;
};

} // namespace lumarel
