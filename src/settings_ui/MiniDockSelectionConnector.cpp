#include "settings_ui/MiniDockSelectionConnector.h"

#include <QPainter>

#include <algorithm>

namespace lumarel {

namespace {

struct ItemEdge
{
    double y;
    bool visible;
};

// The rows report their true frames here, so a row's edge is its own top or bottom.
ItemEdge itemEdge(const std::optional<QUuid>& id, const QHash<QUuid, QRectF>& frames, const QRectF& list,
    bool top, double fallback)
{
    if (!id || frames.isEmpty())
        return {fallback, false};
    const auto found = frames.constFind(*id);
    if (found == frames.cend())
        return {fallback, false};
    const QRectF& frame = *found;
    const bool visible = frame.top() >= list.top() - 1 && frame.bottom() <= list.bottom() + 1;
    const double y = std::clamp(top ? frame.top() : frame.bottom(), list.top(), list.bottom());
    return {y, visible};
}

} // namespace

std::optional<ConnectorGeometry> connectorGeometry(const MiniDockSelectionConnectorInput& input)
{
    const QRectF& list = input.miniDockListFrame;
    const QRectF& items = input.dockItemListFrame;
    if (!input.selectedDockID || list.width() <= 0 || list.height() <= 0 || items.width() <= 0
        || items.height() <= 0)
        return std::nullopt;

    double x = list.right();
    double y = list.bottom();
    const auto selected = input.miniDockRowFrames.constFind(*input.selectedDockID);
    if (selected != input.miniDockRowFrames.cend() && selected->intersects(list)) {
        x = std::min(selected->right(), list.right());
        y = std::clamp(selected->center().y(), list.top(), list.bottom());
    } else {
        // Scrolled off: at the top edge when the selection lies above every visible row, else the bottom.
        std::optional<qsizetype> firstVisible;
        for (auto it = input.miniDockRowFrames.cbegin(); it != input.miniDockRowFrames.cend(); ++it) {
            if (!it->intersects(list))
                continue;
            const qsizetype position = input.displayedDockIDs.indexOf(it.key());
            if (position >= 0 && (!firstVisible || position < *firstVisible))
                firstVisible = position;
        }
        const qsizetype selectedPosition = input.displayedDockIDs.indexOf(*input.selectedDockID);
        if (selectedPosition >= 0 && firstVisible && selectedPosition < *firstVisible)
            y = list.top();
    }

    ConnectorGeometry geometry;
    geometry.startPoint = QPointF(x + 5, y);
    geometry.bendX = (list.right() + items.left()) / 2;
    geometry.itemEdgeX = items.left() + 4;
    const ItemEdge first = itemEdge(input.firstDockItemID, input.dockItemRowFrames, items, true, items.top());
    const ItemEdge last
        = itemEdge(input.lastDockItemID, input.dockItemRowFrames, items, false, items.bottom());
    geometry.firstItemY = first.y;
    geometry.firstItemVisible = first.visible;
    geometry.lastItemY = last.y;
    geometry.lastItemVisible = last.visible;
    geometry.itemListMidY = items.center().y();
    geometry.hasItems = input.firstDockItemID.has_value() || input.lastDockItemID.has_value();
    return geometry;
}

QPainterPath connectorPath(const ConnectorGeometry& g)
{
    QPainterPath path;
    path.moveTo(g.startPoint);
    path.lineTo(g.bendX, g.startPoint.y());
    path.lineTo(g.bendX, g.itemListMidY);
    path.lineTo(g.itemEdgeX, g.itemListMidY);
    if (!g.hasItems)
        return path;
    path.moveTo(g.itemEdgeX, g.firstItemY);
    path.lineTo(g.itemEdgeX, g.lastItemY);
    if (g.firstItemVisible) {
        path.moveTo(g.itemEdgeX, g.firstItemY);
        path.lineTo(g.itemEdgeX + 14, g.firstItemY);
    }
    if (g.lastItemVisible) {
        path.moveTo(g.itemEdgeX, g.lastItemY);
        path.lineTo(g.itemEdgeX + 14, g.lastItemY);
    }
    return path;
}

MiniDockSelectionConnector::MiniDockSelectionConnector(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void MiniDockSelectionConnector::setInput(const MiniDockSelectionConnectorInput& input)
{
    const auto bounds = [](const MiniDockSelectionConnectorInput& of) {
        const std::optional<ConnectorGeometry> geometry = connectorGeometry(of);
        return geometry ? connectorPath(*geometry).boundingRect().toAlignedRect().adjusted(-3, -3, 3, 3)
                        : QRect();
    };
    const QRect before = bounds(m_input);
    m_input = input;
    const QRect after = bounds(m_input);
    // Only the strip the line leaves and enters: the columns under it need not repaint whole.
    if (before != after || !after.isEmpty())
        update(before.united(after));
}

void MiniDockSelectionConnector::paintEvent(QPaintEvent*)
{
    const std::optional<ConnectorGeometry> geometry = connectorGeometry(m_input);
    if (!geometry)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = palette().color(QPalette::PlaceholderText);
    color.setAlphaF(0.35f);
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(connectorPath(*geometry));
}

} // namespace lumarel
