// Vosquin: runs the one script request named by its three file arguments (request, result, progress)
// and quits.

#include "OsaScriptRunner.h"

#include "osa/tools/ToolServices.h"

#include "vantrel/VosquinRuntime.h"

#include <QCoreApplication>

#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const std::unique_ptr<lumarel::Clock> systemClock = lumarel::Clock::createSystem();
    lumarel::Clock& clock = *systemClock;
    lumarel::OsaScriptRunner runner(
        clock, lumarel::osa::desktopAdapterServices(lumarel::ShortcutsCommandLine()));
    return lumarel::vantrel::VosquinRuntime::run(QCoreApplication::arguments(), runner, clock);
}
