/*
 * Lays out and paints one row of dock items, and turns clicks into open actions and wheel turns
 * into scrolling. The static functions compute the item area, the scroll limit and the cells from
 * the configuration. relayout stores their results, and painting and hit testing both read that
 * stored geometry, so a click lands on what was drawn. The vertical offset is 0 or negative and is
 * already part of each cell's position, so the cells must be rebuilt whenever it changes.
 */
#include "docks/PlainDockContentView.h"

#include "docks/EffectiveConfiguration.h"
#include "platform/ShownText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

namespace lumarel {

namespace {

bool isSide(const LumarelConfig& config)
{
    return config.edge != ScreenEdge::bottom;
}

// A separator takes half an icon but never less than 12: an icon size of 48 gives 24, one of 20
// gives 12. Only the side list uses this; the bottom row gives separators a full cell.
double itemLength(const DockItem& item, double s)
{
    return item.kind == DockItemKind::separator ? std::max(s * 0.5, 12.0) : s;
}

} // namespace

DockContentHostingView* DockContentHostingView::make(
    const Factory& factory, const DockContentView& rootView, QWidget* parent)
{
    // A factory may decline by returning null, and then the plain view below is used as well.
    if (factory)
        if (DockContentHostingView* view = factory(rootView, parent))
            return view;
    return new PlainDockContentView(rootView, parent);
}

PlainDockContentView::PlainDockContentView(DockContentView rootView, QWidget* parent)
    : DockContentHostingView(std::move(rootView), parent)
{
    // Only the item area gets painted, so the rest of the widget has to stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);
}

QRectF PlainDockContentView::itemArea(const LumarelConfig& config, const QSizeF& widgetSize)
{
    const DockLayoutMetrics m = DockLayoutMetrics::make(config, layoutIconSize(config));
    if (isSide(config)) {
        // Capped at the widget's size so that a narrow widget can't push x below 0. With pad 8,
        // cell 64 and a right edge, a widget 300 wide gets width 80 and x 220.
        const double width = std::min(2 * m.pad + m.cell, widgetSize.width());
        const double x = config.edge == ScreenEdge::right ? widgetSize.width() - width : 0;
        return QRectF(x, 0, width, widgetSize.height());
    }
    const double height = std::min(2 * m.pad + m.cell, widgetSize.height());
    return QRectF(0, widgetSize.height() - height, widgetSize.width(), height);
}

QList<PlainDockContentView::ItemCell> PlainDockContentView::layoutItems(
    const LumarelConfig& config, const QRectF& area, double verticalOffset)
{
    const double s = layoutIconSize(config);
    const DockLayoutMetrics m = DockLayoutMetrics::make(config, s);
    QList<ItemCell> cells;
    if (isSide(config)) {
        // An offset of 0 or less moves the whole list up, so its first cells may start above the
        // area.
        double y = area.y() + m.pad + m.header + verticalOffset;
        for (int i = 0; i < config.items.size(); ++i) {
            // The gap comes before each item, the first included. With icon size 48, slot 4 and y
            // starting at 8, an icon spans 12 to 60 and a separator after it 64 to 88.
            y += m.slot;
            const double length = itemLength(config.items.at(i), s);
            cells.append({i, QRectF(area.x() + m.pad, y, m.cell, length)});
            y += length;
        }
        return cells;
    }
    double x = area.x() + m.pad + m.header;
    for (int i = 0; i < config.items.size(); ++i) {
        x += m.slot;
        cells.append({i, QRectF(x, area.y() + m.pad, m.cell, m.cell)});
        x += m.cell;
    }
    return cells;
}

double PlainDockContentView::minimumVerticalOffset(const LumarelConfig& config, const QRectF& area)
{
    if (!isSide(config))
        return 0;
    const double content = sideDockContentHeight(config, layoutIconSize(config));
    // Content 900 high in an area of 600 gives -300, the offset at which the last part of the list
    // is in view.
    return content > area.height() ? -(content - area.height()) : 0;
}

double PlainDockContentView::resolveInitialScroll(const VerticalInitialScroll& scroll, double minimumOffset)
{
    double offset = 0;
    switch (scroll.kind) {
    case VerticalInitialScroll::Kind::offset:
        offset = scroll.value;
        break;
    case VerticalInitialScroll::Kind::centered:
        // The limit is negative, so half of it is the middle: -300 gives -150.
        offset = minimumOffset / 2;
        break;
    case VerticalInitialScroll::Kind::end:
        offset = minimumOffset;
        break;
    }
    // Needs a limit of at most 0, which minimumVerticalOffset guarantees. A list that fits has the
    // limit 0, so any requested scroll ends up at 0.
    return std::clamp(offset, minimumOffset, 0.0);
}

std::optional<int> PlainDockContentView::itemIndexAt(const QPointF& point) const
{
    // Cells scrolled out of the area keep their rectangles, so the area is tested first. A point
    // in a gap between cells finds nothing either.
    if (!m_itemArea.contains(point))
        return std::nullopt;
    for (const ItemCell& cell : m_cells)
        if (cell.rect.contains(point))
            return cell.index;
    return std::nullopt;
}

void PlainDockContentView::relayout()
{
    const LumarelConfig& config = rootView().config;
    m_itemArea = itemArea(config, QSizeF(size()));
    const double minimum = minimumVerticalOffset(config, m_itemArea);
    // The requested scroll needs the real size to find its limit, so it waits for the first
    // layout. The flag is set before the offset callback runs, so a layout started from there
    // can't apply the scroll again.
    if (!m_appliedInitialScroll) {
        m_appliedInitialScroll = true;
        setVerticalOffset(resolveInitialScroll(rootView().initialVerticalScroll, minimum));
    } else {
        // A later resize keeps the user's position and only pulls it back into the new limits. It
        // is written directly, so the callback stays silent here.
        m_verticalOffset = std::clamp(m_verticalOffset, minimum, 0.0);
    }
    // Comes last because the cells have the area and the offset built in.
    m_cells = layoutItems(config, m_itemArea, m_verticalOffset);
    update();
}

void PlainDockContentView::setVerticalOffset(double offset)
{
    m_verticalOffset = offset;
    if (isSide(rootView().config) && rootView().onVerticalScrollOffsetChanged)
        rootView().onVerticalScrollOffsetChanged(offset);
}

void PlainDockContentView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void PlainDockContentView::wheelEvent(QWheelEvent* event)
{
    if (!isSide(rootView().config))
        return;
    const double minimum = minimumVerticalOffset(rootView().config, m_itemArea);
    // Qt gives wheel angles in eighths of a degree, so a usual notch of 120 scrolls by 30. A
    // positive delta moves the offset toward 0, the top of the list.
    const double next = std::clamp(m_verticalOffset + event->angleDelta().y() / 4.0, minimum, 0.0);
    // At either end the clamp leaves the offset unchanged, which spares the callback and the
    // repaint.
    if (next != m_verticalOffset) {
        setVerticalOffset(next);
        m_cells = layoutItems(rootView().config, m_itemArea, m_verticalOffset);
        update();
    }
    event->accept();
}

void PlainDockContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<int> index = itemIndexAt(event->position());
    if (!index)
        return;
    const DockItem& item = rootView().config.items.at(*index);
    if (item.kind != DockItemKind::separator && rootView().actions)
        rootView().actions->perform({ItemAction::Kind::open, item, rootView().currentDockID});
}

