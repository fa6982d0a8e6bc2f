#include "launcher/LauncherSetup.h"

#include "launcher/ItemLauncher.h"
#include "launcher/LauncherItemActivity.h"

#include <QCoreApplication>

namespace lumarel {

void installLauncher(SettingsStore* store)
{
    ItemLauncher::setSettingsStore(store);
    LauncherService::setFactory([] { return std::make_shared<ItemLauncher>(); });

    // Installed once for the life of the program; the activity state goes with the application object.
    static LauncherItemActivityState* activity = new LauncherItemActivityState(QCoreApplication::instance());
    static LauncherItemActions actions;
    ItemActivityState::setShared(activity);
    DockItemActions::setShared(&actions);
}

} // namespace lumarel
