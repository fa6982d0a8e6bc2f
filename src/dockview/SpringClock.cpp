#include "dockview/SpringClock.h"

#include "dockview/SpringValue.h"

#include <algorithm>

namespace lumarel {

SpringClock::SpringClock(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(frameIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SpringClock::frame);
}

SpringClock::~SpringClock()
{
    for (SpringValue* spring : m_moving)
        spring->m_clock = nullptr;
}

void SpringClock::wake(SpringValue* spring)
{
    if (std::find(m_moving.begin(), m_moving.end(), spring) == m_moving.end())
        m_moving.push_back(spring);
    if (!m_timer.isActive()) {
        m_elapsed.start();
        m_timer.start();
    }
}

void SpringClock::forget(SpringValue* spring)
{
    m_moving.erase(std::remove(m_moving.begin(), m_moving.end(), spring), m_moving.end());
    if (m_moving.empty() && m_timer.isActive()) {
        m_timer.stop();
        Q_EMIT stopped();
    }
}

void SpringClock::advance(double seconds)
{
    if (m_moving.empty()) {
        m_timer.stop();
        return;
    }
    // Stepping may settle springs (and a handler may delete some): work on a copy.
    const std::vector<SpringValue*> moving = m_moving;
    for (SpringValue* spring : moving)
        if (std::find(m_moving.begin(), m_moving.end(), spring) != m_moving.end())
            spring->step(seconds);
    m_moving.erase(std::remove_if(m_moving.begin(), m_moving.end(),
                       [](const SpringValue* spring) { return !spring->isMoving(); }),
        m_moving.end());
    const bool stopping = m_moving.empty() && m_timer.isActive();
    if (m_moving.empty())
        m_timer.stop();
    Q_EMIT advanced();
    if (stopping)
        Q_EMIT stopped();
}

void SpringClock::frame()
{
    const double seconds = m_elapsed.restart() / 1000.0;
    advance(seconds > 0 ? seconds : frameIntervalMs / 1000.0);
}

} // namespace lumarel
