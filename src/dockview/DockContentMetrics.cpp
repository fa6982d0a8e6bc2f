/*
 * Derives the drawing sizes of a Mini-Dock from its config: fixed sizes in accessibility layout,
 * otherwise sizes scaled from the icon size with lower limits. The label and speech settings each
 * resolve separately, an override winning over the general setting.
 */
#include "dockview/DockContentMetrics.h"

#include <algorithm>

namespace lumarel {

DockContentMetrics DockContentMetrics::make(const LumarelConfig& config)
{
    DockContentMetrics m;
    m.accessibilityLayout = config.accessibilityIconSizeOverride.value_or(config.accessibilityMode);
    const double s = config.iconSize;
    if (config.edge == ScreenEdge::bottom)
        m.itemCellExtent = m.accessibilityLayout ? 108 : std::max(s + 28, 86.0);
    else
        m.itemCellExtent = m.accessibilityLayout ? 96 : s + 16;
    m.innerPadding = m.accessibilityLayout ? 8 : std::max(s * 0.1, 8.0);
    // Below an icon size of 80 the thickness stays at 27; from there it grows without a jump,
    // since 80 * 0.45 * 0.75 is also 27, and 100 gives 33.75.
    m.slotThickness = m.accessibilityLayout || s * 0.45 < 36 ? 27 : std::max(s * 0.45 * 0.75, 22.0);
    m.itemIconSize = m.accessibilityLayout ? 80 : s;
    return m;
}

QMarginsF DockContentMetrics::edgePadding(ScreenEdge edge)
{
    switch (edge) {
    case ScreenEdge::left:
        return QMarginsF(0, 0, 412, 0);
    case ScreenEdge::right:
        return QMarginsF(412, 0, 0, 0);
    case ScreenEdge::bottom:
        break;
    }
    return QMarginsF(80, 150, 80, 0);
}

bool DockContentMetrics::labelsAccessibilityMode(const LumarelConfig& config)
{
    return config.accessibilityLabelsOverride.value_or(config.accessibilityMode);
}

bool DockContentMetrics::speaksLabelsOnHover(const LumarelConfig& config)
{
    return config.speakLabelsOnHoverOverride.value_or(config.speakLabelsOnHover);
}

} // namespace lumarel
