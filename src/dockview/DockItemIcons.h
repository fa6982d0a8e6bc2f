#pragma once

#include "dockview/ItemIcon.h"
#include "model/DockItem.h"

#include <QString>

namespace lumarel {

// The picture of a Dock Item, for every view that shows one: a custom icon stored in the item wins;
// otherwise the kind decides. Never fails: at worst an empty icon. Reads the file system and the
// desktop's application and icon settings.
ItemIcon resolveDockItemIcon(const DockItem& item);

// A named item image ("DockItemFinderFolder"…): the desktop theme's picture for that role when it has
// one, else the bundled symbol, else nothing.
ItemIcon assetOrSymbolImage(const QString& assetName, const QString& symbolName);
// The picture for a missing file, folder or application.
ItemIcon missingItemIcon();
// The desktop's icon for a file, folder or application at the path (whether or not it exists).
ItemIcon workspaceIcon(const QString& path);
// The icon of an Apple Music reference: this desktop has no Music application, so its symbol.
ItemIcon appleMusicApplicationIcon();

// `target` is not empty and names an existing file or folder, taken as it stands.
bool itemTargetExists(const DockItem& item);

// The application an application item stands for: its target, or, where nothing is there, the installed
// equivalent of the macOS application that built-in content names by that path (nothing when none is).
std::optional<QString> applicationItemPath(const DockItem& item);
ItemIcon applicationItemIcon(const DockItem& item);
ItemIcon folderItemIcon(const DockItem& item);
ItemIcon urlItemIcon(const DockItem& item);
ItemIcon appleScriptItemIcon(const DockItem& item);
ItemIcon shellScriptItemIcon(const DockItem& item);

} // namespace lumarel
