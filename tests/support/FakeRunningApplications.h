/*
 * Serves a list of applications and a frontmost one from memory. Each setter stores its value
 * first and then emits, so a directly connected slot that queries back already sees the new state.
 */
#pragma once

#include "platform/RunningApplications.h"

namespace lumarel {

// Running applications set by the test; each setter reports the change as the desktop would.
class FakeRunningApplications final : public RunningApplications
{
public:
    QList<RunningApplication> runningApplications() const override
    {
        // Only list queries are counted, not frontmost ones; the counter is mutable because this
        // query is const.
        ++m_reads;
        return m_running;
    }
    std::optional<RunningApplication> frontmostApplication() const override { return m_frontmost; }

    void setRunning(QList<RunningApplication> running)
    {
        m_running = std::move(running);
        // Emitted for every new list, even a shorter or empty one.
        Q_EMIT didLaunchApplication();
    }
    void setFrontmost(std::optional<RunningApplication> frontmost)
    {
        m_frontmost = std::move(frontmost);
        Q_EMIT didActivateApplication();
    }
    int reads() const { return m_reads; }

    static RunningApplication application(std::optional<QString> bundleIdentifier,
        std::optional<QString> path, qint64 pid = 100, bool terminated = false)
    {
        return RunningApplication {pid, std::move(bundleIdentifier), std::move(path), terminated};
    }

private:
    QList<RunningApplication> m_running;
    std::optional<RunningApplication> m_frontmost;
    mutable int m_reads = 0;
};

} // namespace lumarel
