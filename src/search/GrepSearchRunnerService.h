#pragma once

#include "base/Result.h"
#include "model/GrepSearchConfiguration.h"
#include "search/GrepSearchRunnerError.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace lumarel {

class GrepSearchSession;
class GrepSearchTask;

// Starts searches. Each search scans its folder on threads of its own (one walker keeps the listing
// order, several readers match files in parallel, one committer delivers their results to the
// session in order and enforces the limit) and changes its session only on the main thread, a few
// times a second at most.
class GrepSearchRunnerService
{
public:
    GrepSearchRunnerService();
    // Cancels the searches still running and waits for their threads.
    ~GrepSearchRunnerService();
    GrepSearchRunnerService(const GrepSearchRunnerService&) = delete;
    GrepSearchRunnerService& operator=(const GrepSearchRunnerService&) = delete;

    // On the main thread: checks the configuration and starts the scan; returns the running session at
    // once.
    Result<std::shared_ptr<GrepSearchSession>, Error> start(const GrepSearchConfiguration& configuration);

    // The first reason the configuration cannot be searched: a blank query, a regular expression that
    // does not compile, no folder, or a folder that is not an existing directory.
    static Result<void, Error> validate(const GrepSearchConfiguration& configuration);

    // How many threads read and match files; 0 (the default) uses one per processor.
    void setReaderCount(int count) { m_readerCount = count; }

private:
    int m_readerCount = 0;
    std::mutex m_mutex;
    std::vector<std::weak_ptr<GrepSearchTask>> m_tasks;
};

} // namespace lumarel
