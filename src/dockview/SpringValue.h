#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace lumarel {

// A number that follows its target like a mass on a damped spring, stepped by a frame timer while it
// moves. Used for the cells' magnification and their movement around an insertion point.
class SpringValue : public QObject
{
    Q_OBJECT
public:
    struct Parameters
    {
        double mass = 1;
        double stiffness = 280;
        double damping = 22;

        // A spring given by the time of one oscillation and the fraction of critical damping.
        static Parameters fromResponse(double response, double dampingFraction);
    };

    static constexpr int frameIntervalMs = 16;

    explicit SpringValue(double initial, Parameters parameters, QObject* parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isMoving() const { return m_frames.isActive(); }

    // Moves towards `target` from where it is, keeping its speed.
    void setTarget(double target);
    // Jumps there without motion.
    void setValue(double value);
    // Advances the motion by `seconds`; stops at rest.
    void step(double seconds);

Q_SIGNALS:
    void valueChanged(double value);

private:
    void frame();

    Parameters m_parameters;
    double m_value = 0;
    double m_velocity = 0;
    double m_target = 0;
    QTimer m_frames;
    QElapsedTimer m_clock;
};

} // namespace lumarel
