#pragma once

#include "model/GrepSearchConfiguration.h"

#include <memory>

namespace lumarel {
class GrepSearchSession;
class GrepSearchTask;
} // namespace lumarel

namespace lumarel::search_internal {

// The body of one search, run on a thread of its own; returns when every thread it started has ended.
void runScan(const GrepSearchConfiguration& configuration, std::shared_ptr<GrepSearchSession> session,
    const std::shared_ptr<GrepSearchTask>& task, int readerCount);

} // namespace lumarel::search_internal
