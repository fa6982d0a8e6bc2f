/*
 * Gives the shell one object that owns a DockManager and passes its calls on to it. The
 * constructor first wires the store's item move into the services, then builds the manager on the
 * same store. Panel queries and pinning look up the controller by id at each call, where null
 * means the Mini-Dock has no panel; the other calls go straight through.
 */
#include "app/DockManagerAdapter.h"

#include "docks/DockManager.h"
#include "docks/DockPanelController.h"
#include "store/SettingsStore.h"

#include <QPointer>

namespace lumarel {

namespace {

DockManagerServices servicesOver(SettingsStore& settingsStore, DockManagerServices services)
{
    // The manager lives inside the delegate; the store may still go first at the very end.
    QPointer<SettingsStore> store(&settingsStore);
    // Replaces whatever moveItem the caller passed. Once the store is gone the pointer is null,
    // and a move returns false without touching it.
    services.moveItem = [store](const QUuid& itemID, const QUuid& sourceDockID, const QUuid& targetDockID,
                            const std::optional<QUuid>& beforeItemID,
                            const std::optional<QUuid>& folderItemID, bool move) {
        return store && store->moveItem(itemID, sourceDockID, targetDockID, beforeItemID, folderItemID, move);
    };
    return services;
}

} // namespace

DockManagerAdapter::DockManagerAdapter(SettingsStore& store, DockManagerServices services)
    : m_manager(std::make_unique<DockManager>(store, servicesOver(store, std::move(services))))
{ }

// Defaulted here and not in the header, which only forward-declares DockManager: the unique_ptr
// needs the complete type to delete it.
DockManagerAdapter::~DockManagerAdapter() = default;

void DockManagerAdapter::showAllPanelsPinnedOpen()
{
    // An id whose controller can no longer be found when its turn comes is skipped.
    for (const QUuid& id : m_manager->panelControllerIDs())
        showPanelPinnedOpen(id);
}

bool DockManagerAdapter::hasPanel(const QUuid& dockID) const
{
    return m_manager->panelController(dockID) != nullptr;
}

bool DockManagerAdapter::isPanelVisible(const QUuid& dockID) const
{
    const DockPanelController* controller = m_manager->panelController(dockID);
    // False covers both a hidden panel and no panel at all; hasPanel() tells them apart.
    return controller && controller->panel().isVisible();
}

void DockManagerAdapter::showPanelPinnedOpen(const QUuid& dockID)
{
    if (DockPanelController* controller = m_manager->panelController(dockID)) {
        // Pinning and removing the monitors come first, so the panel is already set to stay open
        // when it is shown.
        controller->setPinnedOpen(true);
        controller->removeMouseMonitors();
        controller->show();
    }
}

bool DockManagerAdapter::hideDock(const QUuid& dockID)
{
    return m_manager->hideDock(dockID);
}

bool DockManagerAdapter::toggleDock(const QUuid& dockID)
{
    return m_manager->toggleDock(dockID);
}

void DockManagerAdapter::applyNow()
{
    m_manager->applyNow();
}

void DockManagerAdapter::hideAllDocks()
{
    m_manager->hideAllDocks();
}

void DockManagerAdapter::setTemporarilyActiveDockIDs(const QSet<QUuid>& ids)
{
    m_manager->setTemporarilyActiveDockIDs(ids);
}

void DockManagerAdapter::setEditingDock(const std::optional<QUuid>& dockID, bool showDockWhileEditing)
{
    m_manager->setEditingDock(dockID, showDockWhileEditing);
}

void DockManagerAdapter::revealDockTemporarily(const QUuid& dockID, double seconds)
{
    m_manager->revealDockTemporarily(dockID, seconds);
}

} // namespace lumarel
