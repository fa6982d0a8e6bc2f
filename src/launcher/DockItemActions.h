#pragma once

#include "model/DockItem.h"

#include <QList>

namespace lumarel {

class LauncherService;
class Workspace;

// What a panel's items ask of the item services besides opening one item: open all of a Mini-Dock's
// items, edit a workflow in Automator, and show an item's file in the file manager. The ones here work
// on any freedesktop desktop; the item launcher brings its own.
class DockItemActions
{
public:
    explicit DockItemActions(Workspace& workspace);
    virtual ~DockItemActions() = default;

    // Each item in order through the launcher, separators skipped.
    virtual void openAll(const QList<DockItem>& items, LauncherService& launcher);
    // This desktop has no Automator; nothing happens unless the item services say otherwise.
    virtual void editInAutomator(const DockItem& item);
    // The file of the item's bookmark when it resolves, else its target, selected in the file manager.
    virtual void revealInFinder(const DockItem& item);

private:
    Workspace& m_workspace;
};

} // namespace lumarel
