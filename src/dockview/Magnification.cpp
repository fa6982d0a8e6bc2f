#include "dockview/Magnification.h"

#include "dockview/DockContentMetrics.h"

#include <algorithm>
#include <cstdlib>

namespace lumarel {

double itemScale(
    const DockItem& item, std::optional<int> dragDistance, bool hovered, std::optional<int> hoverDistance)
{
    if (item.kind == DockItemKind::separator)
        return 1.0;
    if (dragDistance) {
        if (*dragDistance <= 1)
            return 0.94;
        if (*dragDistance == 2)
            return 0.98;
        return 1.0;
    }
    if (hovered)
        return 1.75;
    if (hoverDistance == 1)
        return 1.1;
    if (hoverDistance == 2)
        return 1.03;
    return 1.0;
}

double nudgeLength(const LumarelConfig& config)
{
    if (DockContentMetrics::make(config).accessibilityLayout)
        return 60.0;
    return std::max(config.iconSize * 0.75, 18.0);
}

QPointF insertionNudgeOffset(int position, std::optional<int> insertionIndex, const LumarelConfig& config)
{
    if (!insertionIndex)
        return {};
    double value = 0;
    if (position == *insertionIndex - 1)
        value = -nudgeLength(config);
    else if (position == *insertionIndex)
        value = nudgeLength(config);
    if (config.edge == ScreenEdge::bottom)
        return {value, 0};
    return {0, value};
}

QPointF cellOffset(int position, std::optional<int> insertionIndex, bool dragHoversSlot, double scale,
    const LumarelConfig& config)
{
    QPointF offset = insertionNudgeOffset(position, insertionIndex, config);
    if (config.edge == ScreenEdge::bottom && !dragHoversSlot && scale > 1.5)
        offset.ry() -= 4;
    return offset;
}

double cellOpacity(double scale)
{
    return scale < 1.0 ? 0.88 : 1.0;
}

std::optional<int> indexOfItem(const QList<DockItem>& items, const std::optional<QUuid>& id)
{
    if (!id)
        return std::nullopt;
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).id == *id)
            return i;
    return std::nullopt;
}

std::optional<int> slotHoverIndex(const QList<DockItem>& items, const std::optional<QUuid>& beforeItemID)
{
    if (!beforeItemID) {
        if (items.isEmpty())
            return std::nullopt;
        return int(items.size()) - 1;
    }
    const std::optional<int> position = indexOfItem(items, beforeItemID);
    if (!position)
        return std::nullopt;
    return std::max(*position - 1, 0);
}

QSizeF insertionAccentBarSize(const LumarelConfig& config)
{
    return {DockContentMetrics::make(config).itemCellExtent + 10, 4};
}

double insertionAccentBarDrop(const LumarelConfig& config)
{
    if (DockContentMetrics::make(config).accessibilityLayout)
        return 4.8;
    return (config.iconSize - 40) * 0.12;
}

double autoScrollZone(const LumarelConfig& config)
{
    return 3 * DockContentMetrics::make(config).itemCellExtent;
}

} // namespace lumarel
