#include "platform/SystemLog.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

using namespace lumarel;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumarel"));
    QApplication::setOrganizationDomain(QStringLiteral("orlendt.com"));
    QApplication::setApplicationVersion(QStringLiteral(LUMAREL_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);

    SystemLog::log(QStringLiteral("Lumarel %1 started").arg(QStringLiteral(LUMAREL_VERSION)));
    const int status = QApplication::exec();
    SystemLog::log(QStringLiteral("Lumarel quit"));
    return status;
}
