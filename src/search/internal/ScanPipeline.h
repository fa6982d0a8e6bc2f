#pragma once

#include "model/GrepSearchConfiguration.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace lumarel {
class GrepSearchSession;
class GrepSearchTask;
} // namespace lumarel

namespace lumarel::search_internal {

// A file is matched by one more thread for each this many bytes (up to a limit), in parts. A thread's
// start costs about a millisecond on a busy or virtual machine, and two threads copy a file out of the
// page cache little faster than one: a file of 17 MB is matched soonest by two.
constexpr size_t bytesPerPartThread = size_t(8) << 20;

// A thread started beside a search's own, before it is known to be needed, that waits to help match the
// parts of the first large file: a thread asked for in the middle of a search may start a millisecond or
// more later, while one that waits is woken at once. Work is handed to it once; when the search has none
// for it, it ends by itself.
class WaitingHelper
{
public:
    // Starts the thread; by the thread that starts the search, after the search's own.
    static void start(const std::shared_ptr<WaitingHelper>& helper);
    // Hands `work` to the waiting thread and its handle to the caller, who joins it; nothing when there is
    // none (not started yet, handed out already, or closed).
    std::optional<std::thread> take(std::function<void()> work);
    // No work will come: a thread that waits ends by itself, and one started later ends at once.
    void close();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread; // until taken or closed
    std::function<void()> m_work;
    bool m_closed = false;
};

// The body of one search, run on a thread of its own; returns when every thread it started has ended.
// A waiting helper (none with one reader) that it did not use ends by itself, touching nothing of the
// search.
void runScan(const GrepSearchConfiguration& configuration, std::shared_ptr<GrepSearchSession> session,
    const std::shared_ptr<GrepSearchTask>& task, int readerCount, std::shared_ptr<WaitingHelper> waiting);

} // namespace lumarel::search_internal
