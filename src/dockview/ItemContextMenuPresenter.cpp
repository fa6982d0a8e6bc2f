#include "dockview/ItemContextMenuPresenter.h"

namespace lumarel {

ItemContextMenuContext ItemContextMenuPresenter::contextFor(const DockItemView::Inputs& inputs)
{
    ItemContextMenuContext context;
    context.item = inputs.item;
    context.currentDockID = inputs.currentDockID;
    context.allDocks = inputs.allDocks;
    context.activeDockIDs = inputs.activeDockIDs;
    context.onOpen = inputs.onOpen;
    context.onOpenAll = inputs.onOpenAll;
    context.onEditInAutomator = inputs.onEditInAutomator;
    context.onRevealInFinder = inputs.onRevealInFinder;
    context.onRemove = inputs.onRemove;
    context.onRefreshFavicon = inputs.onRefreshFavicon;
    context.onReloadAppleScript = inputs.onReloadAppleScript;
    context.onToggleAutomationFolder = inputs.onToggleAutomationFolder;
    context.onToggleBBEditProjectFolder = inputs.onToggleBBEditProjectFolder;
    context.onSetCustomIcon = inputs.onSetCustomIcon;
    context.onEditClipping = inputs.onEditClipping;
    context.onToggleDockActivation = inputs.onToggleDockActivation;
    return context;
}

DockItemView::ContextMenuPresenter ItemContextMenuPresenter::presenter(ItemContextMenuServices& services)
{
    return [services = &services](DockItemView& view, const QPoint& globalPosition) {
        // Copies only: an entry may rebuild the panel, and with it this view, before the menu returns.
        const ItemContextMenuContext context = contextFor(view.inputs());
        ItemContextMenu::show(context, globalPosition, *services);
    };
}

} // namespace lumarel
