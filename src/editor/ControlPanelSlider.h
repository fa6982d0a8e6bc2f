#pragma once

#include <QWidget>

class QLabel;
class QSlider;

namespace lumarel {

// One slider of the Display and Timing card: its title and live value text over the slider. The slider
// works in whole steps of `stepSize` (1 or a fraction of one). `moved` tells only of the user's moves, each
// step as it is crossed, never of setValue.
class ControlPanelSlider : public QWidget
{
    Q_OBJECT
public:
    ControlPanelSlider(
        const QString& title, double minimum, double maximum, double stepSize, QWidget* parent = nullptr);

    double value() const;
    // Shows the value (rounded to the nearest step) and its text without telling anyone.
    void setValue(double value, const QString& valueText);
    QString valueText() const;
    QSlider* slider() const { return m_slider; }

Q_SIGNALS:
    void moved(double value);

private:
    // Dividing whole steps gives 0.37 rather than 37 × 0.01.
    double m_stepsPerUnit;
    bool m_settingValue = false;
    QLabel* m_valueText = nullptr;
    QSlider* m_slider = nullptr;
};

} // namespace lumarel
