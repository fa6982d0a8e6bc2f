#include "dockview/SpringValue.h"

#include "dockview/SpringClock.h"

#include <cmath>
#include <numbers>

namespace lumarel {

namespace {

// Close enough to the target, and slow enough, to count as at rest.
constexpr double restDistance = 0.001;
constexpr double restSpeed = 0.01;
// Longer frames are integrated in pieces; a stalled event loop does not make the spring jump.
constexpr double maximumSubstep = 1.0 / 240;
constexpr double maximumFrame = 0.1;

} // namespace

SpringValue::Parameters SpringValue::Parameters::fromResponse(double response, double dampingFraction)
{
    const double omega = 2 * std::numbers::pi / response;
    return {1, omega * omega, 2 * dampingFraction * omega};
}

SpringValue::SpringValue(double initial, Parameters parameters, QObject* parent)
    : QObject(parent)
    , m_parameters(parameters)
    , m_value(initial)
    , m_target(initial)
{ }

SpringValue::SpringValue(double initial, Parameters parameters, SpringClock* clock, QObject* parent)
    : SpringValue(initial, parameters, parent)
{
    m_clock = clock;
}

SpringValue::~SpringValue()
{
    if (m_clock)
        m_clock->forget(this);
}

void SpringValue::setTarget(double target)
{
    if (target == m_target && !isMoving())
        return;
    m_target = target;
    if (m_moving)
        return;
    m_moving = true;
    if (m_clock)
        m_clock->wake(this);
}

void SpringValue::stop()
{
    m_moving = false;
    if (m_clock)
        m_clock->forget(this);
}

void SpringValue::setValue(double value)
{
    stop();
    m_value = value;
    m_target = value;
    m_velocity = 0;
    Q_EMIT valueChanged(m_value);
}

void SpringValue::step(double seconds)
{
    double remaining = std::min(seconds, maximumFrame);
    while (remaining > 0) {
        const double dt = std::min(remaining, maximumSubstep);
        const double force
            = -m_parameters.stiffness * (m_value - m_target) - m_parameters.damping * m_velocity;
        m_velocity += force / m_parameters.mass * dt;
        m_value += m_velocity * dt;
        remaining -= dt;
    }
    if (std::abs(m_value - m_target) < restDistance && std::abs(m_velocity) < restSpeed) {
        m_value = m_target;
        m_velocity = 0;
        m_moving = false;
    }
    Q_EMIT valueChanged(m_value);
}

} // namespace lumarel
