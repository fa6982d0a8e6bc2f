#include "launcher/MenuActionTargetStorage.h"

#include <QMenu>

namespace lumarel {

MenuActionTargetStorage::~MenuActionTargetStorage()
{
    for (const Entry& entry : std::as_const(m_table))
        QObject::disconnect(entry.destroyed);
}

void MenuActionTargetStorage::keepTargets(
    const QList<std::shared_ptr<MenuActionTarget>>& targets, QMenu* menu)
{
    if (!menu)
        return;
    removeTargets(menu);
    Entry entry;
    entry.targets = targets;
    // The menu is only a key: its destruction ends the entry.
    entry.destroyed = QObject::connect(menu, &QObject::destroyed, [this, menu] { m_table.remove(menu); });
    m_table.insert(menu, std::move(entry));
}

void MenuActionTargetStorage::removeTargets(QMenu* menu)
{
    const auto it = m_table.find(menu);
    if (it == m_table.end())
        return;
    QObject::disconnect(it->destroyed);
    m_table.erase(it);
}

QList<std::shared_ptr<MenuActionTarget>> MenuActionTargetStorage::targets(QMenu* menu) const
{
    return m_table.value(menu).targets;
}

} // namespace lumarel
