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

// Runs the Qt event loop for `ms` milliseconds: timers fire, queued calls and deleteLater run.
inline void drainEvents(int ms = 0)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace lumarel
