#pragma once

#include "launcher/GrepSearchRunner.h"
#include "search/GrepSearchRunnerService.h"
#include "search/ui/GrepSearchResultWindowController.h"

namespace lumarel {

class Workspace;

// Lumarel Search as the rest of the program uses it: the runner, the result windows, and the runner
// interface through which search items run from the panels. Built once where the program builds its
// objects; it outlives every window it opens, and stops running scans when it goes.
class SearchServices final : public GrepSearchRunner
{
public:
    explicit SearchServices(Workspace& workspace);
    ~SearchServices() override;

    GrepSearchRunnerService& runner() { return m_runner; }
    GrepSearchResultWindowController& resultWindows() { return m_windows; }

    // GrepSearchRunner, for the item launcher.
    Start start(const GrepSearchConfiguration& configuration) override;
    void showResultWindow(const std::shared_ptr<GrepSearchSession>& session) override;

private:
    GrepSearchRunnerService m_runner;
    GrepSearchResultWindowController m_windows;
};

} // namespace lumarel
