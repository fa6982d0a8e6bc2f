#pragma once

#include "model/DockItem.h"

#include <QList>

namespace lumarel {

class LauncherService;

// What a panel's items ask of the item services besides opening one item: open all of a Mini-Dock's
// items, edit a workflow in Automator, and show an item's file in the file manager. The item services
// may install their own at start-up; the ones here work on any freedesktop desktop.
class DockItemActions
{
public:
    virtual ~DockItemActions() = default;

    // Each item in order through the launcher, separators skipped.
    virtual void openAll(const QList<DockItem>& items, LauncherService& launcher);
    // This desktop has no Automator; nothing happens until the item services say otherwise.
    virtual void editInAutomator(const DockItem& item);
    // The file of the item's bookmark when it resolves, else its target, selected in the file manager
    // (org.freedesktop.FileManager1), else its folder opened.
    virtual void revealInFinder(const DockItem& item);

    static DockItemActions& shared();
    // Null restores these defaults. The caller keeps ownership.
    static void setShared(DockItemActions* actions);
};

} // namespace lumarel
