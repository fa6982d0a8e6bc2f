#pragma once

#include "model/DockItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel {

// One visible row of the Contents outline.
struct DockHierarchyRow
{
    DockItem item; // a copy taken from the tree
    std::optional<QUuid> parentID; // the folder that holds it; none at the top level
    int depth = 0;
};

// What a move or copy of dragged items does to the two item lists, worked out without touching the store.
struct DockHierarchyTransfer
{
    enum class Outcome
    {
        transferred, // `targetItems` (and for a move between Mini-Docks `sourceItems`) are to be written
        unchanged, // nothing to write: no item found, or the items already stand where they were dropped
        folderIntoItself,
        destinationRefused,
    };
    Outcome outcome = Outcome::unchanged;
    bool moved = false; // else copied
    QList<DockItem> sourceItems; // changed only by a move between Mini-Docks
    QList<DockItem> targetItems;
    QList<QUuid> insertedIDs; // the fresh ids when copying
};

// The item tree of a Mini-Dock as the Contents editor sees it: pure functions over item lists. Only items
// of kind folder are descended into; every search stops at its first match.
class DockHierarchyTree
{
public:
    // The visible rows in outline order: a folder's row, then (when it is expanded) its children's.
    static QList<DockHierarchyRow> makeRows(const QList<DockItem>& items,
        const QSet<QUuid>& expandedFolderIDs, const std::optional<QUuid>& parentID = std::nullopt,
        int depth = 0);
    // Every folder id, a folder before the folders inside it.
    static QList<QUuid> allFolderIDs(const QList<DockItem>& items);
    // The ids of `selected` that have no ancestor in `selected`, in outline order.
    static QList<QUuid> collectTopmostSelectedIDs(const QList<DockItem>& items, const QSet<QUuid>& selected);

    // Into the top level (no parent) or into the folder `parentID`, before `beforeID` on that level, else
    // at its end. False when the parent is missing or is no folder.
    static bool insertItems(const QList<DockItem>& newItems, QList<DockItem>& items,
        const std::optional<QUuid>& parentID, const std::optional<QUuid>& beforeID);
    static bool renameItem(const QUuid& id, QList<DockItem>& items, const QString& title);
    // Whether `id` is `ancestor` itself or lies anywhere below it.
    static bool isWithin(const QUuid& id, const DockItem& ancestor);

    // The moves and copies of a drop. `sameMiniDock`: source and target are one Mini-Dock (then
    // `sourceItems` is ignored and the target's list is used for both); `move` is the Option rule's result.
    static DockHierarchyTransfer transferItems(const QList<QUuid>& itemIDs,
        const QList<DockItem>& sourceItems, const QList<DockItem>& targetItems, bool sameMiniDock, bool move,
        const std::optional<QUuid>& parentID, const std::optional<QUuid>& beforeID);

    // A folder of items kept in the settings, holding `children`.
    static DockItem makeFolder(const QString& title, const QList<DockItem>& children);

    // "root:end", "root:<id>", "<folder>:<id>": the name of one insertion slot.
    static QString insertionKey(const std::optional<QUuid>& parentID, const std::optional<QUuid>& beforeID);
    // The second line of a row ("Application", "Lumarel Folder", …), untranslated.
    static QString kindCaption(const DockItem& item);
    // A folder's caption: Auto Folder, BBEdit project or Lumarel folder, else `plainFolder`.
    static QString folderCaption(const DockItem& item, const QString& plainFolder);
};

} // namespace lumarel
