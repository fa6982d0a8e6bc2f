#pragma once

#include "docks/DockContentHostingView.h"
#include "dockview/DockContentLayout.h"
#include "dockview/DockContentState.h"
#include "dockview/DockItemView.h"
#include "dockview/DockVerticalScroller.h"
#include "dockview/DropTargetRouter.h"
#include "dockview/SpringClock.h"
#include "dockview/SpringValue.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace lumarel {

struct DragState;
class WindowSurface;

// The drawing of one Mini-Dock inside its panel: the row or column of items with their sizes, the
// material background and outline, the Shift header, "No items" for an empty Mini-Dock, and one
// DockItemView per item. It tracks the pointer itself (hit testing against the items' unmagnified
// frames), speaks the Mini-Dock's name when the pointer comes in, passes clicks to the item views and
// keeps a side column's vertical offset. It magnifies the item under the pointer and its neighbours,
// opens a gap where a drag would insert, starts drags of its items, takes drops between items, on
// items and on an empty Mini-Dock, and scrolls a side column by itself while the pointer rests near
// either end. Clicks and item menus send their actions to the root view's sink; drops and scrolling
// leave through its callbacks.
class DockContentWidget final : public DockContentHostingView
{
public:
    // `services`: the observed services and pointer; null members are the shared instances.
    // `drag` is the program's drag state, shared with the other panels and the editors.
    DockContentWidget(
        DockContentView rootView, QWidget* parent, DockItemView::Services services, DragState& drag);
    ~DockContentWidget() override;

    const DockContentLayout& contentLayout() const { return m_layout; }
    int itemCount() const { return int(m_itemViews.size()); }
    DockItemView& itemView(int index) { return *m_itemViews.at(size_t(index)); }
    const DockItemView& itemView(int index) const { return *m_itemViews.at(size_t(index)); }

    // The item under a point of the widget, by its unmagnified frame.
    std::optional<int> itemIndexAt(const QPointF& point) const { return m_layout.itemIndexAt(point); }
    const std::optional<QUuid>& hoveredItemID() const { return m_contentState.hoveredItemID(); }
    bool isHoveringDock() const { return m_isHoveringDock; }

    // A side column's offset: never positive, never past the end, reported on every change.
    double verticalScrollOffset() const { return m_scroller.verticalScrollOffset(); }
    void setVerticalScrollOffset(double wanted);
    const DockVerticalScroller& verticalScroller() const { return m_scroller; }

    // Hover, insertion highlight and the shared drop state, as the cells' sizes see them.
    const DockContentState& contentState() const { return m_contentState; }
    // The scale an item settles at; the drawn scale follows it with a spring.
    double itemScale(int index) const;
    // Where an item's cell is drawn now, moved by the gap around an insertion point (and the rise of a
    // magnified bottom item), and how opaque.
    QPointF cellOffset(int index) const;
    double cellOpacity(int index) const;
    // Whether the cells have reached what the state asks for.
    bool isSettled() const;
    // The one clock of the cells' springs; it runs only while a cell moves.
    SpringClock& springClock() { return m_springClock; }
    // Where a cell paints now (offset, magnification and label included), in widget coordinates.
    QRect cellPaintRect(int index) const;
    // How many cells the last paint drew (cells outside the repainted area or the viewport are skipped).
    int lastPaintedCellCount() const { return m_lastPaintedCells; }

    // The drop target under a point: a slot, an item's icon, or the empty Mini-Dock.
    DropTargetKey dropTargetAt(const QPointF& point) const;
    std::unique_ptr<DropDelegate> dropDelegateFor(const DropTargetKey& key);

