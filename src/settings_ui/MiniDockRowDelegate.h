#pragma once

#include <QStyledItemDelegate>

namespace lumarel {

// Paints a Mini-Dock row: reorder glyph, status mark (checkmark when active, "∞" when paired), name,
// badges and edge.
class MiniDockRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    struct Badge
    {
        QString text;
        QColor color;
    };
    static QList<Badge> badges(const QModelIndex& index);
};

} // namespace lumarel
