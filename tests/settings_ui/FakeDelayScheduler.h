/*
 * Stands in for a timer so that tests decide when delayed steps run. schedule() files a step under
 * a new handle with its due time, cancel() removes it, and advance() moves the clock from one due
 * step to the next until its target time.
 */
#pragma once

#include "settings_ui/DelayScheduler.h"

#include <QPointer>

#include <map>

namespace lumarel {

// Time stands still until advance() moves it; due steps then run in the order they fall due.
class FakeDelayScheduler final : public DelayScheduler
{
public:
    quint64 schedule(int milliseconds, QObject* context, std::function<void()> step) override
    {
        const quint64 handle = ++m_lastHandle;
        // The due time counts from m_now, which during a step is that step's own due time. A step
        // due at 100 that schedules another after 50 makes it due at 150, and advance(200) from
        // zero runs both.
        m_steps.emplace(handle, Step {m_now + milliseconds, QPointer<QObject>(context), std::move(step)});
        return handle;
    }

    void cancel(quint64 handle) override { m_steps.erase(handle); }

    void advance(qint64 milliseconds)
    {
        const qint64 until = m_now + milliseconds;
        for (;;) {
            auto next = m_steps.end();
            for (auto it = m_steps.begin(); it != m_steps.end(); ++it) {
                // The strict comparison keeps the first step found among equal due times. The map
                // goes by rising handle, so that is the one scheduled earliest.
                if (it->second.due <= until && (next == m_steps.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == m_steps.end())
                break;
            // The step leaves the map before it runs, so it may schedule or cancel others. The
            // search then starts afresh, as no iterator is kept across the call.
            Step step = std::move(next->second);
            m_steps.erase(next);
            m_now = step.due;
            // A step whose context has been destroyed is dropped without running, though the clock
            // has already moved to its due time.
            if (step.context)
                step.run();
        }
        m_now = until;
    }

    std::size_t pendingCount() const { return m_steps.size(); }

private:
    struct Step
    {
        qint64 due;
        QPointer<QObject> context;
        std::function<void()> run;
    };

    qint64 m_now = 0;
    quint64 m_lastHandle = 0;
    std::map<quint64, Step> m_steps;
};

} // namespace lumarel
