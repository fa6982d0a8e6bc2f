#include "settings_ui/MiniDockRowDelegate.h"

#include "launcher/SymbolImages.h"
#include "settings_ui/MiniDockListModel.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace lumarel {

QSize MiniDockRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), 30};
}

QList<MiniDockRowDelegate::Badge> MiniDockRowDelegate::badges(const QModelIndex& index)
{
    QList<Badge> list;
    if (index.data(MiniDockListModel::PaletteRole).toBool())
        list.append({tr("Palette"), QColor(0xaf, 0x52, 0xde)});
    if (index.data(MiniDockListModel::ShiftItemsRole).toBool())
        list.append({tr("Shift Items"), QColor(0xff, 0x95, 0x00)});
    if (index.data(MiniDockListModel::MyDefaultRole).toBool())
        list.append({tr("My Default"), QColor(0x00, 0x7a, 0xff)});
    return list;
}

void MiniDockRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? text : option.palette.color(QPalette::PlaceholderText);
    const QRect rect = option.rect;
    const int centerY = rect.center().y();
    int x = rect.left() + 4;

    SymbolImages::paint(
        *painter, QRectF(x, centerY - 9, 14, 18), QStringLiteral("arrow.up.arrow.down"), secondary);
    x += 14 + 4;

    const QRectF mark(x, centerY - 9, 18, 18);
    if (index.data(MiniDockListModel::ActiveRole).toBool()) {
        SymbolImages::paint(
            *painter, mark.adjusted(2, 2, -2, -2), QStringLiteral("checkmark"), QColor(0x34, 0xc7, 0x59));
    } else if (index.data(MiniDockListModel::PairedRole).toBool()) {
        QFont infinity = option.font;
        infinity.setPixelSize(16);
        infinity.setWeight(QFont::DemiBold);
        painter->setFont(infinity);
        painter->setPen(secondary);
        painter->drawText(mark, Qt::AlignCenter, QStringLiteral("∞"));
    }
    x += 18 + 8;

    QFont edgeFont = option.font;
    edgeFont.setPixelSize(11);
    const QString edge = index.data(MiniDockListModel::EdgeTextRole).toString();
    const int edgeWidth = QFontMetrics(edgeFont).horizontalAdvance(edge);
    const int right = rect.right() - 8 - edgeWidth - 8;

    QFont badgeFont = option.font;
    badgeFont.setPixelSize(10);
    badgeFont.setWeight(QFont::DemiBold);
    const QFontMetrics badgeMetrics(badgeFont);
    const QList<Badge> list = badges(index);
    int badgesWidth = 0;
    for (const Badge& badge : list)
        badgesWidth += badgeMetrics.horizontalAdvance(badge.text) + 12 + 8;

    QFont name = option.font;
    name.setPixelSize(13);
    name.setWeight(QFont::Medium);
    painter->setFont(name);
    painter->setPen(text);
    const QFontMetrics nameMetrics(name);
    const int nameSpace = std::max(0, right - x - badgesWidth);
    const QString shown
        = nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameSpace);
    painter->drawText(
        QRect(x, rect.top(), nameSpace, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    x += nameMetrics.horizontalAdvance(shown) + 8;

    painter->setFont(badgeFont);
    for (const Badge& badge : list) {
        const int width = badgeMetrics.horizontalAdvance(badge.text) + 12;
        const QRectF capsule(
            x, centerY - (badgeMetrics.height() + 4) / 2.0, width, badgeMetrics.height() + 4);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        QColor fill = badge.color;
        QColor stroke = badge.color;
        QColor label = badge.color;
        const bool selectedDefault = selected && badge.text == tr("My Default");
        if (selectedDefault) {
            fill = option.palette.color(QPalette::Highlight);
            fill.setAlphaF(0.9);
            stroke = Qt::white;
            stroke.setAlphaF(0.6);
            label = Qt::white;
        } else {
            fill.setAlphaF(0.12);
            stroke.setAlphaF(0.25);
        }
        painter->fillPath(path, fill);
        painter->setPen(QPen(stroke, 1));
        painter->drawPath(path);
        painter->setPen(label);
        painter->drawText(capsule, Qt::AlignCenter, badge.text);
        x += width + 8;
    }

    painter->setFont(edgeFont);
    painter->setPen(secondary);
    painter->drawText(QRect(rect.right() - 8 - edgeWidth, rect.top(), edgeWidth, rect.height()),
        Qt::AlignRight | Qt::AlignVCenter, edge);
    painter->restore();
}

} // namespace lumarel
