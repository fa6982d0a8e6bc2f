#include "app/LumarelApp.h"
#include "platform/DataPaths.h"
#include "platform/Workspace.h"
#include "search/ui/SearchServices.h"
#include "shell/ShellScripts.h"
#include "widgets/PopupAccessibility.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// --help and --version are answered before the GUI application exists, so they
// work in a terminal without a display.
std::optional<int> answerWithoutDisplay(int& argc, char** argv)
{
    QCoreApplication core(argc, argv);
    lumarel::LumarelApp::setUpApplication();
    QStringList arguments = QCoreApplication::arguments();
    // The parser lists --help-all but leaves it unanswered; it gets the plain help rather than a start.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^--help-all$")), QStringLiteral("--help"));
    const lumarel::LumarelApp::LaunchRequest request
        = lumarel::LumarelApp::parseCommandLine(arguments, QDir::currentPath());
    using Kind = lumarel::LumarelApp::LaunchRequest::Kind;
    switch (request.kind) {
    case Kind::help:
    case Kind::version:
        std::fputs(qPrintable(request.value), stdout);
        std::fflush(stdout);
        return 0;
    case Kind::refused:
        std::fputs(qPrintable(request.value), stderr);
        return 2;
    default:
        // Also a command line that looks wrong here: it may hold Qt's own options (-platform, -display),
        // which only the GUI application takes out.
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> exitCode = answerWithoutDisplay(argc, argv))
        return *exitCode;
    // Before the application object, whose accessible root the accessibility bus may ask for at once.
    lumarel::installPopupAccessibility();
    QApplication app(argc, argv);
    lumarel::LumarelApp::setUpApplication();
    // The search and shell subsystems sit above the application shell: they are built here and handed in.
    const std::unique_ptr<lumarel::Workspace> workspace = lumarel::Workspace::createSystem();
    lumarel::SearchServices search(*workspace);
    lumarel::ShellScripts shellScripts({workspace.get()});
    lumarel::LumarelApp::Services services;
    services.searchRunner = [&search] { return &search; };
    services.shellRunner = [&shellScripts] { return &shellScripts.launcherRunner(); };
    services.editorSheets.shellScriptEditor.runner = &shellScripts.runner();
    services.editorSheets.shellScriptEditor.windows = &shellScripts.windows();
    services.editorSheets.searchRunner = &search.runner();
    services.editorSheets.searchResultWindows = &search.resultWindows();
    services.dataFolder = lumarel::DataPaths::dataFolder();
    lumarel::LumarelApp lumarel(std::move(services));
    return lumarel.run();
}
