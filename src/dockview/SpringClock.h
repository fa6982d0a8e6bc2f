#pragma once

#include "platform/Clock.h"

#include <QObject>

#include <vector>

namespace lumarel {

class SpringValue;

// The one frame clock of a view's springs: it takes a frame from the program's clock while one of them
// moves, and none otherwise. Each frame advances every moving spring by the time that passed and then
// reports `advanced` once, so a view repaints once per frame however many springs moved. While the
// pointer moves, its events carry the frames: a frame nearly due is taken with the event, in the same
// wake-up of the event loop, and the timed frame waits a little longer for the next event; when events
// stop, the timed frames go on.
class SpringClock : public QObject
{
    Q_OBJECT
public:
    explicit SpringClock(Clock& clock, QObject* parent = nullptr);
    ~SpringClock() override;

    // Frames come while a spring moves.
    bool isRunning() const { return m_running; }
    int movingCount() const { return int(m_moving.size()); }
    // Advances every moving spring by `seconds` (the frames do this by themselves; benchmarks call it to
    // step time by hand).
    void advance(double seconds);
    // An input event arrived (the pointer moved): takes the frame now when it is nearly due, else lets the
    // timed frame wait for the next event.
    void inputArrived();

Q_SIGNALS:
    // After a frame moved at least one spring.
    void advanced();
    // The last moving spring settled or went away: no frame follows until one moves again.
    void stopped();

private:
    friend class SpringValue;
    void wake(SpringValue* spring);
    void forget(SpringValue* spring);
    void requestFrame();
    void scheduleFrame(double seconds);
    void stopFrames();
    void frame();

    Clock& m_clock;
    Clock::TaskRef m_frame;
    bool m_running = false;
    bool m_followingInput = false; // input events carry the frames
    double m_lastFrame = 0;
    std::vector<SpringValue*> m_moving;
};

} // namespace lumarel
