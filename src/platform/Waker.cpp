/*
 * Turns any number of wake() calls into one zero-delay timeout, which marks a wake as pending and
 * resumes next().
 */
#include "platform/Waker.h"

#include <QCoro/QCoroSignal>

namespace lumarel {

Waker::Waker(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        m_pending = true;
        Q_EMIT woken();
    });
}

void Waker::wake()
{
    m_timer.start();
}

QCoro::Task<> Waker::next()
{
    if (!m_pending)
        co_await qCoro(this, &Waker::woken);
    // Clearing takes the wake, so the following next() waits again.
    m_pending = false;
}

} // namespace lumarel
