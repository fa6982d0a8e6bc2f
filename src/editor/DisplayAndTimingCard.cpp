/*
 * Shows four settings of the edited dock as sliders and passes each user move straight to the
 * bindings. refresh() goes the other way, reading the dock and setting every slider's position and
 * text. Since ControlPanelSlider::setValue does not emit moved, a refresh during a drag stores
 * nothing.
 */
#include "editor/DisplayAndTimingCard.h"

#include "docks/EffectiveConfiguration.h"
#include "editor/ControlPanelSlider.h"
#include "editor/MiniDockControlBindings.h"

#include <QVBoxLayout>

#include <cmath>

namespace lumarel {

namespace {
// Sizes show as whole points, cut toward zero (48.9 shows as 48).
QString points(double value)
{
    return QString::number(static_cast<long long>(std::trunc(value)));
}
} // namespace

DisplayAndTimingCard::DisplayAndTimingCard(
    MiniDockControlBindings& bindings, std::function<std::optional<double>()> visibleHeight, QWidget* parent)
    : ControlPanelCard(parent)
    , m_bindings(bindings)
    , m_visibleHeight(std::move(visibleHeight))
{
    setAccessibleName(tr("Display and Timing"));
    addHeader(tr("Display and Timing"), 13);
    m_iconSize = new ControlPanelSlider(tr("Icon size"), 24, 80, 1, this);
    m_thickness = new ControlPanelSlider(tr("Trigger thickness"), 1, 12, 1, this);
    m_triggerDelay = new ControlPanelSlider(tr("Trigger delay"), 0, 1, 0.01, this);
    // This slider counts steps, not seconds; the bindings convert in both directions through
    // autoHideSteps and setAutoHideSteps.
    m_autoHide
        = new ControlPanelSlider(tr("Auto-hide delay"), 0, MiniDockControlBindings::keepOpenStep, 1, this);
    for (ControlPanelSlider* slider : {m_iconSize, m_thickness, m_triggerDelay, m_autoHide})
        column()->addWidget(slider);

    connect(m_iconSize, &ControlPanelSlider::moved, this,
        [this](double value) { m_bindings.setIconSize(value); });
    // The member pointer tells the shared setter which field of the dock to store.
    connect(m_thickness, &ControlPanelSlider::moved, this,
        [this](double value) { m_bindings.setMiniDockDouble(&LumarelConfig::triggerThickness, value); });
    connect(m_triggerDelay, &ControlPanelSlider::moved, this,
        [this](double value) { m_bindings.setMiniDockDouble(&LumarelConfig::triggerDelay, value); });
    connect(m_autoHide, &ControlPanelSlider::moved, this,
        [this](double steps) { m_bindings.setAutoHideSteps(steps); });
    refresh();
}

double DisplayAndTimingCard::displayedIconSize() const
{
    const LumarelConfig& dock = m_bindings.editableDock();
    if (!dock.autoSizeIcons)
        return dock.iconSize;
    // A missing callback and a callback without a screen end alike: the stored size is shown, so
    // the slider still has a value.
    const std::optional<double> height = m_visibleHeight ? m_visibleHeight() : std::nullopt;
    if (!height)
        return dock.iconSize;
    return autoFitIconSize(dock, *height);
}

QString DisplayAndTimingCard::autoHideDelayText(double seconds)
{
    // Delays from keepOpenDelay upward are shown as words, not as a number. The rest get one
    // decimal, and asprintf writes a decimal point whatever the locale.
    if (seconds >= MiniDockControlBindings::keepOpenDelay)
        return tr("Keep Open");
    return QString::asprintf("%.1f s", seconds);
}

void DisplayAndTimingCard::refresh()
{
    const LumarelConfig& dock = m_bindings.editableDock();
    const double iconSize = displayedIconSize();
    // The position is rounded but the text is cut: an automatic size of 48.9 puts the slider at 49
    // and reads "Auto 48 pt".
    m_iconSize->setValue(iconSize,
        dock.autoSizeIcons ? tr("Auto %1 pt").arg(points(iconSize)) : tr("%1 pt").arg(points(iconSize)));
    m_thickness->setValue(dock.triggerThickness, tr("%1 pt").arg(points(dock.triggerThickness)));
    m_triggerDelay->setValue(dock.triggerDelay, QString::asprintf("%.2f s", dock.triggerDelay));
    m_autoHide->setValue(m_bindings.autoHideSteps(), autoHideDelayText(dock.autoHideDelay));
}

} // namespace lumarel
