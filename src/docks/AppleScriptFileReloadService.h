#pragma once

#include "model/DockItem.h"

#include <optional>

namespace lumarel {

// Reads an AppleScript item's script again from its file. This base reloads nothing: the program
// hands its objects the service it has. Stores nothing itself.
class AppleScriptFileReloadService
{
public:
    virtual ~AppleScriptFileReloadService() = default;
    // An updated copy of the item, or nothing (not a script item, file not found, cancelled, unreadable).
    virtual std::optional<DockItem> reloadItem(const DockItem& item)
    {
        Q_UNUSED(item);
        return std::nullopt;
    }
};

} // namespace lumarel
