#pragma once

#include "editor/ControlPanelCard.h"

class QCheckBox;

namespace lumarel {

class MiniDockControlBindings;
class MiniDockEdgeMenu;
class SegmentedPicker;

// The Control Panel's Live Editing card: the editing preview switch, auto-sized icons, the edge, "Active"
// and the label mode.
class LiveEditingCard : public ControlPanelCard
{
    Q_OBJECT
public:
    explicit LiveEditingCard(MiniDockControlBindings& bindings, QWidget* parent = nullptr);

    void refresh();
    QCheckBox* showDockWhileEditingToggle() const { return m_showDock; }
    QCheckBox* autoSizeIconsToggle() const { return m_autoSize; }
    QCheckBox* activeToggle() const { return m_active; }
    MiniDockEdgeMenu* edgeMenu() const { return m_edgeMenu; }
    SegmentedPicker* labelsPicker() const { return m_labels; }

private:
    MiniDockControlBindings& m_bindings;
    QCheckBox* m_showDock = nullptr;
    QCheckBox* m_autoSize = nullptr;
    QCheckBox* m_active = nullptr;
    MiniDockEdgeMenu* m_edgeMenu = nullptr;
    SegmentedPicker* m_labels = nullptr;
};

} // namespace lumarel
