/*
 * Runs delayed steps on single-shot Qt timers, kept by handle in a hash so that they can be
 * cancelled until they fire.
 */
#include "settings_ui/DelayScheduler.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

namespace lumarel {

namespace {

class TimerDelayScheduler final : public DelayScheduler
{
public:
    quint64 schedule(int milliseconds, QObject* context, std::function<void()> step) override
    {
        const quint64 handle = ++m_lastHandle;
        // As a child of the context, the timer is destroyed with it and the step doesn't run.
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, handle, step = std::move(step)] {
            m_timers.remove(handle);
            timer->deleteLater();
            step();
        });
        m_timers.insert(handle, timer);
        timer->start(milliseconds);
        return handle;
    }

    void cancel(quint64 handle) override
    {
        // An unknown or already fired handle yields a null pointer here, so cancelling it does
        // nothing.
        if (QPointer<QTimer> timer = m_timers.take(handle)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    quint64 m_lastHandle = 0;
    QHash<quint64, QPointer<QTimer>> m_timers;
};

} // namespace

DelayScheduler& DelayScheduler::standard()
{
    static TimerDelayScheduler scheduler;
    return scheduler;
}

} // namespace lumarel
