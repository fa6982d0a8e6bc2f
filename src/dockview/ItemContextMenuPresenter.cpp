#include "dockview/ItemContextMenuPresenter.h"

namespace lumarel {

ItemContextMenuContext ItemContextMenuPresenter::contextFor(const DockItemView& view)
{
    const DockItemView::Inputs& inputs = view.inputs();
    ItemContextMenuContext context;
    context.item = inputs.item;
    context.currentDockID = inputs.currentDockID;
    context.allDocks = inputs.allDocks;
    context.activeDockIDs = inputs.activeDockIDs;
    context.dockItems = inputs.dockItems;
    context.actions = view.actionSink();
    return context;
}

DockItemView::ContextMenuPresenter ItemContextMenuPresenter::presenter(ItemContextMenuServices& services)
{
    return [services = &services](DockItemView& view, const QPoint& globalPosition) {
        // Copies only: an entry may rebuild the panel, and with it this view, before the menu returns.
        const ItemContextMenuContext context = contextFor(view);
        ItemContextMenu::show(context, globalPosition, *services);
    };
}

} // namespace lumarel
