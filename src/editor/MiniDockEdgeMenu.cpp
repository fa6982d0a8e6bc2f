#include "editor/MiniDockEdgeMenu.h"

#include "editor/MiniDockControlBindings.h"
#include "store/SettingsStore.h"

#include <QMenu>

namespace lumarel {

MiniDockEdgeMenu::MiniDockEdgeMenu(MiniDockControlBindings& bindings, QWidget* parent)
    : QToolButton(parent)
    , m_bindings(bindings)
{
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMinimumWidth(58);
    m_menu = new QMenu(this);
    for (ScreenEdge edge : MiniDockControlBindings::offeredEdges()) {
        QAction* action = m_menu->addAction(MiniDockControlBindings::edgeDisplayName(edge));
        action->setCheckable(true);
        action->setData(static_cast<int>(edge));
        connect(action, &QAction::triggered, this, [this, edge] { m_bindings.chooseEdge(edge); });
    }
    setMenu(m_menu);
    // The reserved edge can move while the menu is closed; read it again as it opens.
    connect(m_menu, &QMenu::aboutToShow, this, &MiniDockEdgeMenu::refresh);
    connect(&m_bindings, &MiniDockControlBindings::editableDockChanged, this, &MiniDockEdgeMenu::refresh);
    connect(&m_bindings.store(), &SettingsStore::settingsChanged, this, &MiniDockEdgeMenu::refresh);
    refresh();
}

QAction* MiniDockEdgeMenu::entry(ScreenEdge edge) const
{
    for (QAction* action : m_menu->actions())
        if (action->data().toInt() == static_cast<int>(edge))
            return action;
    return nullptr;
}

void MiniDockEdgeMenu::refresh()
{
    const ScreenEdge current = m_bindings.editableDock().edge;
    const std::optional<ScreenEdge> reserved = m_bindings.reservedEdge();
    setText(MiniDockControlBindings::edgeDisplayName(current));
    setAccessibleName(tr("Edge: %1").arg(MiniDockControlBindings::edgeDisplayName(current)));
    for (ScreenEdge edge : MiniDockControlBindings::offeredEdges()) {
        QAction* action = entry(edge);
        action->setChecked(edge == current);
        action->setEnabled(edge != reserved);
    }
}

} // namespace lumarel
