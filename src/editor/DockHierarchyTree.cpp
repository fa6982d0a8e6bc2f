/*
 * Works out what the outline shows and what a drop does to the item lists, on values passed in and
 * without keeping state. Lookups and walks go through `DockItemTree`; the functions here add the
 * rules for levels, folders and drops. A transfer reduces the dragged ids to their topmost items,
 * refuses a folder dropped into itself, takes the items out where they move, and inserts them at
 * the slot. It works on copies and hands back both lists with an outcome, so the caller's lists
 * stay as they were.
 */
#include "editor/DockHierarchyTree.h"

#include "model/DockItemTree.h"
#include "model/Enums.h"
#include "model/SettingsCoding.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

// The class is no `QObject` and has no `tr` of its own, so the translation context is named here.
QString tr(const char* text)
{
    return QCoreApplication::translate("DockHierarchyTree", text);
}

// Gives `childrenOf` something to refer to when an item has no child list. The reference it
// returns otherwise points into the item and is good only while that item lives unchanged.
const QList<DockItem> noItems;

const QList<DockItem>& childrenOf(const DockItem& item)
{
    return item.childItems ? *item.childItems : noItems;
}

// Keeps the order of `newItems`: X, Y before B in A, B, C go in at 1 and 2 and give A, X, Y, B, C.
// A `beforeID` that is not on this level means the end.
void insertBefore(
    const QList<DockItem>& newItems, QList<DockItem>& level, const std::optional<QUuid>& beforeID)
{
    const qsizetype found = beforeID ? DockItemTree::indexOf(*beforeID, level) : -1;
    qsizetype at = found >= 0 ? found : level.size();
    for (const DockItem& item : newItems)
        level.insert(at++, item);
}

// The first item after `beforeID` on the level of `parentID` that is not being moved: dropping items
// in front of themselves must leave them where they are, and their own ids are gone once they are taken
// out.
std::optional<QUuid> anchorOutsideMovedItems(const QList<DockItem>& items,
    const std::optional<QUuid>& parentID, const std::optional<QUuid>& beforeID, const QSet<QUuid>& moved)
{
    if (!beforeID || !moved.contains(*beforeID))
        return beforeID;
    QList<DockItem> level = items;
    if (parentID) {
        const DockItem* parent = DockItemTree::find(*parentID, items);
        level = parent ? childrenOf(*parent) : noItems;
    }
    // With B and C dropped in front of B in A, B, C, D, the loop passes B, skips C and returns D.
    // Once B and C are taken out, inserting before D restores the old order.
    bool passed = false;
    for (const DockItem& item : std::as_const(level)) {
        if (item.id == *beforeID)
            passed = true;
        else if (passed && !moved.contains(item.id))
            return item.id;
    }
    // Only moved items follow the slot, so the insertion goes to the end of the level.
    return std::nullopt;
}

} // namespace

QList<DockHierarchyRow> DockHierarchyTree::makeRows(const QList<DockItem>& items,
    const QSet<QUuid>& expandedFolderIDs, const std::optional<QUuid>& parentID, int depth)
{
    QList<DockHierarchyRow> rows;
    for (const DockItem& item : items) {
        rows.append(DockHierarchyRow {item, parentID, depth});
        // An expanded folder inside a collapsed one yields no rows, since the walk does not get to
        // it; its id may stay in the set meanwhile.
        if (item.kind == DockItemKind::folder && expandedFolderIDs.contains(item.id))
            rows.append(makeRows(childrenOf(item), expandedFolderIDs, item.id, depth + 1));
    }
    return rows;
}

QList<QUuid> DockHierarchyTree::allFolderIDs(const QList<DockItem>& items)
{
    QList<QUuid> ids;
    DockItemTree::forEach(items, [&ids](const DockItem& item) {
        if (item.kind != DockItemKind::folder)
            return DockItemTree::Walk::over;
        ids.append(item.id);
        return DockItemTree::Walk::into;
    });
    return ids;
}

QList<QUuid> DockHierarchyTree::collectTopmostSelectedIDs(
    const QList<DockItem>& items, const QSet<QUuid>& selected)
{
    QList<QUuid> result;
    if (selected.isEmpty())
        return result;
    // Below a selected item nothing counts as topmost.
    DockItemTree::forEach(items, [&](const DockItem& item) {
        if (!selected.contains(item.id))
            return DockItemTree::Walk::into;
        result.append(item.id);
        return DockItemTree::Walk::over;
    });
    return result;
}

bool DockHierarchyTree::insertItems(const QList<DockItem>& newItems, QList<DockItem>& items,
    const std::optional<QUuid>& parentID, const std::optional<QUuid>& beforeID)
{
    if (!parentID) {
        insertBefore(newItems, items, beforeID);
        return true;
    }
    DockItem* parent = DockItemTree::find(*parentID, items);
    if (!parent || parent->kind != DockItemKind::folder)
        return false;
    // The child list may be unset, so the insertion is done on a copy, which is then stored as a
    // set list.
    QList<DockItem> children = childrenOf(*parent);
    insertBefore(newItems, children, beforeID);
    parent->childItems = children;
    return true;
}

bool DockHierarchyTree::renameItem(const QUuid& id, QList<DockItem>& items, const QString& title)
{
    // Changes a copy and swaps it in by its id, so all fields but the title stay as found.
    const DockItem* found = DockItemTree::find(id, std::as_const(items));
    if (!found)
        return false;
    DockItem renamed = *found;
    renamed.title = title;
    return DockItemTree::replace(renamed, items);
}

