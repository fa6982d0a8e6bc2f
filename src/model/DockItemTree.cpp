#include "model/DockItemTree.h"

#include <utility>

namespace lumarel::DockItemTree {

namespace {

template <typename List> auto* findIn(const QUuid& id, List& items)
{
    decltype(&items.front()) found = nullptr;
    forEach(items, [&](auto& item) {
        if (item.id != id)
            return Walk::into;
        found = &item;
        return Walk::stop;
    });
    return found;
}

} // namespace

qsizetype indexOf(const QUuid& id, const QList<DockItem>& items)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].id == id)
            return i;
    return -1;
}

const DockItem* find(const QUuid& id, const QList<DockItem>& items)
{
    return findIn(id, items);
}

DockItem* find(const QUuid& id, QList<DockItem>& items)
{
    return findIn(id, items);
}

bool contains(const QUuid& id, const QList<DockItem>& items)
{
    return find(id, items) != nullptr;
}

std::optional<DockItem> remove(const QUuid& id, QList<DockItem>& items)
{
    std::optional<DockItem> removed;
    forEachList(items, [&](QList<DockItem>& list) {
        const qsizetype index = indexOf(id, list);
        if (index < 0)
            return Walk::into;
        removed = list.takeAt(index);
        return Walk::stop;
    });
    return removed;
}

int removeAll(const QUuid& id, QList<DockItem>& items)
{
    int removed = 0;
    forEachList(items, [&](QList<DockItem>& list) {
        removed += static_cast<int>(list.removeIf([&id](const DockItem& item) { return item.id == id; }));
    });
    return removed;
}

bool replace(const DockItem& replacement, QList<DockItem>& items)
{
    // Walks its own copy: the replacement may be an item of this very tree.
    const DockItem kept = replacement;
    return !forEachList(items, [&](QList<DockItem>& list) {
        const qsizetype index = indexOf(kept.id, list);
        if (index < 0)
            return Walk::into;
        list[index] = kept;
        return Walk::stop;
    });
}

bool insertIntoFolder(const DockItem& item, const QUuid& folderID, QList<DockItem>& items)
{
    const DockItem inserted = item; // may lie inside `items`
    DockItem* folder = find(folderID, items);
    if (!folder || folder->kind != DockItemKind::folder)
        return false;
    if (!folder->childItems)
        folder->childItems = QList<DockItem> {};
    folder->childItems->append(inserted);
    return true;
}

QSet<QUuid> collectIDs(const DockItem& item)
{
    QSet<QUuid> ids {item.id};
    if (item.childItems)
        collectIDs(*item.childItems, ids);
    return ids;
}

void collectIDs(const QList<DockItem>& items, QSet<QUuid>& ids)
{
    forEach(items, [&ids](const DockItem& item) { ids.insert(item.id); });
}

DockItem copyWithNewIDs(const DockItem& item)
{
    DockItem copy = item;
    copy.id = QUuid::createUuid();
    if (!copy.childItems)
        copy.childItems = QList<DockItem> {};
    forEach(*copy.childItems, [](DockItem& child) {
        child.id = QUuid::createUuid();
        if (!child.childItems)
            child.childItems = QList<DockItem> {};
    });
    return copy;
}

QList<DockItem> copyWithNewIDs(const QList<DockItem>& items)
{
    QList<DockItem> copies;
    copies.reserve(items.size());
    for (const DockItem& item : items)
        copies.append(copyWithNewIDs(item));
    return copies;
}

} // namespace lumarel::DockItemTree
