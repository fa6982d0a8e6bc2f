#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace lumarel {

// Delayed blocks on the main thread, cancellable through the item they return. Tests hand objects a
// queue whose time they advance by hand.
class MainQueue
{
public:
    class WorkItem
    {
    public:
        // A cancelled item never runs; cancelling one that already ran is harmless.
        void cancel()
        {
            m_cancelled = true;
            if (m_onCancel)
                std::exchange(m_onCancel, nullptr)();
        }
        bool isCancelled() const { return m_cancelled; }
        bool hasRun() const { return m_hasRun; }

    private:
        friend class MainQueue;
        bool m_cancelled = false;
        bool m_hasRun = false;
        std::function<void()> m_onCancel;
    };
    using WorkItemRef = std::shared_ptr<WorkItem>;

    virtual ~MainQueue() = default;

    // Monotonic seconds.
    virtual double now() const = 0;
    // Runs `block` once, `seconds` from now (at once for 0 or less, but never inside this call), unless
    // the item is cancelled first. The queue keeps the block until then; callers may drop the item.
    virtual WorkItemRef asyncAfter(double seconds, std::function<void()> block) = 0;

    // The Qt event loop's queue.
    static MainQueue& eventLoop();

protected:
    // For implementations: runs the block of an item that was not cancelled.
    static void perform(const WorkItemRef& item, const std::function<void()>& block)
    {
        if (item->m_cancelled || item->m_hasRun)
            return;
        item->m_hasRun = true;
        item->m_onCancel = nullptr;
        block();
    }
    static void setCancelHandler(const WorkItemRef& item, std::function<void()> handler)
    {
        item->m_onCancel = std::move(handler);
    }
};

} // namespace lumarel
