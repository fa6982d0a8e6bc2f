#include "launcher/LauncherSetup.h"

#include "dockview/ItemContextMenuServices.h"
#include "launcher/ItemLauncher.h"
#include "launcher/LauncherItemActivity.h"
#include "launcher/LauncherItemServices.h"
#include "launcher/MediaItemServices.h"
#include "launcher/WebsiteChangeMonitor.h"
#include "platform/AlertPresenter.h"
#include "platform/TextInsertion.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QNetworkAccessManager>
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

namespace {

// Everything installItemServices puts in place, taken out again when it goes.
struct ItemServicesInstallation
{
    std::unique_ptr<TextInsertion> textInsertion;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<WebsiteChangeMonitor> monitor;
    std::unique_ptr<LauncherItemServices> services;
    std::unique_ptr<LauncherItemActivityState> activity;

    ~ItemServicesInstallation()
    {
        ItemServices::setShared(nullptr);
        WebsiteChangeMonitorService::setShared(nullptr);
        ItemActivityState::setShared(nullptr);
        ItemContextMenuServices::Hooks hooks = ItemContextMenuServices::hooks();
        hooks.toggleWebsiteMonitoring = nullptr;
        ItemContextMenuServices::installHooks(hooks);
    }
};

} // namespace

std::shared_ptr<void> installItemServices(SettingsStore& store)
{
    auto installation = std::make_shared<ItemServicesInstallation>();
    installation->textInsertion = TextInsertion::createSystem();
    installation->network = std::make_unique<QNetworkAccessManager>();
    installation->monitor
        = std::make_unique<WebsiteChangeMonitor>(UserDefaults::standard(), *installation->network);
    installation->monitor->attach(&store);
    installation->services = std::make_unique<LauncherItemServices>(
        LauncherItemServices::Services {*installation->textInsertion, AlertPresenter::shared(),
            QGuiApplication::clipboard(), installation->monitor.get(), ShortcutsTool(), {}, {}});
    installation->activity = std::make_unique<LauncherItemActivityState>(installation->monitor.get());

    ItemServices::setShared(installation->services.get());
    WebsiteChangeMonitorService::setShared(installation->monitor.get());
    ItemActivityState::setShared(installation->activity.get());
    ItemContextMenuServices::Hooks hooks = ItemContextMenuServices::hooks();
    WebsiteChangeMonitor* monitor = installation->monitor.get();
    hooks.toggleWebsiteMonitoring = [monitor](const DockItem& item) { monitor->setMonitoringEnabled(item); };
    ItemContextMenuServices::installHooks(hooks);
    return installation;
}

} // namespace lumarel
