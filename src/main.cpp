#include "app/LumarelApp.h"
#include "platform/DataPaths.h"
#include "platform/Workspace.h"
#include "search/ui/SearchServices.h"
#include "shell/ShellScripts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    lumarel::LumarelApp::setUpApplication();
    // The search and shell subsystems sit above the application shell: they are built here and handed in.
    lumarel::SearchServices search(lumarel::Workspace::desktop());
    lumarel::ShellScripts shellScripts;
    lumarel::LumarelApp::Services services;
    services.searchRunner = [&search] { return &search; };
    services.shellRunner = [&shellScripts] { return &shellScripts.launcherRunner(); };
    services.editorSheets.shellScriptEditor.runner = &shellScripts.runner();
    services.editorSheets.shellScriptEditor.windows = &shellScripts.windows();
    services.editorSheets.searchRunner = &search.runner();
    services.editorSheets.searchResultWindows = &search.resultWindows();
    services.desktopItemServices = true;
    services.startMarkerFolder = lumarel::DataPaths::dataFolder();
    lumarel::LumarelApp lumarel(std::move(services));
    return lumarel.run();
}
