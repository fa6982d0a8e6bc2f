#pragma once

#include "dockview/DockItemView.h"
#include "dockview/ItemContextMenu.h"

namespace lumarel {

// The item context menu as the menu of every item view.
class ItemContextMenuPresenter
{
public:
    // The menu's values from an item view: its inputs and its action sink. The view itself tells the
    // panel that a menu opens and closes, and sets its own flags, so those callbacks stay empty here.
    static ItemContextMenuContext contextFor(const DockItemView& view);
    // Shows the item context menu for a view; what the dock views use as their item menu. `services`
    // must outlive the views.
    static DockItemView::ContextMenuPresenter presenter(ItemContextMenuServices& services);
};

} // namespace lumarel
