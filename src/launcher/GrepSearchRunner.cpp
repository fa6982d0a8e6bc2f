#include "launcher/GrepSearchRunner.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("GrepSearchRunner", text);
}

} // namespace

GrepSearchRunner::Start GrepSearchRunner::start(const GrepSearchConfiguration& configuration)
{
    Q_UNUSED(configuration);
    return notAvailable();
}

void GrepSearchRunner::showResultWindow(const std::shared_ptr<GrepSearchSession>& session)
{
    Q_UNUSED(session);
}

QString GrepSearchRunner::notAvailableDescription()
{
    return tr("Lumarel Search is not available yet in this version of Lumarel.");
}

} // namespace lumarel
