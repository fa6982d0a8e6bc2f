#pragma once

#include <QStyledItemDelegate>
#include <QUuid>

namespace lumarel {

// Paints one outline row: indentation by depth, the disclosure chevron of a folder with children, the
// item's icon, title over kind caption, and a folder's child count; a top-level row below the first gets a
// faint divider. A press on the chevron asks for the folder to be expanded or collapsed.
class DockHierarchyRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;
    static constexpr int indentPerLevel = 22;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the chevron of a row at `depth` sits inside the row rectangle.
    static QRect disclosureRect(const QRect& rowRect, int depth);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

Q_SIGNALS:
    void disclosureToggled(const QUuid& folderID);
};

} // namespace lumarel
