#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

namespace lumarel {

// Wakes a coroutine that waits in next(): whoever ends its wait sets a flag of the coroutine's and calls
// wake(); the coroutine looks at its flags after each wake. The wake is delivered from the event loop,
// never inside the caller, so wake() is safe from any callback. Wakes before the coroutine runs again
// come as one, and a wake is kept until the next wait takes it, so none is lost while the coroutine is
// busy elsewhere.
//
// Awaiting QTimer::timeout itself would bind the signal's private argument, which Qt passes as a null
// reference; the waker's own signal has none.
class Waker final : public QObject
{
    Q_OBJECT
public:
    explicit Waker(QObject* parent = nullptr);

    void wake();
    // Resumes at the next wake, or at once when one came since the last wait ended.
    QCoro::Task<> next();

Q_SIGNALS:
    void woken();

private:
    QTimer m_timer;
    bool m_pending = false;
};

} // namespace lumarel
