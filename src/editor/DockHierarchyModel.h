#pragma once

#include "dockview/ItemIcon.h"
#include "editor/DockHierarchyTree.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

#include <optional>

namespace lumarel {

// The visible rows of the Contents outline as a flat list: the editor hands it the rows it made from the
// live record after every change, and the delegate paints depth, disclosure and counts from the roles.
class DockHierarchyModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        ItemIDRole = Qt::UserRole + 1, // QUuid
        DepthRole, // int
        ParentIDRole, // QUuid, null at the top level
        KindCaptionRole, // QString
        IsFolderRole, // bool
        ChildCountRole, // int: entries of a folder's childItems
        IsExpandedRole, // bool
        ShowsTopDividerRole, // bool: a top-level row that is not the first top-level item
        ItemIconRole, // QVariant of ItemIcon
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces every row (a reset: rows change as a whole when the tree does).
    void setRows(const QList<DockHierarchyRow>& rows, const QSet<QUuid>& expandedFolderIDs,
        const std::optional<QUuid>& firstTopLevelID);
    const QList<DockHierarchyRow>& rows() const { return m_rows; }
    const DockHierarchyRow* rowAt(int row) const;
    // -1 when the item has no visible row.
    int rowOf(const QUuid& itemID) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<DockHierarchyRow> m_rows;
    QHash<QUuid, int> m_rowByID;
    QSet<QUuid> m_expanded;
    std::optional<QUuid> m_firstTopLevelID;
    // Icons read the file system; they are kept while their item stays the same.
    struct CachedIcon
    {
        DockItem item;
        ItemIcon icon;
    };
    mutable QHash<QUuid, CachedIcon> m_icons;
};

} // namespace lumarel

Q_DECLARE_METATYPE(lumarel::ItemIcon)
