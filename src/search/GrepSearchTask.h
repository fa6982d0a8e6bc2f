#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lumarel {

// The handle of one running scan: cooperative cancellation and a way to wait for its threads.
class GrepSearchTask
{
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // For loops that poll the flag without a call.
    const std::atomic<bool>* cancellationFlag() const { return &m_cancelled; }

    bool isFinished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }
    // True when every thread of the scan has ended within the timeout.
    bool waitForFinished(std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, timeout, [this] { return m_finished; });
    }

    // Called by the scan's last thread as it leaves.
    void markFinished()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_condition.notify_all();
    }

private:
    std::atomic<bool> m_cancelled {false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_condition;
    bool m_finished = false;
};

} // namespace lumarel
