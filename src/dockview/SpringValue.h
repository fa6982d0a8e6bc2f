#pragma once

#include <QObject>

namespace lumarel {

class SpringClock;

// A number that follows its target like a mass on a damped spring, stepped while it moves: by the spring
// clock it is given (one clock drives all the springs of a view), else only by step(). Used for the cells'
// magnification and their movement around an insertion point.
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

    explicit SpringValue(double initial, Parameters parameters, QObject* parent = nullptr);
    SpringValue(double initial, Parameters parameters, SpringClock* clock, QObject* parent = nullptr);
    ~SpringValue() override;

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isMoving() const { return m_moving; }

    // Moves towards `target` from where it is, keeping its speed.
    void setTarget(double target);
    // Jumps there without motion.
    void setValue(double value);
    // Advances the motion by `seconds`; stops at rest.
    void step(double seconds);

Q_SIGNALS:
    void valueChanged(double value);

private:
    friend class SpringClock;
    void stop();

    Parameters m_parameters;
    SpringClock* m_clock = nullptr;
    bool m_moving = false;
    double m_value = 0;
    double m_velocity = 0;
    double m_target = 0;
};

} // namespace lumarel
