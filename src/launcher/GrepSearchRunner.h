#pragma once

#include "model/GrepSearchConfiguration.h"

#include <memory>

namespace lumarel {

// The live session of one search; the search subsystem defines it.
class GrepSearchSession;

// The search runner as search item runs call it. The search subsystem installs the real one at
// start-up; until then every start fails with a "not available yet" description.
class GrepSearchRunner
{
public:
    // The running session, or why the search could not start (blank query, bad pattern, no folder).
    struct Start
    {
        std::shared_ptr<GrepSearchSession> session;
        QString errorDescription;
        bool started() const { return errorDescription.isEmpty(); }
    };

    virtual ~GrepSearchRunner() = default;

    // Validates the configuration and starts the scan in the background; returns at once.
    virtual Start start(const GrepSearchConfiguration& configuration);
    // Brings the session's result window to the front, opening it when there is none.
    virtual void showResultWindow(const std::shared_ptr<GrepSearchSession>& session);

    static QString notAvailableDescription();
};

} // namespace lumarel