    // The pointer entered (true) or left the Mini-Dock; speaks its name on entry when asked to.
    void handleDockHoverChanged(bool hovering);
    void handleItemHoverChanged(const DockItem& item, bool hovering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QPaintEngine* paintEngine() const override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildItemViews();
    void relayout();
    void scrollOffsetChanged();
    void setPointerItem(std::optional<int> index);
    void retargetCells();
    // Where a cell paints now: all of it, all but its label, and its label.
    struct CellRects
    {
        QRect whole;
        QRect icon;
        QRect label; // empty without a label
    };
    CellRects cellRects(int index) const;
    // The scale a cell's spring is drawn at, for an icon of `iconPixels` device pixels.
    static double steppedScale(const SpringValue& spring, double iconPixels);
    // The area where a cell was last drawn and where it is drawn now (only its icon part when only its
    // scale changed); remembers the new one.
    QRect takeCellDirtyRect(int index, bool scaledOnly = false);
    void updateArea(const QRect& rect);
    void flushPendingArea();
    // Repaints the area where a cell was last drawn and where it is drawn now.
    void updateCell(int index);
    void cellsMoved();
    std::optional<int> hoveredIndex() const;
    void contentStateChanged();
    void startItemDrag(int index);
    void updateAutoScroll(std::optional<QPointF> pointer);
    DockItemView* itemViewWithID(const QUuid& id);
    void paintInsertionMarker(QPainter& painter) const;
    // `overEarlierFrame`: the area holds what was painted before (the backing store clears it, our frame
    // does not).
    void paintContent(QPainter& painter, const QRegion& area, bool overEarlierFrame);
    void startSurface();
    void dropSurface();
    void longPressFired();
    void paintBackground(QPainter& painter, bool copy) const;
    QRectF backgroundPictureRect() const;
    // What the background's copy replaces wholly (logical pixels).
    QRect backgroundCover() const;
    QRectF columnClipRect() const;
    void paintHeader(QPainter& painter) const;
    void paintEmpty(QPainter& painter) const;

    DockItemView::Services m_services;
    DragState& m_drag;
    Clock& m_clock;
    std::vector<std::unique_ptr<DockItemView>> m_itemViews;
    DockContentLayout m_layout;

    DockContentState m_contentState;
    DockVerticalScroller m_scroller;
    DropTargetRouter m_router;
    // Each cell's scale and offset, following the content state with springs.
    struct CellMotion
    {
        std::unique_ptr<SpringValue> scale;
        std::unique_ptr<SpringValue> dx;
        std::unique_ptr<SpringValue> dy;
    };
    // Declared before the springs, which leave it when they go.
    SpringClock m_springClock;
    std::vector<CellMotion> m_cells;
    // Where a cell's icon paints, and what that was worked out from.
    struct IconRect
    {
        // The frame, the offset, the icon's size and its magnification.
        using Inputs = std::array<double, 8>;
        Inputs inputs {-1, -1, -1, -1, -1, -1, -1, -1};
        QRect rect;
    };
    // What each cell was last drawn with, and where.
    struct CellDrawn
    {
        double scale = 1;
        QPointF offset;
        CellRects rects;
        IconRect icon;
    };
    mutable std::vector<CellDrawn> m_drawn;
    // What the insertion marker and the topmost cell were drawn for.
    bool m_drawnInsertionShown = false;
    std::optional<int> m_drawnInsertionIndex;
    std::optional<int> m_drawnHovered;
    int m_lastPaintedCells = 0;
    QRect m_pendingArea; // asked to repaint since the last paint
    struct BackgroundPicture
    {
        QRectF shape;
        qreal pixelRatio = 0;
        QColor accent;
        bool isPalette = false;
        QPixmap pixmap;
    };
    mutable BackgroundPicture m_backgroundPicture;
    // Where the frames go on X, and the frame they are painted into; none elsewhere.
    std::unique_ptr<WindowSurface> m_surface;
    int m_compositorListener = 0;
    bool m_isHoveringDock = false;
    std::optional<int> m_pointerItem; // the item view told that the pointer is over it
    bool m_measuredColumn = false;

    std::optional<int> m_pressedItem;
    QPointF m_pressPosition;
    QPoint m_pressGlobalPosition;
    Clock::TaskRef m_longPress;
};

} // namespace lumarel
