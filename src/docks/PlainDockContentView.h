#pragma once

#include "docks/DockContentHostingView.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace lumarel {

// A simple drawing of a Mini-Dock: one placeholder per item in the row's sizes with its title, and
// clicks sent to the root view's sink to open. Stands in until the full dock views are installed.
class PlainDockContentView final : public DockContentHostingView
{
public:
    struct ItemCell
    {
        int index = 0; // in the configuration's items
        QRectF rect; // widget coordinates (top-left origin)
        bool operator==(const ItemCell&) const = default;
    };

    PlainDockContentView(DockContentView rootView, QWidget* parent);

    // The item area inside a widget of `widgetSize`: the full height at the left end of a side panel (the
    // right end for a right Mini-Dock), the bottom strip of a bottom panel.
    static QRectF itemArea(const LumarelConfig& config, const QSizeF& widgetSize);
    // The cells inside the area in order along the row; a side list is moved by the vertical offset.
    static QList<ItemCell> layoutItems(
        const LumarelConfig& config, const QRectF& itemArea, double verticalOffset = 0);
    // The most negative vertical offset of a side list (0 when it fits), and an initial scroll resolved
    // and clamped to [minimum, 0].
    static double minimumVerticalOffset(const LumarelConfig& config, const QRectF& itemArea);
    static double resolveInitialScroll(const VerticalInitialScroll& scroll, double minimumOffset);

    std::optional<int> itemIndexAt(const QPointF& point) const;
    double verticalOffset() const { return m_verticalOffset; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void relayout();
    void setVerticalOffset(double offset);

    QList<ItemCell> m_cells;
    QRectF m_itemArea;
    double m_verticalOffset = 0;
    bool m_appliedInitialScroll = false;
};

} // namespace lumarel
