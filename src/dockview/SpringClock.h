#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

namespace lumarel {

class SpringValue;

// The one frame clock of a view's springs: a frame at most every 16 ms, and only while one of them moves.
// Each frame advances every moving spring by the time that passed and then reports `advanced` once, so a
// view repaints once per frame however many springs moved.
class SpringClock : public QObject
{
    Q_OBJECT
public:
    static constexpr int frameIntervalMs = 16;

    explicit SpringClock(QObject* parent = nullptr);
    ~SpringClock() override;

    bool isRunning() const { return m_timer.isActive(); }
    int movingCount() const { return int(m_moving.size()); }
    // Advances every moving spring by `seconds` (the timer does this by itself; tests and benchmarks call
    // it to step time by hand).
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
    void frame();

    QTimer m_timer;
    QElapsedTimer m_elapsed;
    std::vector<SpringValue*> m_moving;
};

} // namespace lumarel
