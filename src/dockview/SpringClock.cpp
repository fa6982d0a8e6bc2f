#include "dockview/SpringClock.h"

#include "dockview/SpringValue.h"

#include <algorithm>

namespace lumarel {

namespace {

// An input event takes the frame when this much of a frame interval has passed (a faster pointer does not
// make faster frames); while events come, the timed frame waits this many intervals after the last frame.
constexpr double inputFrameAfter = 0.875;
constexpr double inputFrameWait = 1.5;

} // namespace

SpringClock::SpringClock(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{ }

SpringClock::~SpringClock()
{
    stopFrames();
    for (SpringValue* spring : m_moving)
        spring->m_clock = nullptr;
}

void SpringClock::requestFrame()
{
    m_running = true;
    if (m_frame && m_frame->isPending())
        return;
    scheduleFrame((m_followingInput ? inputFrameWait : 1.0) * Clock::frameInterval);
}

void SpringClock::scheduleFrame(double seconds)
{
    if (m_frame)
        std::exchange(m_frame, nullptr)->cancel();
    m_frame = m_clock.asyncAfter(
        seconds, [this] { frame(); }, this);
}

void SpringClock::stopFrames()
{
    m_running = false;
    m_followingInput = false;
    if (m_frame)
        std::exchange(m_frame, nullptr)->cancel();
}

void SpringClock::wake(SpringValue* spring)
{
    if (std::find(m_moving.begin(), m_moving.end(), spring) == m_moving.end())
        m_moving.push_back(spring);
    if (!isRunning()) {
        m_lastFrame = m_clock.uptime();
        requestFrame();
    }
}

void SpringClock::forget(SpringValue* spring)
{
    m_moving.erase(std::remove(m_moving.begin(), m_moving.end(), spring), m_moving.end());
    if (m_moving.empty() && isRunning()) {
        stopFrames();
        Q_EMIT stopped();
    }
}

void SpringClock::advance(double seconds)
{
    m_lastFrame = m_clock.uptime();
    if (m_moving.empty()) {
        stopFrames();
        return;
    }
    const bool wasRunning = isRunning();
    // Stepping may settle springs (and a handler may delete some): work on a copy.
    const std::vector<SpringValue*> moving = m_moving;
    for (SpringValue* spring : moving)
        if (std::find(m_moving.begin(), m_moving.end(), spring) != m_moving.end())
            spring->step(seconds);
    m_moving.erase(std::remove_if(m_moving.begin(), m_moving.end(),
                       [](const SpringValue* spring) { return !spring->isMoving(); }),
        m_moving.end());
    const bool stopping = m_moving.empty() && wasRunning;
    if (m_moving.empty())
        stopFrames();
    else
        requestFrame();
    Q_EMIT advanced();
    if (stopping)
        Q_EMIT stopped();
}

void SpringClock::inputArrived()
{
    if (!isRunning())
        return;
    const double elapsed = m_clock.uptime() - m_lastFrame;
    const bool wasFollowing = std::exchange(m_followingInput, true);
    if (elapsed >= inputFrameAfter * Clock::frameInterval) {
        if (m_frame)
            std::exchange(m_frame, nullptr)->cancel();
        advance(elapsed);
    } else if (!wasFollowing) {
        // Too early for a frame: the timed one waits longer, for the next event to bring it.
        scheduleFrame(inputFrameWait * Clock::frameInterval - elapsed);
    }
}

void SpringClock::frame()
{
    m_frame.reset();
    m_followingInput = false;
    const double seconds = m_clock.uptime() - m_lastFrame;
    advance(seconds > 0 ? seconds : Clock::frameInterval);
}

} // namespace lumarel
