#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;

namespace lumarel {

class MiniDockControlBindings;
class MiniDockEdgeMenu;

// The row above "Add Items": the "Active" switch, the edge menu and the button that opens the Control Panel,
// each with its help button.
class MiniDockControlRow : public QWidget
{
    Q_OBJECT
public:
    // `openControlPanel` clears the defaults confirmation and presents the Control Panel.
    MiniDockControlRow(
        MiniDockControlBindings& bindings, std::function<void()> openControlPanel, QWidget* parent = nullptr);

    QCheckBox* activeToggle() const { return m_active; }
    MiniDockEdgeMenu* edgeMenu() const { return m_edgeMenu; }
    QPushButton* controlPanelButton() const { return m_controlPanel; }

private:
    void refresh();

    MiniDockControlBindings& m_bindings;
    QCheckBox* m_active = nullptr;
    MiniDockEdgeMenu* m_edgeMenu = nullptr;
    QPushButton* m_controlPanel = nullptr;
};

} // namespace lumarel
