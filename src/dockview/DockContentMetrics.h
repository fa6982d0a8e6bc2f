#pragma once

#include "model/LumarelConfig.h"

#include <QMarginsF>

namespace lumarel {

// The sizes a Mini-Dock's content is drawn with. Accessibility layout is `accessibilityIconSizeOverride`
// when set, else `accessibilityMode`.
struct DockContentMetrics
{
    bool accessibilityLayout = false;
    // Across the Mini-Dock's axis: the length of an item cell and the long side of every insertion slot.
    double itemCellExtent = 0;
    double innerPadding = 0;
    double slotThickness = 0;
    // The icon square handed to the item views.
    double itemIconSize = 0;

    static DockContentMetrics make(const LumarelConfig& config);

    // The transparent room around the content: beside a side Mini-Dock on the side away from the screen
    // edge, above and beside a bottom one.
    static QMarginsF edgePadding(ScreenEdge edge);

    // The item views' large labels: `accessibilityLabelsOverride` when set, else `accessibilityMode`.
    static bool labelsAccessibilityMode(const LumarelConfig& config);
    // `speakLabelsOnHoverOverride` when set, else `speakLabelsOnHover`.
    static bool speaksLabelsOnHover(const LumarelConfig& config);
};

} // namespace lumarel
