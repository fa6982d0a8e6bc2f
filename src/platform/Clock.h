#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <utility>

namespace lumarel {

// The program's one source of time: the wall-clock date, a monotonic count, delayed steps on the main
// thread and animation frames. Objects get theirs from whoever builds them; tests hand them a fake whose
// time moves only when the test steps it.
class Clock
{
public:
    // A step waiting for its time; cancelling it means it never runs.
    class Task
    {
    public:
        // Cancelling a task that already ran is harmless.
        void cancel()
        {
            m_cancelled = true;
            if (m_onCancel)
                std::exchange(m_onCancel, nullptr)();
        }
        bool isCancelled() const { return m_cancelled; }
        bool hasRun() const { return m_hasRun; }
        bool isPending() const { return !m_cancelled && !m_hasRun; }

    private:
        friend class Clock;
        bool m_cancelled = false;
        bool m_hasRun = false;
        std::function<void()> m_onCancel;
    };
    using TaskRef = std::shared_ptr<Task>;

    // The time between two animation frames.
    static constexpr int frameIntervalMs = 16;
    static constexpr double frameInterval = frameIntervalMs / 1000.0;

    virtual ~Clock() = default;

    // Wall-clock time: dates that are written down or shown.
    virtual QDateTime now() const = 0;
    // Monotonic seconds from an arbitrary start: intervals, deadlines and frame times.
    virtual double uptime() const = 0;
    // Runs `block` once, `seconds` from now (at once for 0 or less, but never inside this call), unless
    // the task is cancelled first or `context` (when given) is gone. The clock keeps the block until
    // then; callers may drop the task.
    virtual TaskRef asyncAfter(double seconds, std::function<void()> block, QObject* context = nullptr) = 0;

    // The next animation frame, one frame interval from now.
    TaskRef nextFrame(std::function<void()> frame, QObject* context = nullptr)
    {
        return asyncAfter(frameInterval, std::move(frame), context);
    }

    // The desktop's own, on the Qt event loop. The program makes one and hands it to every object that
    // keeps time; tests hand them fakes.
    static std::unique_ptr<Clock> createSystem();

protected:
    // For implementations: runs the block of a task that was not cancelled.
    static void perform(const TaskRef& task, const std::function<void()>& block)
    {
        if (!task->isPending())
            return;
        task->m_hasRun = true;
        task->m_onCancel = nullptr;
        block();
    }
    static void setCancelHandler(const TaskRef& task, std::function<void()> handler)
    {
        task->m_onCancel = std::move(handler);
    }
};

} // namespace lumarel
