#pragma once

#include "model/DockItem.h"

namespace lumarel {

// Opens or runs a clicked item by its kind. This plain one does nothing; the program hands its panels,
// editors and scripting the item launcher instead.
class LauncherService
{
public:
    virtual ~LauncherService() = default;
    // Failures are reported to the user by the launcher itself.
    virtual void open(const DockItem& item) { Q_UNUSED(item); }
};

} // namespace lumarel
