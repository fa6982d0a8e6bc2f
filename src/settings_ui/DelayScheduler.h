#pragma once

#include <QObject>

#include <functional>

namespace lumarel {

// Delayed steps on the main thread (the status texts' lifetimes); tests move time by hand.
class DelayScheduler
{
public:
    virtual ~DelayScheduler() = default;

    // Runs `step` after `milliseconds` unless `context` is gone or the step is cancelled; returns a
    // handle for cancel().
    virtual quint64 schedule(int milliseconds, QObject* context, std::function<void()> step) = 0;
    virtual void cancel(quint64 handle) = 0;

    // Single-shot timers of the event loop.
    static DelayScheduler& standard();
};

} // namespace lumarel
