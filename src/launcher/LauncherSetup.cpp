#include "launcher/LauncherSetup.h"

#include "launcher/ItemLauncher.h"
#include "launcher/LauncherItemActivity.h"
#include "launcher/MediaItemServices.h"

#include <QCoreApplication>
#include <QPointer>

namespace lumarel {

void installLauncher(SettingsStore* store, MediaItemServices* media)
{
    ItemLauncher::setSettingsStore(store);
    QPointer<MediaItemServices> mediaServices(media);
    LauncherService::setFactory(
        [mediaServices] { return std::make_shared<ItemLauncher>(mediaServices.data()); });

    // Installed once for the life of the program; the activity state goes with the application object.
    static LauncherItemActivityState* activity = new LauncherItemActivityState(QCoreApplication::instance());
    static LauncherItemActions actions;
    ItemActivityState::setShared(activity);
    DockItemActions::setShared(&actions);
}

} // namespace lumarel
