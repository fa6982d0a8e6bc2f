#pragma once

#include "docks/DockManager.h"
#include "launcher/AppleScriptFileReloadService.h"
#include "launcher/LauncherService.h"

#include <memory>

namespace lumarel {

// The program's own commands, which a harness's panels offer but the harness has none of: opening an
// item, reading a script again and showing the settings window do nothing here.
class InertCommands final : public AppleScriptFileReloadService
{
public:
    QCoro::Task<std::optional<DockItem>> reloadItem(DockItem) override { co_return std::nullopt; }

    void wire(DockManagerServices& services)
    {
        services.launcher = std::make_shared<LauncherService>();
        services.reloadService = this;
        services.openSettings = [] {};
    }
};

} // namespace lumarel
