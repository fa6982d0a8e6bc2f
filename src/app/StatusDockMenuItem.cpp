/*
 * Builds the status menu's Mini-Dock entries from the settings: the set of active ids is computed
 * once, then each entry copies its Mini-Dock's id, name, edge and state.
 */
#include "app/StatusDockMenuItem.h"

#include "model/ActiveDocks.h"
#include "model/Enums.h"

namespace lumarel {

QList<StatusDockMenuItem> StatusDockMenuItem::makeList(const AppSettings& settings)
{
    const QSet<QUuid> active = activeDockIDs(settings);
    QList<StatusDockMenuItem> items;
    items.reserve(settings.docks.size());
    for (const LumarelConfig& dock : settings.docks)
        items.append(
            {dock.id, dock.name, dock.name + QStringLiteral(" (") + rawValue(dock.edge) + QLatin1Char(')'),
                active.contains(dock.id)});
    return items;
}

} // namespace lumarel
