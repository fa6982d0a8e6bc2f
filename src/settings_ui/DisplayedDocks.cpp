/*
 * Produces the list order for Mini-Docks on a copy of the stored docks, so the settings stay
 * untouched. With both flags off, the stored order is returned.
 */
#include "settings_ui/DisplayedDocks.h"

#include "dockview/OptionSortedDockMenuController.h"
#include "model/ActiveDocks.h"

#include <algorithm>
#include <numeric>

namespace lumarel {

namespace {

// The first match wins, so a default dock that is also active lands in group 0, not 1.
int activeFirstGroup(const LumarelConfig& dock, const QSet<QUuid>& active, const AppSettings& settings)
{
    if (active.contains(dock.id))
        return 0;
    if (settings.userDefaultMiniDockID && *settings.userDefaultMiniDockID == dock.id)
        return 1;
    if (dock.isShiftItemsDock)
        return 2;
    if (dock.isPalette)
        return 3;
    return 4;
}

} // namespace

QList<LumarelConfig> displayedDocks(
    const AppSettings& settings, bool sortActiveDocksFirst, bool sortAlphabetically)
{
    QList<LumarelConfig> docks = settings.docks;
    if (sortActiveDocksFirst) {
        const QSet<QUuid> active = activeDockIDs(settings);
        QList<int> groups;
        groups.reserve(docks.size());
        for (const LumarelConfig& dock : docks)
            groups.append(activeFirstGroup(dock, active, settings));
        // Sorts positions rather than docks, with each group computed once beforehand. Groups 4,
        // 3, 0, 4 turn the order 0, 1, 2, 3 into 2, 1, 0, 3; the two docks of group 4 keep their
        // relative order.
        QList<int> order(docks.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return groups[a] < groups[b]; });
        QList<LumarelConfig> sorted;
        sorted.reserve(docks.size());
        for (int index : order)
            sorted.append(docks[index]);
        return sorted;
    }
    if (sortAlphabetically) {
        // One collator serves all comparisons of the sort.
        const QCollator collator = OptionSortedDockMenuController::nameCollator();
        std::stable_sort(docks.begin(), docks.end(), [&](const LumarelConfig& a, const LumarelConfig& b) {
            return collator.compare(a.name, b.name) < 0;
        });
    }
    return docks;
}

} // namespace lumarel
