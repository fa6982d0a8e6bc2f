/*
 * Offers the search runner and the result windows behind one interface, passing each call straight
 * to the member that does the work.
 */
#include "search/ui/SearchServices.h"

#include "search/GrepSearchSession.h"

namespace lumarel {

SearchServices::SearchServices(Workspace& workspace)
    : m_windows(workspace)
{ }

SearchServices::~SearchServices() = default;

GrepSearchRunner::Start SearchServices::start(const GrepSearchConfiguration& configuration)
{
    return m_runner.start(configuration);
}

void SearchServices::showResultWindow(const std::shared_ptr<GrepSearchSession>& session)
{
    m_windows.show(session);
}

} // namespace lumarel
