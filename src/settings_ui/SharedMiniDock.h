#pragma once

#include "model/LumarelConfig.h"

namespace lumarel {

// A Mini-Dock as it leaves the machine in a share folder: without bookmarks (they describe this
// machine's files) and without shell-script environment values (they often hold tokens and keys).
// Exports for oneself keep everything.
struct SharedMiniDock
{
    LumarelConfig dock;
    // Something was left out, so the status can say so.
    bool removedPrivateData = false;

    static SharedMiniDock make(const LumarelConfig& dock);
};

} // namespace lumarel
