#pragma once

#include <QSet>
#include <QUuid>

#include <optional>

namespace lumarel {

// What the shell asks of the dock manager.
class DockManagerHandle
{
public:
    virtual ~DockManagerHandle() = default;

    // Every panel the manager holds (one per active Mini-Dock) pinned open, its auto-hide pointer
    // monitors removed, and shown.
    virtual void showAllPanelsPinnedOpen() = 0;
    virtual void hideAllDocks() = 0;
    // Replaces the Mini-Docks activated by app pairing; an equal set changes nothing.
    virtual void setTemporarilyActiveDockIDs(const QSet<QUuid>& ids) = 0;

    // Whether the Mini-Dock has a panel (it is active), and whether that panel is on screen.
    virtual bool hasPanel(const QUuid& dockID) const = 0;
    virtual bool isPanelVisible(const QUuid& dockID) const = 0;
    // Pins the Mini-Dock's panel open, removes its auto-hide pointer monitors and shows it; nothing
    // when it has no panel.
    virtual void showPanelPinnedOpen(const QUuid& dockID) = 0;
    // Unpins and hides the panel; false when the Mini-Dock has none.
    virtual bool hideDock(const QUuid& dockID) = 0;
    // Hides a visible panel, else shows it pinned open; false when the Mini-Dock has no panel.
    virtual bool toggleDock(const QUuid& dockID) = 0;
    // Builds the panels for the store's current settings now instead of after the usual delay.
    virtual void applyNow() = 0;
    // Shows one Mini-Dock's panel pinned open for `seconds`, also when it is disabled.
    virtual void revealDockTemporarily(const QUuid& dockID, double seconds) = 0;
    // The Mini-Dock whose Control Panel is open: its trigger strip outlined and, when asked, its panel
    // kept on screen; no id ends the preview.
    virtual void setEditingDock(const std::optional<QUuid>& dockID, bool showDockWhileEditing)
    {
        Q_UNUSED(dockID);
        Q_UNUSED(showDockWhileEditing);
    }
};

} // namespace lumarel
