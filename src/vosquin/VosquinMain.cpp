// Vosquin: runs the one script request named by its three file arguments (request, result, progress)
// and quits.

#include "OsaScriptRunner.h"

#include "osa/tools/DialogModule.h"
#include "osa/tools/ToolServices.h"
#include "osa/tools/WidgetDialogs.h"

#include "vantrel/VosquinRuntime.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

int main(int argc, char** argv)
{
    // A stop by signal ends whatever the script started as well.
    lumarel::vantrel::VosquinRuntime::endGroupOnTermination();

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // The script's dialogs need a display; without one every user interaction fails as it should. The
    // widget application is made only when a dialog is shown. Qt sees only the program's name: the file
    // arguments are not its options.
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    std::unique_ptr<QCoreApplication> application = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
    lumarel::osa::DialogModule dialogModule(application, qtArgc, qtArgv);
    lumarel::osa::DialogHook dialogs;
    if (lumarel::osa::displayAvailable())
        dialogs = [&dialogModule](
                      const lumarel::osa::DialogRequest& request) { return dialogModule.show(request); };

    const std::unique_ptr<lumarel::Clock> systemClock = lumarel::Clock::createSystem();
    lumarel::Clock& clock = *systemClock;
    lumarel::OsaScriptRunner runner(clock,
        lumarel::osa::desktopAdapterServices(lumarel::ShortcutsCommandLine()), std::move(dialogs),
        lumarel::osa::desktopHooks(dialogModule));
    const int status = lumarel::vantrel::VosquinRuntime::run(arguments, runner, clock);
    // What the script left running in the background goes with the run.
    lumarel::vantrel::VosquinRuntime::endDescendants();
    return status;
}
