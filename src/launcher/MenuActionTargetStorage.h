#pragma once

#include "launcher/MenuActionTarget.h"

#include <QHash>
#include <QList>
#include <QMetaObject>

#include <memory>

class QMenu;

namespace lumarel {

// Keeps the action targets of each shown menu alive. An entry goes when it is removed or, by itself,
// when its menu is destroyed. The program makes one for the item views' menus and the folder menus;
// main thread only.
class MenuActionTargetStorage
{
public:
    MenuActionTargetStorage() = default;
    // Menus that are still alive no longer report their end here.
    ~MenuActionTargetStorage();
    MenuActionTargetStorage(const MenuActionTargetStorage&) = delete;
    MenuActionTargetStorage& operator=(const MenuActionTargetStorage&) = delete;

    // Replaces what was kept for `menu`.
    void keepTargets(const QList<std::shared_ptr<MenuActionTarget>>& targets, QMenu* menu);
    void removeTargets(QMenu* menu);

    QList<std::shared_ptr<MenuActionTarget>> targets(QMenu* menu) const;
    qsizetype menuCount() const { return m_table.size(); }

private:
    struct Entry
    {
        QList<std::shared_ptr<MenuActionTarget>> targets;
        QMetaObject::Connection destroyed;
    };
    QHash<QMenu*, Entry> m_table;
};

} // namespace lumarel
