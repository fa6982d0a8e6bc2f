#include "dockview/OptionSortedDockMenuController.h"

#include "model/Enums.h"
#include "platform/ShownText.h"

#include <QAction>
#include <QCollator>
#include <QMenu>

#include <algorithm>

namespace lumarel {

OptionSortedDockMenuController::OptionSortedDockMenuController(QList<LumarelConfig> docks,
    QSet<QUuid> activeDockIDs, bool initiallyAlphabetical,
    std::function<void(const QUuid& dockID)> onToggleDock, QObject* parent)
    : QObject(parent)
    , m_docks(std::move(docks))
    , m_activeDockIDs(std::move(activeDockIDs))
    , m_initiallyAlphabetical(initiallyAlphabetical)
    , m_onToggleDock(std::move(onToggleDock))
{ }

void OptionSortedDockMenuController::appendMenuItem(QAction* action, bool handleTriggers)
{
    m_menuItems.append(action);
    if (handleTriggers)
        connect(action, &QAction::triggered, this, [this, action] { handleToggleDock(action); });
}

void OptionSortedDockMenuController::attachToMenu(QMenu* menu)
{
    // The order is settled by the Option state read when the menu was requested, not by the keys
    // pressed while it is open.
    connect(menu, &QMenu::aboutToShow, this, [this] { relabelItems(m_initiallyAlphabetical); });
}

QList<LumarelConfig> OptionSortedDockMenuController::orderedDocks(
    const QList<LumarelConfig>& docks, bool alphabetical)
{
    if (!alphabetical)
        return docks;
    const QCollator collator = nameCollator();
    QList<LumarelConfig> sorted = docks;
    std::stable_sort(
        sorted.begin(), sorted.end(), [&collator](const LumarelConfig& a, const LumarelConfig& b) {
            return collator.compare(a.name, b.name) < 0;
        });
    return sorted;
}

QCollator OptionSortedDockMenuController::nameCollator()
{
    // Under the C locale Qt compares plainly, without digit runs; the neutral English order stands in.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QString OptionSortedDockMenuController::entryTitle(const LumarelConfig& dock)
{
    return dock.name + QStringLiteral(" \u2014 ") + rawValue(dock.edge).toLower();
}

void OptionSortedDockMenuController::relabelItems(bool alphabetical)
{
    const QList<LumarelConfig> order = orderedDocks(m_docks, alphabetical);
    const qsizetype count = std::min(order.size(), m_menuItems.size());
    for (qsizetype i = 0; i < count; ++i) {
        QAction* action = m_menuItems.at(i);
        if (!action)
            continue;
        const LumarelConfig& dock = order.at(i);
        // A name's "&" is no shortcut marker.
        action->setText(shownText(entryTitle(dock)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(QVariant::fromValue(dock.id));
        action->setCheckable(true);
        action->setChecked(m_activeDockIDs.contains(dock.id));
    }
}

void OptionSortedDockMenuController::handleToggleDock(QAction* sender)
{
    if (!sender)
        return;
    const QVariant data = sender->data();
    if (data.typeId() != QMetaType::QUuid)
        return;
    const QUuid id = data.toUuid();
    if (m_onToggleDock)
        m_onToggleDock(id);
}

} // namespace lumarel
