#include "search/ui/SearchServices.h"

#include "search/GrepSearchSession.h"

namespace lumarel {

SearchServices::SearchServices(Workspace& workspace)
    : m_windows(workspace)
{ }

SearchServices::~SearchServices() = default;

GrepSearchRunner::Start SearchServices::start(const GrepSearchConfiguration& configuration)
{
    Result<std::shared_ptr<GrepSearchSession>, Error> start = m_runner.start(configuration);
    if (!start)
        return {nullptr, start.error().message};
    return {std::move(start).value(), {}};
}

void SearchServices::showResultWindow(const std::shared_ptr<GrepSearchSession>& session)
{
    m_windows.show(session);
}

} // namespace lumarel
