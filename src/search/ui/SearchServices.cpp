#include "search/ui/SearchServices.h"

#include "search/GrepSearchSession.h"

namespace lumarel {

SearchServices::SearchServices(Workspace& workspace)
    : m_windows(workspace)
{ }

SearchServices::~SearchServices() = default;

GrepSearchRunner::Start SearchServices::start(const GrepSearchConfiguration& configuration)
{
    GrepSearchRunnerService::Start start = m_runner.start(configuration);
    if (start.error)
        return {nullptr, start.error->text()};
    return {std::move(start.session), {}};
}

void SearchServices::showResultWindow(const std::shared_ptr<GrepSearchSession>& session)
{
    m_windows.show(session);
}

} // namespace lumarel
