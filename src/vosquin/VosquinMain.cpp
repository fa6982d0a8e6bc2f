// Vosquin: runs the one script request named by its three file arguments (request, result, progress)
// and quits.

#include "OsaScriptRunner.h"

#include "osa/tools/WidgetDialogs.h"
#include "vantrel/VosquinRuntime.h"

#include <QApplication>
#include <QStringList>

#include <memory>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // The script's dialogs need a display; without one every user interaction fails as it should.
    // Qt sees only the program's name: the file arguments are not its options.
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    const bool withDisplay = lumarel::osa::displayAvailable();
    std::unique_ptr<QCoreApplication> application;
    if (withDisplay)
        application = std::make_unique<QApplication>(qtArgc, qtArgv);
    else
        application = std::make_unique<QCoreApplication>(qtArgc, qtArgv);

    const std::unique_ptr<lumarel::Clock> systemClock = lumarel::Clock::createSystem();
    lumarel::Clock& clock = *systemClock;
    lumarel::OsaScriptRunner runner(clock,
        withDisplay ? lumarel::osa::DialogHook(&lumarel::osa::showWidgetDialog) : lumarel::osa::DialogHook());
    return lumarel::vantrel::VosquinRuntime::run(arguments, runner, clock);
}
