#pragma once

#include "docks/MainQueue.h"

#include <algorithm>
#include <vector>

namespace lumarel {

// A main queue whose time moves only when the test advances it.
class FakeMainQueue final : public MainQueue
{
public:
    double now() const override { return m_now; }

    WorkItemRef asyncAfter(double seconds, std::function<void()> block) override
    {
        auto item = std::make_shared<WorkItem>();
        m_pending.push_back({m_now + std::max(seconds, 0.0), m_sequence++, item, std::move(block)});
        return item;
    }

    // Runs every block that falls due up to now + seconds, in time order, the clock standing at each
    // block's time while it runs.
    void advance(double seconds)
    {
        const double end = m_now + seconds + 1e-9;
        for (;;) {
            auto next
                = std::min_element(m_pending.begin(), m_pending.end(), [](const Entry& a, const Entry& b) {
                      return a.due < b.due || (a.due == b.due && a.sequence < b.sequence);
                  });
            if (next == m_pending.end() || next->due > end)
                break;
            Entry entry = std::move(*next);
            m_pending.erase(next);
            m_now = std::max(m_now, entry.due);
            perform(entry.item, entry.block);
        }
        m_now = std::max(m_now, end - 1e-9);
    }

    int pendingCount() const
    {
        return int(std::count_if(
            m_pending.begin(), m_pending.end(), [](const Entry& e) { return !e.item->isCancelled(); }));
    }

private:
    struct Entry
    {
        double due;
        quint64 sequence;
        WorkItemRef item;
        std::function<void()> block;
    };
    std::vector<Entry> m_pending;
    double m_now = 1000;
    quint64 m_sequence = 0;
};

} // namespace lumarel
