#pragma once

#include "docks/DockContentView.h"
#include "dockview/DockContentMetrics.h"
#include "model/LumarelConfig.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace lumarel {

// Where everything of one Mini-Dock's content lies inside a view of a given size (top-left origin). A
// bottom Mini-Dock is a row, a side one a column that scrolls vertically inside its viewport, an empty
// one the "No items" area. Items keep their unmagnified frames here; what hovers over them is drawn
// relative to these frames.
struct DockContentLayout
{
    enum class Content
    {
        empty,
        row,
        column,
    };

    // A drop strip between items; `beforeItemID` is the item a drop there goes in front of (absent = the
    // end).
    struct Slot
    {
        QRectF rect;
        std::optional<QUuid> beforeItemID;
    };

    Content content = Content::empty;
    DockContentMetrics metrics;
    // The view less its edge padding. For a column it is also the viewport the column scrolls in.
    QRectF paddedArea;
    // The row or column with its inner padding: the material background and outline.
    QRectF background;
    // The Shift header's frame, and the 190-wide frame of its texts (reaching past a side column).
    std::optional<QRectF> header;
    QRectF headerText;
    QList<Slot> slots;
    QList<QRectF> itemFrames; // one per item, in order
    // The column's full height and its viewport's; both 0 for a row or an empty Mini-Dock.
    double contentHeight = 0;
    double viewportHeight = 0;
    // The vertical offset the layout was made with.
    double scrollOffset = 0;

    static DockContentLayout make(
        const LumarelConfig& config, const QSizeF& viewSize, double verticalOffset = 0);

    // The item whose unmagnified frame holds the point; for a column only inside its viewport.
    std::optional<int> itemIndexAt(const QPointF& point) const;
    std::optional<int> slotIndexAt(const QPointF& point) const;

    // A side column's offset is never positive and never scrolls past its end; 0 when it fits.
    static double clampVerticalOffset(double wanted, double contentHeight, double viewportHeight);
    // Where a column starts: `offset` as given, `centered` half its overflow up, `end` all of it; clamped.
    static double initialVerticalOffset(
        const VerticalInitialScroll& scroll, double contentHeight, double viewportHeight);
    // The extent of an item's frame: S x S, a separator half as long (at least 12) along the Mini-Dock.
    static QSizeF itemFrameSize(const DockItem& item, ScreenEdge edge, double iconSize);
};

} // namespace lumarel
