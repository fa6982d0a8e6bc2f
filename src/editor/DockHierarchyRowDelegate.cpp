/*
 * Draws one outline row over the style's own item background and turns a press on the chevron into
 * a signal. What a row shows is read from the model through its roles on each call, and the
 * delegate keeps no state of its own. Painting works inwards from both edges: chevron and icon
 * from the left, the child count from the right, then title and caption in the width left between
 * them. Painting and mouse handling share one rectangle function for the chevron, so the drawn and
 * the clickable place agree.
 */
#include "editor/DockHierarchyRowDelegate.h"

#include "editor/DockHierarchyModel.h"
#include "launcher/SymbolImages.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

namespace lumarel {

namespace {

// Pixels. At depth 0 the chevron column starts 10 from the row's left edge, the icon at 10 + 14 +
// 8 = 32 and the text at 32 + 22 + 8 = 62; each further level shifts all three by
// `indentPerLevel`.
constexpr int leadingPadding = 10;
constexpr int spacing = 8;
constexpr int disclosureWidth = 14;
constexpr int iconSide = 22;

// A font set in pixels reports a point size of -1, so it is scaled by its pixel size instead, with
// 8 pixels as the lower limit. Sizes in points have no such limit.
QFont scaledFont(const QFont& base, double factor)
{
    QFont font = base;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(std::max(8, int(font.pixelSize() * factor)));
    return font;
}

} // namespace

// Takes the full row height, so a press above or below the small chevron still hits it. At depth 2
// the column starts at 10 + 2 * 22 = 54 from the row's left edge.
QRect DockHierarchyRowDelegate::disclosureRect(const QRect& rowRect, int depth)
{
    const int left = rowRect.left() + leadingPadding + depth * indentPerLevel;
    return QRect(left, rowRect.top(), disclosureWidth, rowRect.height());
}

QSize DockHierarchyRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight);
}

void DockHierarchyRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The style gets a copy without text and icon, so it paints only what lies behind them; left
    // in, the default text would show through under the title and caption drawn below.
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    base.icon = QIcon();
    base.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The list's own selection highlight and focus.
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    // The view uses the same painter for other rows, so pen, font and render hint are put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = text;
    secondary.setAlphaF(0.62);

    if (index.data(DockHierarchyModel::ShowsTopDividerRole).toBool()) {
        QColor line = palette.color(QPalette::Mid);
        line.setAlphaF(0.45);
        painter->setPen(QPen(line, 1));
        // The half pixel centres the 1-pixel line on a pixel row; on whole coordinates
        // antialiasing would smear it over two.
        painter->drawLine(
            QPointF(rect.left() + 8, rect.top() + 0.5), QPointF(rect.right() - 8, rect.top() + 0.5));
    }

    const int depth = index.data(DockHierarchyModel::DepthRole).toInt();
    const bool isFolder = index.data(DockHierarchyModel::IsFolderRole).toBool();
    const int childCount = index.data(DockHierarchyModel::ChildCountRole).toInt();
    const QRect disclosure = disclosureRect(rect, depth);
    // An empty folder gets no chevron, and `editorEvent` tests the same condition, so there is no
    // invisible spot to click.
    if (isFolder && childCount > 0) {
        const bool expanded = index.data(DockHierarchyModel::IsExpandedRole).toBool();
        const QRectF chevron(disclosure.center().x() - 5, disclosure.center().y() - 5, 10, 10);
        SymbolImages::paint(*painter, chevron,
            expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), secondary);
    }

    // `QRect::right()` is left + width - 1, hence the + 1. The chevron column is skipped even when
    // nothing is drawn in it, which keeps the icons of one depth aligned.
    int x = disclosure.right() + 1 + spacing;
    const QRect iconRect(x, rect.top() + (rect.height() - iconSide) / 2, iconSide, iconSide);
    const QVariant icon = index.data(DockHierarchyModel::ItemIconRole);
    if (icon.canConvert<ItemIcon>())
        icon.value<ItemIcon>().paint(*painter, iconRect, text);
    x = iconRect.right() + 1 + spacing;

    int right = rect.right() - leadingPadding;
    if (isFolder) {
        // Digits of one width, so counts line up.
        QFont countFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // When the row font is set in pixels there is no point size to take over, and the fixed
        // font keeps its own.
        if (const double points = scaledFont(option.font, 0.85).pointSizeF(); points > 0)
            countFont.setPointSizeF(points);
        painter->setFont(countFont);
        painter->setPen(secondary);
        const QString count = QString::number(childCount);
        const int width = QFontMetrics(countFont).horizontalAdvance(count);
        painter->drawText(
            QRect(right - width, rect.top(), width, rect.height()), Qt::AlignVCenter | Qt::AlignRight, count);
        // Takes the count out of the title's space. In a row from 0 to 299 a count 7 wide leaves
        // right = 289 - 7 - 8 = 274, so at depth 0 the text gets 274 - 62 = 212 pixels.
        right -= width + spacing;
    }

    const QFont titleFont = option.font;
    const QFont captionFont = scaledFont(option.font, 0.8);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics captionMetrics(captionFont);
    const int textHeight = titleMetrics.height() + 1 + captionMetrics.height();
    const int top = rect.top() + (rect.height() - textHeight) / 2;
    // In a narrow view a deeply nested row can start its text beyond `right`; the width then stays
    // 0 instead of going negative.
    const int width = std::max(0, right - x);
    painter->setFont(titleFont);
    painter->setPen(text);
    painter->drawText(QRect(x, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    painter->setFont(captionFont);
    painter->setPen(secondary);
    painter->drawText(QRect(x, top + titleMetrics.height() + 1, width, captionMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        captionMetrics.elidedText(
            index.data(DockHierarchyModel::KindCaptionRole).toString(), Qt::ElideRight, width));
    painter->restore();
}

bool DockHierarchyRowDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // The second press of a fast pair arrives as a double click, not as a press. Without that
    // case, two quick clicks on the chevron would toggle the folder once.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool hasChevron = index.data(DockHierarchyModel::IsFolderRole).toBool()
            && index.data(DockHierarchyModel::ChildCountRole).toInt() > 0;
        if (mouse->button() == Qt::LeftButton && hasChevron
            && disclosureRect(option.rect, index.data(DockHierarchyModel::DepthRole).toInt())
                   .contains(mouse->position().toPoint())) {
            Q_EMIT disclosureToggled(index.data(DockHierarchyModel::ItemIDRole).toUuid());
            // Reports the press as handled, so the base class does not see it. The row's expanded
            // state is not changed here; that is left to whoever receives the signal.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace lumarel
