#pragma once

#include "docks/DockContentHostingView.h"
#include "dockview/DockItemView.h"

namespace lumarel {

struct DragState;
class ItemContextMenuServices;

// What the program hands its panels so that they draw their items with the dock views (DockContentWidget)
// instead of the plain placeholder drawing, each item with its context menu (through `menuServices`, which
// must outlive the panels) unless `services` brings another menu. `drag`, the program's drag state, too.
DockContentHostingView::Factory dockContentViewFactory(
    DockItemView::Services services, ItemContextMenuServices& menuServices, DragState& drag);

// Without a desktop theme setting the icons would come from hicolor alone; this picks a full theme then.
// Call once at start-up, before the first panel is shown.
void useFullIconTheme();

} // namespace lumarel
