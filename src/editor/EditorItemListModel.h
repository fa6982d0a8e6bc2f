#pragma once

#include "model/DockItem.h"
#include "model/ItemRules.h"

#include <QAbstractListModel>
#include <QUuid>

namespace lumarel {

// The rows of the editor's item list: the top-level items of the Mini-Dock as the store holds it (the
// editor hands them in on every change). Appends and removals at one place keep the other rows, so the
// list keeps its scroll position and an open rename field.
class EditorItemListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        ItemIDRole = Qt::UserRole + 1,
        SubtitleRole,
        KindRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setItems(const QList<DockItem>& items);
    const QList<DockItem>& items() const { return m_items; }
    const DockItem* itemAt(int row) const;
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<DockItem> m_items;
};

// The kind text under an item's title.
QString itemSubtitle(const DockItem& item);

} // namespace lumarel
