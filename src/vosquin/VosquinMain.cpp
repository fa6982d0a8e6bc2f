// Vosquin: runs the one script request named by its three file arguments (request, result, progress)
// and quits.

#include "OsaScriptRunner.h"

#include "vantrel/VosquinRuntime.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    lumarel::Clock& clock = lumarel::Clock::desktop();
    lumarel::OsaScriptRunner runner(clock);
    return lumarel::vantrel::VosquinRuntime::run(QCoreApplication::arguments(), runner, clock);
}
