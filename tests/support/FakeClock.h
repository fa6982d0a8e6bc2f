#pragma once

#include "platform/Clock.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumarel {

// A clock that stands still until the test moves it. Delayed steps and animation frames run only inside
// advance() or stepFrames(), in the order they fall due, the clock standing at each one's time while it
// runs; no real timer is involved.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)))
        : m_wallStart(std::move(start))
    { }

    QDateTime now() const override
    {
        return m_wallStart.addMSecs(qint64(std::llround((m_uptime - m_wallStartUptime) * 1000.0)));
    }
    double uptime() const override { return m_uptime; }

    TaskRef asyncAfter(double seconds, std::function<void()> block, QObject* context = nullptr) override
    {
        auto task = std::make_shared<Task>();
        const double delay = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
        m_pending.push_back({m_uptime + delay, m_sequence++, task, std::move(block),
            QPointer<QObject>(context), context != nullptr});
        return task;
    }

    // Sets the wall clock (as the user or the network may); the monotonic time and the steps stay.
    void set(QDateTime t)
    {
        m_wallStart = std::move(t);
        m_wallStartUptime = m_uptime;
    }

    // Moves time on by `seconds` and runs every step that falls due meanwhile. A negative amount sets the
    // wall clock back and leaves the monotonic time where it is.
    void advance(double seconds)
    {
        if (seconds < 0) {
            set(now().addMSecs(qint64(std::llround(seconds * 1000.0))));
            return;
        }
        const double end = m_uptime + seconds;
        for (;;) {
            auto next
                = std::min_element(m_pending.begin(), m_pending.end(), [](const Entry& a, const Entry& b) {
                      return a.due < b.due || (a.due == b.due && a.sequence < b.sequence);
                  });
            if (next == m_pending.end() || next->due > end + 1e-9)
                break;
            Entry entry = std::move(*next);
            m_pending.erase(next);
            m_uptime = std::max(m_uptime, entry.due);
            if (!entry.hasContext || entry.context)
                perform(entry.task, entry.block);
        }
        m_uptime = std::max(m_uptime, end);
    }

    // Moves time on by `count` animation frames, one at a time.
    void stepFrames(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            advance(frameInterval);
    }

    // Steps that are still to run.
    int pendingCount() const
    {
        return int(std::count_if(m_pending.begin(), m_pending.end(),
            [](const Entry& e) { return e.task->isPending() && (!e.hasContext || e.context); }));
    }

private:
    struct Entry
    {
        double due;
        quint64 sequence;
        TaskRef task;
        std::function<void()> block;
        QPointer<QObject> context;
        bool hasContext;
    };

    QDateTime m_wallStart;
    double m_wallStartUptime = 1000;
    double m_uptime = 1000;
    quint64 m_sequence = 0;
    std::vector<Entry> m_pending;
};

} // namespace lumarel
