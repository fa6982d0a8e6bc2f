#pragma once

#include "model/DockItem.h"

#include <optional>

namespace lumarel {

// Reads an AppleScript item's script again from its file. The AppleScript runner installs the real
// service at start-up; until then nothing is reloaded. Stores nothing itself.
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

    static AppleScriptFileReloadService& shared()
    {
        static AppleScriptFileReloadService none;
        return installed() ? *installed() : none;
    }
    static void setShared(AppleScriptFileReloadService* service) { installed() = service; }

private:
    static AppleScriptFileReloadService*& installed()
    {
        static AppleScriptFileReloadService* service = nullptr;
        return service;
    }
};

} // namespace lumarel
