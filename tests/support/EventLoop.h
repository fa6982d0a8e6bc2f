#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace lumarel {

// Runs the Qt event loop until `cond` holds or `timeoutMs` has passed; returns the last value of
// `cond`. The timeout only bounds a hang; it is not a measurement.
inline bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 20000)
{
    if (cond())
        return true;
    QEventLoop loop;
    QDeadlineTimer deadline(timeoutMs);
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cond() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return cond();
}

// Runs the Qt event loop for `ms` milliseconds: timers fire, queued calls and deleteLater run. With no
// time, it runs the calls queued so far (zero-delay single shots, queued invocations) and returns.
inline void drainEvents(int ms = 0)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the Qt event loop until a timer of `intervalMs`, started now, has fired twice, then runs what
// the ticks queued. A timer of at most that interval that is running already has fired by then too
// (due timers fire in the order they fall due), however slow the machine: the bound for checking that
// such a timer does NOT act. False only when the loop did not get there within `timeoutMs`.
inline bool waitTimerTicks(int intervalMs, int timeoutMs = 20000)
{
    QTimer reference;
    reference.setTimerType(Qt::PreciseTimer);
    reference.setInterval(intervalMs);
    int ticks = 0;
    QObject::connect(&reference, &QTimer::timeout, [&ticks] { ++ticks; });
    reference.start();
    const bool ticked = waitUntil([&ticks] { return ticks >= 2; }, timeoutMs);
    reference.stop();
    drainEvents();
    return ticked;
}

} // namespace lumarel
