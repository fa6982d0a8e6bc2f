/*
 * Computes where the header, insertion slots and items of a panel lie, without touching a widget.
 * make() first lists the children in order with their sizes, then measures them, sets the
 * background, and places them along a row for the bottom edge or a scrollable column for the
 * others. The hit tests search the stored rectangles, and their indexes follow the order of the
 * configured items. The two offset functions work on plain heights, so a scroll position can be
 * settled apart from the layout that uses it.
 */
#include "dockview/DockContentLayout.h"

#include <algorithm>

namespace lumarel {

namespace {

// Applies to the row alone; column children follow one another with no gap beyond their own sizes.
constexpr double rowSpacing = 28;
constexpr double headerTextWidth = 190;
constexpr double headerHeight = 58;

struct Child
{
    enum class Kind
    {
        header,
        slot,
        item,
    };
    Kind kind;
    QSizeF size;
    // The item that a drop in this slot would go before; empty for the slot after the last item,
    // and for headers and items.
    std::optional<QUuid> beforeItemID; // slots
};

// Slots alternate with items and stand at both ends, so three items give four slots, and slot i
// lies just before item i. The item list must not be empty, since its first element is read
// unchecked; make() returns early for that case.
QList<Child> sequence(const LumarelConfig& config, const DockContentMetrics& m)
{
    const bool bottom = config.edge == ScreenEdge::bottom;
    const QSizeF slotSize
        = bottom ? QSizeF(m.slotThickness, m.itemCellExtent) : QSizeF(m.itemCellExtent, m.slotThickness);
    QList<Child> children;
    if (config.shiftHeaderTitle)
        children.append({Child::Kind::header,
            QSizeF(bottom ? headerTextWidth : m.itemCellExtent, headerHeight), std::nullopt});
    children.append({Child::Kind::slot, slotSize, config.items.first().id});
    for (qsizetype i = 0; i < config.items.size(); ++i) {
        const DockItem& item = config.items.at(i);
        children.append({Child::Kind::item,
            DockContentLayout::itemFrameSize(item, config.edge, m.itemIconSize), std::nullopt});
        const std::optional<QUuid> next
            = i + 1 < config.items.size() ? std::optional<QUuid>(config.items.at(i + 1).id) : std::nullopt;
        children.append({Child::Kind::slot, slotSize, next});
    }
    return children;
}

void place(DockContentLayout& layout, const Child& child, const QRectF& rect, ScreenEdge edge)
{
    switch (child.kind) {
    case Child::Kind::header: {
        layout.header = rect;
        // In a column the header cell may be narrower than its text. At the right edge the text is
        // aligned to the cell's right side and grows leftwards: a cell ending at x 300 has text
        // from 110 to 300. Otherwise it starts at the cell's left side.
        const double x = edge == ScreenEdge::right ? rect.right() - headerTextWidth : rect.left();
        layout.headerText = QRectF(x, rect.top(), headerTextWidth, rect.height());
        break;
    }
    case Child::Kind::slot:
        layout.slots.append({rect, child.beforeItemID});
        break;
    case Child::Kind::item:
        layout.itemFrames.append(rect);
        break;
    }
}

} // namespace

// Separators take half the icon size along the panel, but at least 12: size 48 gives 24, size 20
// gives 12. Across the panel they keep the full size.
QSizeF DockContentLayout::itemFrameSize(const DockItem& item, ScreenEdge edge, double s)
{
    if (item.kind != DockItemKind::separator)
        return QSizeF(s, s);
    const double length = std::max(s * 0.5, 12.0);
    return edge == ScreenEdge::bottom ? QSizeF(length, s) : QSizeF(s, length);
}

// The offset moves the column alone; a row records it but is not shifted. It is used as given, so
// callers clamp it beforehand with the functions below.
DockContentLayout DockContentLayout::make(const LumarelConfig& config, const QSizeF& viewSize, double offset)
{
    DockContentLayout layout;
    layout.scrollOffset = offset;
    layout.metrics = DockContentMetrics::make(config);
    layout.paddedArea
        = QRectF(QPointF(0, 0), viewSize).marginsRemoved(DockContentMetrics::edgePadding(config.edge));
    // Metrics and padded area are already set here, while slots and frames stay empty, so hit
    // tests on an empty panel find nothing.
    if (config.items.isEmpty())
        return layout;

    const DockContentMetrics& m = layout.metrics;
    const double pad = m.innerPadding;
    const QList<Child> children = sequence(config, m);
    const QRectF area = layout.paddedArea;

    if (config.edge == ScreenEdge::bottom) {
        layout.content = Content::row;
        // Starts with the gaps, one fewer than the children: two items without a header make five
        // children and four gaps, 112 in all.
        double width = rowSpacing * double(children.size() - 1);
        double height = 0;
        for (const Child& child : children) {
            width += child.size.width();
            height = std::max(height, child.size.height());
        }
        // Centred along the bottom of the padded area; a row wider than the area reaches into the padding.
        const QRectF row(area.center().x() - (width + 2 * pad) / 2, area.bottom() - (height + 2 * pad),
            width + 2 * pad, height + 2 * pad);
        layout.background = row;
        double x = row.left() + pad;
        const double centreY = row.center().y();
        // Each child is centred on the row's middle line, so the smaller ones do not hang from the
        // top.
        for (const Child& child : children) {
            place(layout, child,
                QRectF(x, centreY - child.size.height() / 2, child.size.width(), child.size.height()),
                config.edge);
            x += child.size.width() + rowSpacing;
        }
        return layout;
    }

    layout.content = Content::column;
    double width = 0;
    double height = 0;
    for (const Child& child : children) {
        width = std::max(width, child.size.width());
        height += child.size.height();
    }
    // The column hangs from the top of its viewport, moved by the scroll offset.
    const QRectF column(
        area.center().x() - (width + 2 * pad) / 2, area.top() + offset, width + 2 * pad, height + 2 * pad);
    layout.background = column;
    // Both heights are recorded for the column alone, as input to the offset functions. The
    // content height includes the inner padding at both ends.
    layout.contentHeight = column.height();
    layout.viewportHeight = area.height();
    double y = column.top() + pad;
    const double centreX = column.center().x();
    for (const Child& child : children) {
        place(layout, child,
            QRectF(centreX - child.size.width() / 2, y, child.size.width(), child.size.height()),
            config.edge);
        y += child.size.height();
    }
    return layout;
}

std::optional<int> DockContentLayout::itemIndexAt(const QPointF& point) const
{
    // Items scrolled out of the viewport keep their frames, so points in the padding must be
    // refused or a hidden item could be hit. The top border counts as inside, the bottom border
    // does not.
    if (content == Content::column && (point.y() < paddedArea.top() || point.y() >= paddedArea.bottom()))
        return std::nullopt;
    for (qsizetype i = 0; i < itemFrames.size(); ++i)
        if (itemFrames.at(i).contains(point))
            return int(i);
    return std::nullopt;
}

std::optional<int> DockContentLayout::slotIndexAt(const QPointF& point) const
{
    // The same viewport limit as for items, so a drop cannot land in a slot that is scrolled out
    // of sight.
    if (content == Content::column && (point.y() < paddedArea.top() || point.y() >= paddedArea.bottom()))
        return std::nullopt;
    for (qsizetype i = 0; i < slots.size(); ++i)
        if (slots.at(i).rect.contains(point))
            return int(i);
    return std::nullopt;
}

// Offsets run from minus the overflow, showing the end, up to 0, showing the top. Content 500 in a
// viewport of 300 allows -200 to 0, so a wanted -250 becomes -200. Content that fits is pinned to
// 0; the early return also keeps the clamp's lower bound below its upper one.
double DockContentLayout::clampVerticalOffset(double wanted, double contentHeight, double viewportHeight)
{
    const double overflow = contentHeight - viewportHeight;
    if (overflow <= 0)
        return 0;
    return std::clamp(wanted, -overflow, 0.0);
}

// With content 500 and viewport 300, centred gives -100 and end gives -200. An explicit offset is
// taken as it stands, and the final clamp brings it into range, for instance when it was chosen
// for longer content.
double DockContentLayout::initialVerticalOffset(
    const VerticalInitialScroll& scroll, double contentHeight, double viewportHeight)
{
    const double overflow = contentHeight - viewportHeight;
    double wanted = 0;
    switch (scroll.kind) {
    case VerticalInitialScroll::Kind::offset:
        wanted = scroll.value;
        break;
    case VerticalInitialScroll::Kind::centered:
        wanted = overflow > 0 ? -overflow / 2 : 0;
        break;
    case VerticalInitialScroll::Kind::end:
        wanted = overflow > 0 ? -overflow : 0;
        break;
    }
    return clampVerticalOffset(wanted, contentHeight, viewportHeight);
}

} // namespace lumarel
