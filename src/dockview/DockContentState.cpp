/*
 * Combines the pointer's hover, the slot highlight and the shared external drop state into each
 * cell's scale, offset and opacity. The setters store a value and emit `changed` only when it
 * differs, and the getters compute afresh on each call, so a listener reads the new state by
 * asking again. Scale comes first: offset and opacity are both derived from it.
 */
#include "dockview/DockContentState.h"

#include "docks/DockExternalDropState.h"
#include "dockview/Magnification.h"

#include <cstdlib>

namespace lumarel {

DockContentState::DockContentState(
    LumarelConfig config, std::shared_ptr<DockExternalDropState> externalDropState, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_externalDropState(std::move(externalDropState))
{
    // The drop state is optional; its changes are passed on as this object's own, so listeners
    // need just one signal.
    if (m_externalDropState)
        connect(m_externalDropState.get(), &DockExternalDropState::changed, this, &DockContentState::changed);
}

DockContentState::~DockContentState() = default;

void DockContentState::handleItemHoverChanged(const QUuid& itemID, bool hovering)
{
    // Leaves are ignored here as well as enters, so the hovered item stays as it was until the
    // drag index is cleared.
    if (m_dragHoverIndex)
        return;
    if (hovering) {
        if (m_hoveredItemID == itemID)
            return;
        m_hoveredItemID = itemID;
    } else {
        // A late "left" of the previous item must not undo the item entered since.
        if (m_hoveredItemID != itemID)
            return;
        m_hoveredItemID.reset();
    }
    Q_EMIT changed();
}

void DockContentState::setDropHighlight(
    const std::optional<QUuid>& dropTargetItemID, bool showInsertionIndicator, double easeOutSeconds)
{
    // The duration is not compared: the same highlight with another duration emits nothing.
    if (m_dropTargetItemID == dropTargetItemID && m_showInsertionIndicator == showInsertionIndicator)
        return;
    m_dropTargetItemID = dropTargetItemID;
    m_showInsertionIndicator = showInsertionIndicator;
    Q_EMIT dropHighlightChanged(easeOutSeconds);
    Q_EMIT changed();
}

void DockContentState::setDragHoverIndex(const std::optional<int>& index)
{
    if (m_dragHoverIndex == index)
        return;
    m_dragHoverIndex = index;
    Q_EMIT changed();
}

bool DockContentState::insertionShown() const
{
    return (m_externalDropState && m_externalDropState->isActive()) || m_showInsertionIndicator;
}

std::optional<QUuid> DockContentState::insertionTarget() const
{
    // While active, the shared state decides even when it names no item, which means the end; the
    // slot's target is not consulted then.
    if (m_externalDropState && m_externalDropState->isActive())
        return m_externalDropState->beforeItemID();
    return m_dropTargetItemID;
}

std::optional<int> DockContentState::currentInsertionIndex() const
{
    if (!insertionShown())
        return std::nullopt;
    const std::optional<QUuid> target = insertionTarget();
    // No target is the end: with three items the index is 3, one past the last.
    if (!target)
        return int(m_config.items.size());
    return indexOfItem(m_config.items, target);
}

std::optional<int> DockContentState::hoverDistance(int position) const
{
    const std::optional<int> hovered = indexOfItem(m_config.items, m_hoveredItemID);
    if (!hovered)
        return std::nullopt;
    return std::abs(position - *hovered);
}

std::optional<int> DockContentState::dragDistance(int position) const
{
    if (!m_dragHoverIndex)
        return std::nullopt;
    return std::abs(*m_dragHoverIndex - position);
}

bool DockContentState::isHovered(const DockItem& item) const
{
    // The drag only masks the hover; the stored item stays and counts again once the drag is over.
    const bool externalDrag = m_externalDropState && m_externalDropState->isDragInProgress();
    return m_hoveredItemID == item.id && !externalDrag;
}

double DockContentState::itemScale(int position) const
{
    if (position < 0 || position >= m_config.items.size())
        return 1.0;
    const DockItem& item = m_config.items.at(position);
    return lumarel::itemScale(item, dragDistance(position), isHovered(item), hoverDistance(position));
}

QPointF DockContentState::cellOffset(int position) const
{
    return lumarel::cellOffset(
        position, currentInsertionIndex(), m_dragHoverIndex.has_value(), itemScale(position), m_config);
}

double DockContentState::cellOpacity(int position) const
{
    return lumarel::cellOpacity(itemScale(position));
}

bool DockContentState::isActiveSlot(const std::optional<QUuid>& beforeItemID) const
{
    // Without the first check the end slot would light up at rest, as an absent target equals its
    // absent item.
    return insertionShown() && insertionTarget() == beforeItemID;
}

std::optional<int> DockContentState::slotHoverIndex(const std::optional<QUuid>& beforeItemID) const
{
    return lumarel::slotHoverIndex(m_config.items, beforeItemID);
}

} // namespace lumarel
