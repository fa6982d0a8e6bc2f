#pragma once

#include "base/Error.h"
#include "base/Result.h"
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
    using Start = Result<std::shared_ptr<GrepSearchSession>, Error>;

    // The plain runner's refusal: errors of this domain.
    static inline const QString errorDomain = QStringLiteral("Lumarel.GrepSearchRunner");
    enum ErrorCode
    {
        notAvailableCode,
    };

    virtual ~GrepSearchRunner() = default;

    // Validates the configuration and starts the scan in the background; returns at once.
    virtual Start start(const GrepSearchConfiguration& configuration);
    // Brings the session's result window to the front, opening it when there is none.
    virtual void showResultWindow(const std::shared_ptr<GrepSearchSession>& session);

    static QString notAvailableDescription();
    static Error notAvailable() { return {errorDomain, notAvailableCode, notAvailableDescription()}; }
};

} // namespace lumarel
