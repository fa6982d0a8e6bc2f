#pragma once

#include "model/LumarelConfig.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace lumarel {

// The numbers behind the motion of a Mini-Dock's cells: the scale of each item, the gap that opens
// where a drag would insert, and the insertion marker. Pure functions; the content state feeds them.

// Cells beside the slot under a drag shrink; without a drag the hovered item grows and its two
// neighbours on each side a little. Separators never change size.
double itemScale(
    const DockItem& item, std::optional<int> dragDistance, bool hovered, std::optional<int> hoverDistance);

// How far the two cells around the insertion point move apart.
double nudgeLength(const LumarelConfig& config);

// The cell at `position` moves back (the one before the insertion point) or forward (the one at
// it), along the Mini-Dock's axis; every other cell stays.
QPointF insertionNudgeOffset(int position, std::optional<int> insertionIndex, const LumarelConfig& config);

// The whole offset of a cell: the nudge, plus a rise of 4 for a magnified item on a bottom
// Mini-Dock while no drag hovers over a slot.
QPointF cellOffset(int position, std::optional<int> insertionIndex, bool dragHoversSlot, double scale,
    const LumarelConfig& config);

// Shrunk cells are faded a little.
double cellOpacity(double scale);

// The hover index of the slot before `beforeItemID` (none = the end slot): the position of the item
// just before the slot, 0 for the first slot; nothing for an unknown item or an empty list.
std::optional<int> slotHoverIndex(const QList<DockItem>& items, const std::optional<QUuid>& beforeItemID);

// The position of the item with `id`, or nothing.
std::optional<int> indexOfItem(const QList<DockItem>& items, const std::optional<QUuid>& id);

// The insertion marker: a bar one cell extent plus 10 long and 4 thick, centred on the active slot
// and moved down by this much (up for small icons).
QSizeF insertionAccentBarSize(const LumarelConfig& config);
double insertionAccentBarDrop(const LumarelConfig& config);

// The auto-scroll zone at each end of a side column: three cells.
double autoScrollZone(const LumarelConfig& config);

} // namespace lumarel
