/*
 * Fits a fractional setting onto QSlider, which holds whole numbers: values are multiplied by
 * m_stepsPerUnit on the way in and divided by it on the way out. With a step of 0.01 the range 0
 * to 1 becomes 0 to 100, and position 37 reads as 0.37. The user's moves leave through moved,
 * while setValue lets the owner update the display silently.
 */
#include "editor/ControlPanelSlider.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace lumarel {

ControlPanelSlider::ControlPanelSlider(
    const QString& title, double minimum, double maximum, double stepSize, QWidget* parent)
    : QWidget(parent)
    , m_stepsPerUnit(std::round(1.0 / stepSize))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new QLabel(title, this));
    header->addStretch(1);
    m_valueText = new QLabel(this);
    // The fixed width and fixed-pitch font keep the text from shifting as its digits change.
    m_valueText->setFixedWidth(82);
    m_valueText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(font().pointSizeF());
    m_valueText->setFont(digits);
    m_valueText->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(m_valueText);
    column->addLayout(header);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(static_cast<int>(std::lround(minimum * m_stepsPerUnit)),
        static_cast<int>(std::lround(maximum * m_stepsPerUnit)));
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    // The title is read by screen readers; on screen it stands above.
    m_slider->setAccessibleName(title);
    column->addWidget(m_slider);

    // valueChanged comes for every step crossed while dragging, as well as for keys and clicks.
    connect(m_slider, &QSlider::valueChanged, this, [this](int steps) {
        if (!m_settingValue)
            Q_EMIT moved(steps / m_stepsPerUnit);
    });
}

double ControlPanelSlider::value() const
{
    return m_slider->value() / m_stepsPerUnit;
}

void ControlPanelSlider::setValue(double value, const QString& valueText)
{
    // valueChanged is emitted inside the slider's setValue, so the flag has to cover that call;
    // otherwise a refresh would be reported as a user's move. QSlider clamps a value outside its
    // range, while the text is shown as given.
    m_settingValue = true;
    m_slider->setValue(static_cast<int>(std::lround(value * m_stepsPerUnit)));
    m_settingValue = false;
    m_valueText->setText(valueText);
    m_slider->setAccessibleDescription(valueText);
}

QString ControlPanelSlider::valueText() const
{
    return m_valueText->text();
}

} // namespace lumarel
