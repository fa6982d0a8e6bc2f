#pragma once

#include "model/AppSettings.h"
#include "model/DockItem.h"
#include "model/LumarelConfig.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <utility>

namespace lumarel {

// Records for tests: each gets a fresh id and only the fields named; everything else keeps the record's
// own defaults. Adjust further fields on the returned value.

inline DockItem makeItem(DockItemKind kind, const QString& title = {}, const QString& target = {})
{
    DockItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    item.title = title;
    item.target = target;
    return item;
}

inline DockItem makeFolder(const QString& title, QList<DockItem> children, const QString& target = {})
{
    DockItem folder = makeItem(DockItemKind::folder, title, target);
    folder.childItems = std::move(children);
    return folder;
}

inline LumarelConfig makeMiniDock(
    const QString& name, ScreenEdge edge = ScreenEdge::left, QList<DockItem> items = {})
{
    LumarelConfig dock;
    dock.id = QUuid::createUuid();
    dock.name = name;
    dock.edge = edge;
    dock.items = std::move(items);
    return dock;
}

// Settings holding exactly these Mini-Docks: the first-run installs count as done, so a store opened on
// them adds none of its own.
inline AppSettings makeSettings(QList<LumarelConfig> docks, ScreenEdge reservedEdge = ScreenEdge::bottom)
{
    AppSettings settings;
    settings.reservedSystemDockEdge = reservedEdge;
    settings.docks = std::move(docks);
    settings.didInstallAccessibilityStarterDock = true;
    settings.didInstallDefaultShiftItemsDock = true;
    return settings;
}

} // namespace lumarel
