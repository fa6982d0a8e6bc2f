#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumarel {

namespace {

// One delayed step: a timer of the Qt event loop, a child of its context so that it goes when the context
// goes. It deletes itself as it fires rather than posting its deletion: animation frames come sixty times
// a second, and each posted event is one more wake-up of the event loop.
class ClockTimer final : public QObject
{
public:
    ClockTimer(QObject* parent, std::function<void()> fire)
        : QObject(parent)
        , m_fire(std::move(fire))
    { }

    void start(int ms) { m_timerId = startTimer(ms, Qt::PreciseTimer); }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != m_timerId)
            return;
        killTimer(std::exchange(m_timerId, 0));
        // Gone before the step runs, as Qt's own single-shot timers go: the step may delete the context.
        const std::function<void()> fire = std::move(m_fire);
        delete this;
        fire();
    }

private:
    std::function<void()> m_fire;
    int m_timerId = 0;
};

class QtClock final : public Clock
{
public:
    QtClock() { m_elapsed.start(); }

    QDateTime now() const override { return QDateTime::currentDateTime(); }

    double uptime() const override { return double(m_elapsed.nsecsElapsed()) / 1e9; }

    TaskRef asyncAfter(double seconds, std::function<void()> block, QObject* context) override
    {
        auto task = std::make_shared<Task>();
        const int ms
            = std::isfinite(seconds) && seconds > 0 ? int(std::min(std::ceil(seconds * 1000.0), 2.0e9)) : 0;
        auto* timer = new ClockTimer(context ? context : QCoreApplication::instance(),
            [task, block = std::move(block)] { perform(task, block); });
        // A timer that fired has deleted itself; one that has not is stopped with its deletion.
        setCancelHandler(task, [guard = QPointer<ClockTimer>(timer)] { delete guard.data(); });
        timer->start(ms);
        return task;
    }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

std::unique_ptr<Clock> Clock::createSystem()
{
    return std::make_unique<QtClock>();
}

} // namespace lumarel