void PlainDockContentView::paintEvent(QPaintEvent*)
{
    const LumarelConfig& config = rootView().config;
    const double s = layoutIconSize(config);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps items that are scrolled partly out, or larger than the strip, from being drawn outside
    // it.
    painter.setClipRect(m_itemArea);

    // Square: without a compositor there is nothing to show through rounded corners.
    painter.fillRect(m_itemArea, QColor(32, 32, 36, 235));

    QFont font = painter.font();
    // An icon size of 48 gives 9.6, cut to 9 pixels; sizes from 70 up stay at 14.
    font.setPixelSize(int(std::clamp(s * 0.2, 9.0, 14.0)));
    painter.setFont(font);
    for (const ItemCell& cell : m_cells) {
        const DockItem& item = config.items.at(cell.index);
        if (item.kind == DockItemKind::separator) {
            painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
            // The line runs across the row: horizontal in a side list, vertical in a bottom row, 6
            // short of the cell at both ends.
            if (isSide(config))
                painter.drawLine(QPointF(cell.rect.left() + 6, cell.rect.center().y()),
                    QPointF(cell.rect.right() - 6, cell.rect.center().y()));
            else
                painter.drawLine(QPointF(cell.rect.center().x(), cell.rect.top() + 6),
                    QPointF(cell.rect.center().x(), cell.rect.bottom() - 6));
            continue;
        }
        // Centred across the cell but kept at its top, which leaves the lower part of a bottom
        // cell for the label.
        const QRectF icon(cell.rect.center().x() - s / 2, cell.rect.top(), s, s);
        QPainterPath placeholder;
        placeholder.addRoundedRect(icon, s * 0.22, s * 0.22);
        painter.fillPath(placeholder, QColor(90, 110, 150));
        painter.setPen(Qt::white);
        // An empty or blank title gives an empty initial, and only the placeholder shows.
        const QString initial = item.title.trimmed().left(1).toUpper();
        QFont big = font;
        big.setPixelSize(int(std::max(s * 0.45, 8.0)));
        painter.setFont(big);
        painter.drawText(icon, Qt::AlignCenter, initial);
        // The label below is measured and drawn with the small font, so it has to be back in place
        // first.
        painter.setFont(font);
        if (!isSide(config) && config.showLabels) {
            const QRectF label(
                cell.rect.left(), icon.bottom() + 4, cell.rect.width(), cell.rect.bottom() - icon.bottom());
            painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                painter.fontMetrics().elidedText(shownText(item.title), Qt::ElideRight, int(label.width())));
        }
    }
}

} // namespace lumarel
