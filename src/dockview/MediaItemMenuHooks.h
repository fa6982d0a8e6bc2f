#pragma once

#include "dockview/ItemContextMenuServices.h"

namespace lumarel {

class MediaItemServices;

// Points the item menus' "Stop" and "Export Media File…" and the panels' drags of media items at `media`.
// The hooks hold it weakly: once it is gone they do nothing.
void connectMediaItemServices(MediaItemServices& media, ItemContextMenuServices::Hooks& hooks);

} // namespace lumarel
