#pragma once

#include <QSet>
#include <QUuid>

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
};

} // namespace lumarel
