#pragma once

#include "platform/AlertPresenter.h"

namespace lumarel {

// What went while a prompt about it was open: the Mini-Dock or one of its items. A script may delete
// either at any time; the answer then changes nothing.
enum class GoneTarget
{
    urlItem, // "Edit URL…"
    clipping, // the clipping editor
    itemIcon, // a custom icon chosen for an item
    miniDock, // the Mini-Dock a text was dropped on
};

// The one alert that says so: "Edit Failed" (or "Icon Update Failed") with what no longer exists, and "OK".
Alert goneTargetAlert(GoneTarget target);

} // namespace lumarel
