#pragma once

#include "model/DockItem.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>
#include <type_traits>

namespace lumarel {

// Walks and edits over an item tree: a list of items and, inside each, its `childItems`. Every item with
// a child list is descended into, whatever its kind. Ids are meant to be unique; where two items share
// one, each function says which of them it takes.
namespace DockItemTree {

// What a visitor wants next.
enum class Walk
{
    into, // go on, into this item's children (or, for a list, the lists below it)
    over, // go on with the next item, leaving this one's children out
    stop,
};

namespace detail {
template <typename Visit, typename Node> Walk step(Visit& visit, Node& node)
{
    if constexpr (std::is_void_v<std::invoke_result_t<Visit&, Node&>>) {
        visit(node);
        return Walk::into;
    } else {
        return visit(node);
    }
}
} // namespace detail

// Pre-order: an item, then its children, then the next item. `visit` takes the item (changeable when the
// list is) and returns nothing or a Walk. False when a visitor stopped. A read-only walk over a list held
// as non-const should pass std::as_const(list), so that a shared list is not detached.
template <typename List, typename Visit> bool forEach(List& items, Visit&& visit)
{
    for (auto& item : items) {
        const Walk walk = detail::step(visit, item);
        if (walk == Walk::stop)
            return false;
        if (walk == Walk::into && item.childItems && !forEach(*item.childItems, visit))
            return false;
    }
    return true;
}

// Each list of the tree, level first: `items` as a whole, then, item by item, the lists inside each
// (recursively). `visit` takes the list and returns nothing or a Walk (`over` leaves out the lists below
// it). False when a visitor stopped.
template <typename List, typename Visit> bool forEachList(List& items, Visit&& visit)
{
    const Walk walk = detail::step(visit, items);
    if (walk == Walk::stop)
        return false;
    if (walk == Walk::over)
        return true;
    for (auto& item : items)
        if (item.childItems && !forEachList(*item.childItems, visit))
            return false;
    return true;
}

// The position of the first item with `id` among `items` themselves, not their children; -1 when none.
qsizetype indexOf(const QUuid& id, const QList<DockItem>& items);

// The first item with `id` in pre-order; null when there is none.
const DockItem* find(const QUuid& id, const QList<DockItem>& items);
DockItem* find(const QUuid& id, QList<DockItem>& items);
// The pointer would outlive a temporary list.
DockItem* find(const QUuid& id, QList<DockItem>&& items) = delete;
bool contains(const QUuid& id, const QList<DockItem>& items);

// Level first: the first match among `items`, else inside their children, list by list. Returns the
// removed item. An emptied child list stays an empty list.
std::optional<DockItem> remove(const QUuid& id, QList<DockItem>& items);
// Every item with `id` (and what it holds) from the whole tree; returns how many went.
int removeAll(const QUuid& id, QList<DockItem>& items);
// The item with the replacement's id, found level first as `remove` does; false when there is none.
bool replace(const DockItem& replacement, QList<DockItem>& items);
// Appends `item` to the folder `folderID`. The first item with that id in pre-order decides: false when it
// is no folder or there is none. A folder without a child list gets one.
bool insertIntoFolder(const DockItem& item, const QUuid& folderID, QList<DockItem>& items);

// The ids of the item and all of its descendants.
QSet<QUuid> collectIDs(const DockItem& item);
// Adds the ids of every item of the tree to `ids`.
void collectIDs(const QList<DockItem>& items, QSet<QUuid>& ids);

// A deep copy in which every item of the subtree has a fresh id; an absent child list becomes an empty
// one.
DockItem copyWithNewIDs(const DockItem& item);
QList<DockItem> copyWithNewIDs(const QList<DockItem>& items);

} // namespace DockItemTree

} // namespace lumarel
