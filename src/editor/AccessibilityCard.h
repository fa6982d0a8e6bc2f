#pragma once

#include "editor/ControlPanelCard.h"

class QCheckBox;

namespace lumarel {

class MiniDockControlBindings;

// The Control Panel's ACCESSIBILITY card: accessibility mode and speaking labels on hover, each saved at
// once.
class AccessibilityCard : public ControlPanelCard
{
    Q_OBJECT
public:
    explicit AccessibilityCard(MiniDockControlBindings& bindings, QWidget* parent = nullptr);

    void refresh();
    QCheckBox* accessibilityModeToggle() const { return m_accessibilityMode; }
    QCheckBox* speakLabelsToggle() const { return m_speakLabels; }

private:
    MiniDockControlBindings& m_bindings;
    QCheckBox* m_accessibilityMode = nullptr;
    QCheckBox* m_speakLabels = nullptr;
};

} // namespace lumarel
