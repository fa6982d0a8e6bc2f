/*
 * Works out which docks are in force from the saved settings, and reads the edge of the desktop's
 * own dock. Free edges are found first, then the dock list is walked in order and gives each edge
 * to the first dock that qualifies. Nothing is cached, so a changed setting shows at the next
 * call.
 */
#include "model/ActiveDocks.h"

namespace lumarel {

QList<ScreenEdge> availableDockEdges(const AppSettings& settings)
{
    QList<ScreenEdge> edges;
    for (ScreenEdge edge : {ScreenEdge::left, ScreenEdge::right, ScreenEdge::bottom})
        if (edge != reservedEdgeInForce(settings))
            edges.append(edge);
    return edges;
}

QList<LumarelConfig> activeDocks(const AppSettings& settings)
{
    const QList<ScreenEdge> allowed = availableDockEdges(settings);
    QList<ScreenEdge> taken;
    QList<LumarelConfig> active;
    for (const LumarelConfig& dock : settings.docks) {
        // A skipped dock does not take its edge: with a disabled and then an enabled dock on the
        // left, the second one is active.
        if (!dock.isEnabled || dock.isShiftItemsDock || !allowed.contains(dock.edge)
            || taken.contains(dock.edge))
            continue;
        taken.append(dock.edge);
        active.append(dock);
    }
    return active;
}

QSet<QUuid> activeDockIDs(const AppSettings& settings)
{
    QSet<QUuid> ids;
    for (const LumarelConfig& dock : activeDocks(settings))
        ids.insert(dock.id);
    return ids;
}

std::optional<ScreenEdge> systemDockScreenEdge(SystemDockPreferences& preferences)
{
    preferences.synchronize();
    const QVariant value = preferences.orientation();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return fromRawValue<ScreenEdge>(value.toString().toLower());
}

QString productDisplayName()
{
    return QStringLiteral("Lumarel");
}

} // namespace lumarel
