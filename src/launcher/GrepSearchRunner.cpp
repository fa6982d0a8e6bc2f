#include "launcher/GrepSearchRunner.h"

namespace lumarel {

namespace {

GrepSearchRunner*& installedRunner()
{
    static GrepSearchRunner* runner = nullptr;
    return runner;
}

} // namespace

GrepSearchRunner::Start GrepSearchRunner::start(const GrepSearchConfiguration& configuration)
{
    Q_UNUSED(configuration);
    return {nullptr, notAvailableDescription()};
}

void GrepSearchRunner::showResultWindow(const std::shared_ptr<GrepSearchSession>& session)
{
    Q_UNUSED(session);
}

GrepSearchRunner& GrepSearchRunner::shared()
{
    static GrepSearchRunner none;
    GrepSearchRunner* installed = installedRunner();
    return installed ? *installed : none;
}

void GrepSearchRunner::setShared(GrepSearchRunner* runner)
{
    installedRunner() = runner;
}

QString GrepSearchRunner::notAvailableDescription()
{
    return QStringLiteral("Lumarel Search is not available yet in this version of Lumarel.");
}

} // namespace lumarel
