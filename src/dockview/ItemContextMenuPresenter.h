#pragma once

#include "dockview/DockItemView.h"
#include "dockview/ItemContextMenu.h"

namespace lumarel {

// The item context menu as the menu of every item view.
class ItemContextMenuPresenter
{
public:
    // The menu's values from an item view's inputs. The view itself tells the panel that a menu opens
    // and closes, and sets its own flags, so those callbacks stay empty here.
    static ItemContextMenuContext contextFor(const DockItemView::Inputs& inputs);
    // Called once at start-up, with the dock views.
    static void install();
};

} // namespace lumarel
