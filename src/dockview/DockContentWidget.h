#pragma once

#include "docks/DockContentHostingView.h"
#include "dockview/DockContentLayout.h"
#include "dockview/DockItemView.h"

#include <QPoint>
#include <QPointF>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace lumarel {

// The drawing of one Mini-Dock inside its panel: the row or column of items with their sizes, the
// material background and outline, the Shift header, "No items" for an empty Mini-Dock, and one
// DockItemView per item. It tracks the pointer itself (hit testing against the items' unmagnified
// frames), speaks the Mini-Dock's name when the pointer comes in, passes clicks to the item views and
// keeps a side column's vertical offset. All changes leave through the root view's callbacks.
class DockContentWidget final : public DockContentHostingView
{
public:
    // `services`: the observed services and pointer; null members are the shared instances.
    DockContentWidget(DockContentView rootView, QWidget* parent, DockItemView::Services services = {});
    ~DockContentWidget() override;

    const DockContentLayout& contentLayout() const { return m_layout; }
    int itemCount() const { return int(m_itemViews.size()); }
    DockItemView& itemView(int index) { return *m_itemViews.at(size_t(index)); }
    const DockItemView& itemView(int index) const { return *m_itemViews.at(size_t(index)); }

    // The item under a point of the widget, by its unmagnified frame.
    std::optional<int> itemIndexAt(const QPointF& point) const { return m_layout.itemIndexAt(point); }
    const std::optional<QUuid>& hoveredItemID() const { return m_hoveredItemID; }
    bool isHoveringDock() const { return m_isHoveringDock; }

    // A side column's offset: never positive, never past the end, reported on every change.
    double verticalScrollOffset() const { return m_verticalScrollOffset; }
    void setVerticalScrollOffset(double wanted);

    // The scale each item is drawn with; 1.0 until hover magnification is added.
    double itemScale(int index) const;

    // The pointer entered (true) or left the Mini-Dock; speaks its name on entry when asked to.
    void handleDockHoverChanged(bool hovering);
    void handleItemHoverChanged(const DockItem& item, bool hovering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildItemViews();
    void relayout();
    void applyInitialVerticalScroll();
    void setPointerItem(std::optional<int> index);
    void longPressFired();
    void paintBackground(QPainter& painter) const;
    void paintHeader(QPainter& painter) const;
    void paintEmpty(QPainter& painter) const;

    DockItemView::Services m_services;
    std::vector<std::unique_ptr<DockItemView>> m_itemViews;
    DockContentLayout m_layout;

    std::optional<QUuid> m_hoveredItemID;
    bool m_isHoveringDock = false;
    std::optional<int> m_pointerItem; // the item view told that the pointer is over it

    double m_verticalScrollOffset = 0;
    bool m_didApplyInitialVerticalScroll = false;

    std::optional<int> m_pressedItem;
    QPointF m_pressPosition;
    QPoint m_pressGlobalPosition;
    QTimer m_longPress;
};

} // namespace lumarel
