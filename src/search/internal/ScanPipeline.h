#pragma once

#include "model/GrepSearchConfiguration.h"

#include <cstddef>
#include <memory>

namespace lumarel {
class GrepSearchSession;
class GrepSearchTask;
} // namespace lumarel

namespace lumarel::search_internal {

// A file is matched by one more thread for each this many bytes (up to a limit), in parts. A thread's
// start costs about a millisecond on a busy or virtual machine, and two threads copy a file out of the
// page cache little faster than one: a file of 17 MB is matched soonest by two.
constexpr size_t bytesPerPartThread = size_t(8) << 20;

// The body of one search, run on a thread of its own; returns when every thread it started has ended.
void runScan(const GrepSearchConfiguration& configuration, std::shared_ptr<GrepSearchSession> session,
    const std::shared_ptr<GrepSearchTask>& task, int readerCount);

} // namespace lumarel::search_internal
