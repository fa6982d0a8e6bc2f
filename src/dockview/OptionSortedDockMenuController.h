#pragma once

#include "model/LumarelConfig.h"

#include <QCollator>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>

class QAction;
class QMenu;

namespace lumarel {

// The list of Mini-Docks at the end of an item's menu: lists them alphabetically when Option was held
// as the menu was requested, shows which are active, and hands the chosen Mini-Dock's id on. Each
// entry carries its Mini-Dock's id, so choosing it acts on the Mini-Dock it names in either order.
class OptionSortedDockMenuController final : public QObject
{
    Q_OBJECT
public:
    OptionSortedDockMenuController(QList<LumarelConfig> docks, QSet<QUuid> activeDockIDs,
        bool initiallyAlphabetical, std::function<void(const QUuid& dockID)> onToggleDock,
        QObject* parent = nullptr);

    // The builder appends the entries it made for the Mini-Docks, in menu order. Without
    // `handleTriggers` the builder calls `handleToggleDock` itself when an entry is chosen.
    void appendMenuItem(QAction* action, bool handleTriggers = true);
    // Relabels the entries each time the menu is about to open.
    void attachToMenu(QMenu* menu);

    // Title, id and on mark of each entry from the docks in the chosen order; stops at the shorter list.
    void relabelItems(bool alphabetical);
    // The entry's id, when it carries one, goes to the callback.
    void handleToggleDock(QAction* sender);

    // The docks in stored order, or sorted by name the way file managers sort names (ignoring case,
    // numbers by value), ties in stored order.
    static QList<LumarelConfig> orderedDocks(const QList<LumarelConfig>& docks, bool alphabetical);
    // Names compared the way file managers sort them: ignoring case, runs of digits by their value.
    static QCollator nameCollator();
    // "Name — left".
    static QString entryTitle(const LumarelConfig& dock);

private:
    QList<LumarelConfig> m_docks;
    QSet<QUuid> m_activeDockIDs;
    bool m_initiallyAlphabetical = false;
    std::function<void(const QUuid&)> m_onToggleDock;
    QList<QPointer<QAction>> m_menuItems;
};

} // namespace lumarel
