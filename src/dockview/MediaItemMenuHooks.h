#pragma once

#include "dockview/ItemContextMenuServices.h"
#include "dockview/ItemDragSource.h"

namespace lumarel {

class MediaItemServices;

// Points the item menus' "Stop" and "Export Media File…" at `media`. The hooks hold it weakly: once it is
// gone they do nothing.
void connectMediaItemServices(MediaItemServices& media, ItemContextMenuServices::Hooks& hooks);
// The file a panel's drag of a media item offers, from `media`: the file itself or the clip made for it.
// Held weakly too: once `media` is gone no file is offered.
ItemDragSource::MediaDragURLProvider mediaDragURLs(MediaItemServices& media);

} // namespace lumarel
