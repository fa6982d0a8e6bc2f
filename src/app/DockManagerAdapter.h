/*
 * Declares the handle implementation that owns its DockManager for as long as it lives. Code that
 * knows only the handle uses the virtual calls, while code that needs the manager itself takes it
 * from dockManager().
 */
#pragma once

#include "app/DockManagerHandle.h"

#include <memory>

namespace lumarel {

class DockManager;
class SettingsStore;
struct DockManagerServices;

// The dock manager behind the shell's handle, with the store's item operations wired into `services`.
class DockManagerAdapter final : public DockManagerHandle
{
public:
    DockManagerAdapter(SettingsStore& store, DockManagerServices services);
    ~DockManagerAdapter() override;

    void showAllPanelsPinnedOpen() override;
    void hideAllDocks() override;
    void setTemporarilyActiveDockIDs(const QSet<QUuid>& ids) override;
    bool hasPanel(const QUuid& dockID) const override;
    bool isPanelVisible(const QUuid& dockID) const override;
    void showPanelPinnedOpen(const QUuid& dockID) override;
    bool hideDock(const QUuid& dockID) override;
    bool toggleDock(const QUuid& dockID) override;
    void applyNow() override;
    void revealDockTemporarily(const QUuid& dockID, double seconds) override;

    void setEditingDock(const std::optional<QUuid>& dockID, bool showDockWhileEditing) override;
    // The reference ends with this adapter, and even a const adapter hands out a manager that can
    // be changed.
    DockManager& dockManager() const { return *m_manager; }

private:
    // Set once in the constructor and not replaced, so the calls use it without a null check.
    std::unique_ptr<DockManager> m_manager;
};

} // namespace lumarel
