/*
 * Builds the factory Mini-Docks in layers: `builtInDock` sets a new id, the name and the edge, and
 * its callers override only what differs from the member initialisers of `LumarelConfig`. The
 * items come from `BuiltInContent`. Since ids are new on each call, a dock built twice differs in
 * its id, so keep the first result instead of building it again to look it up.
 */
#include "model/FactoryDefaults.h"

#include "model/BuiltInContent.h"

namespace lumarel {

namespace {

LumarelConfig builtInDock(const QString& name, ScreenEdge edge)
{
    LumarelConfig config;
    config.id = QUuid::createUuid();
    config.name = name;
    config.edge = edge;
    return config;
}

// The two factory Mini-Docks react faster than a record without timing values.
LumarelConfig factoryDock(const QString& name, ScreenEdge edge, double iconSize, QList<DockItem> items)
{
    LumarelConfig config = builtInDock(name, edge);
    config.isEnabled = true;
    // A record without these three keys gets 3.0, 0.2 and 0.4 from the member initialisers.
    config.triggerThickness = 1.0;
    config.triggerDelay = 0.02;
    config.autoHideDelay = 0.01;
    config.iconSize = iconSize;
    config.items = std::move(items);
    return config;
}

} // namespace

AppSettings defaultAppSettings()
{
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    settings.docks.append(factoryDock(
        QStringLiteral("Mini-Dock A"), ScreenEdge::left, 60.0, BuiltInContent::makeDefaultMiniDockItems()));
    settings.docks.append(factoryDock(
        QStringLiteral("Mini-Dock B"), ScreenEdge::right, 50.0, BuiltInContent::makeSystemAndWebPageItems()));
    settings.docks.append(accessibilityStarterDock());
    // Set together with the append above, so the flag and the list of docks agree.
    settings.didInstallAccessibilityStarterDock = true;
    return settings;
}

LumarelConfig accessibilityStarterDock()
{
    LumarelConfig config = builtInDock(QStringLiteral("Accessibility"), ScreenEdge::left);
    // `isEnabled` keeps its initial false here; only `factoryDock` turns it on.
    config.iconSize = 80.0;
    config.accessibilityMode = true;
    config.items = BuiltInContent::makeAccessibilityStarterItems();
    return config;
}

LumarelConfig defaultShiftItemsDock()
{
    LumarelConfig config = builtInDock(QStringLiteral("Default Shift Items"), ScreenEdge::left);
    config.isShiftItemsDock = true;
    config.items = BuiltInContent::makeDefaultShiftItems();
    return config;
}

} // namespace lumarel