bool DockHierarchyTree::isWithin(const QUuid& id, const DockItem& ancestor)
{
    return ancestor.id == id || DockItemTree::contains(id, childrenOf(ancestor));
}

DockHierarchyTransfer DockHierarchyTree::transferItems(const QList<QUuid>& itemIDs,
    const QList<DockItem>& sourceItems, const QList<DockItem>& targetItems, bool sameMiniDock, bool move,
    const std::optional<QUuid>& parentID, const std::optional<QUuid>& beforeID)
{
    // The outcome starts as `unchanged` and both lists as the inputs, so the early returns below
    // hand back lists that equal what is stored.
    DockHierarchyTransfer result;
    // Within one Mini-Dock there is nothing to copy from.
    result.moved = sameMiniDock || move;
    result.sourceItems = sameMiniDock ? targetItems : sourceItems;
    result.targetItems = targetItems;
    const QList<DockItem>& from = sameMiniDock ? targetItems : sourceItems;

    const QSet<QUuid> payload(itemIDs.cbegin(), itemIDs.cend());
    // When a folder and an item inside it are both dragged, only the folder is a root and the item
    // travels within it. Taken separately, the item would be placed twice. The roots come in
    // outline order, whatever the order of `itemIDs`.
    const QList<QUuid> roots = collectTopmostSelectedIDs(from, payload);
    QList<DockItem> moving;
    for (const QUuid& id : roots) {
        if (const DockItem* found = DockItemTree::find(id, from))
            moving.append(*found);
    }
    // Ids the source does not hold: nothing to place, nothing to write.
    if (moving.isEmpty())
        return result;

    // Has to run before anything is removed: taking out a folder that holds the destination would
    // take the destination with it. Between two Mini-Docks the destination lies in the other list,
    // so the question does not arise.
    if (sameMiniDock && parentID) {
        for (const DockItem& item : moving) {
            if (isWithin(*parentID, item)) {
                result.outcome = DockHierarchyTransfer::Outcome::folderIntoItself;
                return result;
            }
        }
    }

    QList<DockItem> toInsert;
    QList<DockItem> target = targetItems;
    std::optional<QUuid> before = beforeID;
    if (!result.moved) {
        // Reached only for a copy between Mini-Docks. The originals stay in the source, so the
        // copies need ids of their own.
        toInsert = DockItemTree::copyWithNewIDs(moving);
    } else if (!sameMiniDock) {
        // Only the source loses items here, so `before` still names an item of the target, if it
        // did at first.
        for (const QUuid& id : roots)
            DockItemTree::remove(id, result.sourceItems);
        toInsert = moving;
    } else {
        // The anchor must be found while the moved items are still in the list, because it is
        // searched for relative to them; the removal comes after.
        before
            = anchorOutsideMovedItems(target, parentID, beforeID, QSet<QUuid>(roots.cbegin(), roots.cend()));
        for (const QUuid& id : roots)
            DockItemTree::remove(id, target);
        toInsert = moving;
    }

    if (!insertItems(toInsert, target, parentID, before)) {
        result.outcome = DockHierarchyTransfer::Outcome::destinationRefused;
        // A move between Mini-Docks has already taken the items out of the source. Without putting
        // the list back, a caller that wrote it would lose them. The target needs no such step, as
        // `result.targetItems` has not been changed yet.
        result.sourceItems = sameMiniDock ? targetItems : sourceItems;
        return result;
    }
    for (const DockItem& item : toInsert)
        result.insertedIDs.append(item.id);
    result.targetItems = target;
    if (sameMiniDock) {
        result.sourceItems = target;
        // Dropped where they already stood.
        if (target == targetItems)
            return result;
    }
    result.outcome = DockHierarchyTransfer::Outcome::transferred;
    return result;
}

// The empty target is what marks the folder as kept in the settings: `folderCaption` tells it from
// a folder on disk by that.
DockItem DockHierarchyTree::makeFolder(const QString& title, const QList<DockItem>& children)
{
    DockItem folder;
    folder.id = QUuid::createUuid();
    folder.title = title;
    folder.kind = DockItemKind::folder;
    folder.target = QString();
    folder.folderDisplayMode = DockItemFolderDisplayMode::flyout;
    folder.childItems = children;
    return folder;
}

// Two drop positions get the same key exactly when they have the same parent and the same
// following item, so keys can be compared in place of the id pairs.
QString DockHierarchyTree::insertionKey(
    const std::optional<QUuid>& parentID, const std::optional<QUuid>& beforeID)
{
    return (parentID ? uuidText(*parentID) : QStringLiteral("root")) + QLatin1Char(':')
        + (beforeID ? uuidText(*beforeID) : QStringLiteral("end"));
}

// The order of the tests decides: a folder shown as an automation menu gets that caption even if
// its target is empty or it opens with BBEdit.
QString DockHierarchyTree::folderCaption(const DockItem& item, const QString& plainFolder)
{
    if (item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu)
        return tr("Lumarel Auto Folder");
    if (item.openWith == DockItemOpenWith::bbedit)
        return tr("BBEdit Project Folder");
    if (item.target.isEmpty())
        return tr("Lumarel Folder");
    return plainFolder;
}

QString DockHierarchyTree::kindCaption(const DockItem& item)
{
    if (item.kind == DockItemKind::folder)
        return folderCaption(item, tr("Finder or Special Folder"));
    return displayName(item.kind);
}

} // namespace lumarel
