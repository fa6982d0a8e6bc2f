#include "app/LumarelApp.h"
#include "dockview/DockViewsSetup.h"
#include "launcher/LauncherSetup.h"
#include "launcher/MediaItemServices.h"
#include "platform/AlertPresenter.h"
#include "platform/FileDialogPresenter.h"
#include "platform/Workspace.h"
#include "search/ui/SearchServices.h"
#include "shell/ShellScripts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    lumarel::LumarelApp::setUpApplication();
    // The higher subsystems plug into the panels before the application shell creates them.
    lumarel::installDockViews();
    const auto fileDialogs = lumarel::FileDialogPresenter::createStandard();
    lumarel::MediaItemServices media(
        {&lumarel::Workspace::shared(), &lumarel::AlertPresenter::shared(), fileDialogs.get(), {}});
    media.installItemMenuAndDragHooks();
    lumarel::installLauncher(nullptr, &media);
    lumarel::SearchServices search(lumarel::Workspace::shared());
    lumarel::GrepSearchRunner::setShared(&search);
    lumarel::ShellScripts shellScripts;
    lumarel::LumarelApp::Services services;
    services.mediaServices = &media;
    services.installItemServices
        = [](lumarel::SettingsStore& store) { return lumarel::installItemServices(store); };
    lumarel::LumarelApp lumarel(std::move(services));
    return lumarel.run();
}
