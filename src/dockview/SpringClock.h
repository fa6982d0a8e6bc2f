#pragma once

#include "platform/Clock.h"

#include <QObject>

#include <vector>

namespace lumarel {

class SpringValue;

// The one frame clock of a view's springs: it takes a frame from the program's clock while one of them
// moves, and none otherwise. Each frame advances every moving spring by the time that passed and then
// reports `advanced` once, so a view repaints once per frame however many springs moved.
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
    void stopFrames();
    void frame();

    Clock& m_clock;
    Clock::TaskRef m_frame;
    bool m_running = false;
    double m_lastFrame = 0;
    std::vector<SpringValue*> m_moving;
};

} // namespace lumarel
