#pragma once

#include "editor/ControlPanelCard.h"

#include <functional>
#include <optional>

namespace lumarel {

class ControlPanelSlider;
class MiniDockControlBindings;

// The Control Panel's Display and Timing card: icon size, trigger thickness, trigger delay and auto-hide
// delay. Every step of a slider is stored while it is dragged, so the editing preview follows the drag.
class DisplayAndTimingCard : public ControlPanelCard
{
    Q_OBJECT
public:
    // `visibleHeight`: the visible height of the screen under the pointer, else the main screen's; nothing
    // without screens.
    DisplayAndTimingCard(MiniDockControlBindings& bindings,
        std::function<std::optional<double>()> visibleHeight, QWidget* parent = nullptr);

    void refresh();
    // The auto-fitted size while auto-size is on, else the Mini-Dock's own.
    double displayedIconSize() const;

    ControlPanelSlider* iconSizeSlider() const { return m_iconSize; }
    ControlPanelSlider* triggerThicknessSlider() const { return m_thickness; }
    ControlPanelSlider* triggerDelaySlider() const { return m_triggerDelay; }
    ControlPanelSlider* autoHideDelaySlider() const { return m_autoHide; }

    static QString autoHideDelayText(double seconds);

private:
    MiniDockControlBindings& m_bindings;
    std::function<std::optional<double>()> m_visibleHeight;
    ControlPanelSlider* m_iconSize = nullptr;
    ControlPanelSlider* m_thickness = nullptr;
    ControlPanelSlider* m_triggerDelay = nullptr;
    ControlPanelSlider* m_autoHide = nullptr;
};

} // namespace lumarel
