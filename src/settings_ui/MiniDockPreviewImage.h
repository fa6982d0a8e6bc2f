#pragma once

#include "model/LumarelConfig.h"
#include "store/StoreResult.h"

#include <QImage>
#include <QSizeF>

#include <optional>

namespace lumarel {

// A still picture of a Mini-Dock as it would stand at an edge, with up to twelve items and a label
// bubble for each; shared Mini-Docks travel with three of them.
struct MiniDockPreviewMetrics
{
    static constexpr int previewItemsLimit = 12;
    static constexpr double iconSize = 42;
    static constexpr double dockCornerRadius = 18;
    static constexpr double iconSpacing = 10;
    static constexpr double dockPadding = 12;
    static constexpr double verticalBubbleWidth = 170;
    static constexpr double verticalBubbleHeight = 42;
    static constexpr double bottomBubbleWidth = 140;
    static constexpr double bottomBubbleHeight = 42;
    static constexpr double bottomItemSpacing = 12;
    static constexpr double renderScale = 2;
};

QSizeF measureMiniDockPreviewSize(const LumarelConfig& dock);
// The width of one side bubble for an item.
double sideBubbleWidth(const DockItem& item);
// The canvas the picture is drawn on, in points: 360 × 720 at a side, 1200 × 140 at the bottom, wider
// only where the drawn panel is, so nothing drawn is cut.
QSizeF miniDockPreviewCanvasSize(const LumarelConfig& dock);
// Rendered at twice the canvas size; `edge` overrides the Mini-Dock's own edge on a copy.
QImage renderMiniDockPreviewImage(const LumarelConfig& dock, const std::optional<ScreenEdge>& edge);
// Writes the picture as PNG; "Lumarel.Share" 3002 when it cannot.
StoreResult<void> writeMiniDockPreviewImage(
    const LumarelConfig& dock, const std::optional<ScreenEdge>& edge, const QString& path);

} // namespace lumarel
