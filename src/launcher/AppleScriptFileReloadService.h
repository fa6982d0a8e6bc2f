#pragma once

#include "model/DockItem.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace lumarel {

// Reads an AppleScript item's script again from its file. The AppleScript subsystem supplies it; the
// panels' and the editor's "Reload Script from File…" call it and store what comes back.
class AppleScriptFileReloadService
{
public:
    virtual ~AppleScriptFileReloadService() = default;
    // An updated copy of the item, or nothing (not a script item, cancelled, or a failure already shown
    // to the user).
    virtual QCoro::Task<std::optional<DockItem>> reloadItem(DockItem item) = 0;
};

} // namespace lumarel
