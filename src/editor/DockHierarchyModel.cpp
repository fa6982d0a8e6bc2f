/*
 * Serves the outline as a flat, read-only list model: a row's nesting is data (depth, parent id),
 * not model structure. setRows replaces the rows, the expansion set and the id lookup together
 * inside one reset, so those parts agree whenever a view reads them. data answers from that
 * snapshot, and resolves an icon the first time it is asked for, then keeps it across resets.
 */
#include "editor/DockHierarchyModel.h"

#include "dockview/DockItemIcons.h"
#include "platform/ShownText.h"

namespace lumarel {

void DockHierarchyModel::setRows(const QList<DockHierarchyRow>& rows, const QSet<QUuid>& expandedFolderIDs,
    const std::optional<QUuid>& firstTopLevelID)
{
    beginResetModel();
    m_rows = rows;
    m_expanded = expandedFolderIDs;
    m_firstTopLevelID = firstTopLevelID;
    m_rowByID.clear();
    // Positions count visible rows, so this map holds just for the current m_rows and is rebuilt
    // with it. Were an id to occur twice, the later row would win.
    for (int row = 0; row < m_rows.size(); ++row)
        m_rowByID.insert(m_rows[row].item.id, row);
    // Drop icons of items that left the outline, so the cache never outgrows it.
    for (auto it = m_icons.begin(); it != m_icons.end();) {
        if (m_rowByID.contains(it.key()))
            ++it;
        else
            it = m_icons.erase(it);
    }
    endResetModel();
}

const DockHierarchyRow* DockHierarchyModel::rowAt(int row) const
{
    // The pointer leads into m_rows, so it must not be kept past the next setRows.
    return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

int DockHierarchyModel::rowOf(const QUuid& itemID) const
{
    return m_rowByID.value(itemID, -1);
}

int DockHierarchyModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DockHierarchyModel::data(const QModelIndex& index, int role) const
{
    const DockHierarchyRow* row = rowAt(index.row());
    if (!row || index.parent().isValid())
        return {};
    const DockItem& item = row->item;
    const bool isFolder = item.kind == DockItemKind::folder;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shownText(item.title);
    case Qt::AccessibleDescriptionRole:
    case KindCaptionRole:
        return DockHierarchyTree::kindCaption(item);
    case ItemIDRole:
        return item.id;
    case DepthRole:
        return row->depth;
    case ParentIDRole:
        return row->parentID.value_or(QUuid());
    case IsFolderRole:
        return isFolder;
    case ChildCountRole:
        return item.childItems ? int(item.childItems->size()) : 0;
    case IsExpandedRole:
        return m_expanded.contains(item.id);
    case ShowsTopDividerRole:
        // With top-level items A and B, A gets no line above it and B does; nested rows have depth
        // above 0 and never do.
        return row->depth == 0 && m_firstTopLevelID && *m_firstTopLevelID != item.id;
    case ItemIconRole: {
        auto cached = m_icons.find(item.id);
        // The whole item is compared, not just its id: an edited item keeps its id but may need
        // another icon, and insert then overwrites the stale entry.
        if (cached == m_icons.end() || !(cached->item == item))
            cached = m_icons.insert(item.id, CachedIcon {item, resolveDockItemIcon(item)});
        return QVariant::fromValue(cached->icon);
    }
    default:
        return {};
    }
}

QVariant DockHierarchyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The header is hidden; screen readers still name the column.
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Name");
    return {};
}

Qt::ItemFlags DockHierarchyModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the area below the rows, which has to take drops too.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

} // namespace lumarel
