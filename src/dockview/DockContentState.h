#pragma once

#include "model/LumarelConfig.h"

#include <QObject>
#include <QPointF>
#include <QUuid>

#include <memory>
#include <optional>

namespace lumarel {

class DockExternalDropState;

// The hover and insertion state of one Mini-Dock's content: which item the pointer is over, which slot
// a drag hovers over, and what the panel's shared drop state says about a file drag from outside.
// Everything a cell's scale, offset and opacity and the insertion marker depend on is read from here.
// Lives as long as the content view; main thread only.
class DockContentState : public QObject
{
    Q_OBJECT
public:
    // Ease-out durations of highlight changes: the slot entered, everything else.
    static constexpr double slotEnteredAnimation = 0.1;
    static constexpr double highlightAnimation = 0.12;

    DockContentState(LumarelConfig config, std::shared_ptr<DockExternalDropState> externalDropState,
        QObject* parent = nullptr);
    ~DockContentState() override;

    const LumarelConfig& config() const { return m_config; }
    DockExternalDropState* externalDropState() const { return m_externalDropState.get(); }

    const std::optional<QUuid>& hoveredItemID() const { return m_hoveredItemID; }
    const std::optional<QUuid>& dropTargetItemID() const { return m_dropTargetItemID; }
    bool showInsertionIndicator() const { return m_showInsertionIndicator; }
    const std::optional<int>& dragHoverIndex() const { return m_dragHoverIndex; }

    // An item view reports that the pointer (or a compatible drag) entered or left it. Ignored while a
    // drag hovers over a slot; leaving clears the hover only when it is still this item's.
    void handleItemHoverChanged(const QUuid& itemID, bool hovering);

    // Written by the drop targets. `easeOutSeconds` is how long the change animates.
    void setDropHighlight(
        const std::optional<QUuid>& dropTargetItemID, bool showInsertionIndicator, double easeOutSeconds);
    void setDragHoverIndex(const std::optional<int>& index);

    // A slot or the shared drop state shows an insertion.
    bool insertionShown() const;
    // Where it inserts: the shared state's item while it is active, else the slot's (none = the end).
    std::optional<QUuid> insertionTarget() const;
    // The position before which a drag would insert; nothing when none is shown or the item is gone.
    std::optional<int> currentInsertionIndex() const;
    std::optional<int> hoverDistance(int position) const;
    std::optional<int> dragDistance(int position) const;
    // The pointer is over the item and no file drag from outside is over the panel.
    bool isHovered(const DockItem& item) const;

    double itemScale(int position) const;
    QPointF cellOffset(int position) const;
    double cellOpacity(int position) const;
    // The slot before `beforeItemID` (none = the end slot) shows the insertion marker.
    bool isActiveSlot(const std::optional<QUuid>& beforeItemID) const;
    std::optional<int> slotHoverIndex(const std::optional<QUuid>& beforeItemID) const;

Q_SIGNALS:
    // Anything above changed, the shared drop state included.
    void changed();
    // The slot highlight changed; the marker fades over `easeOutSeconds`.
    void dropHighlightChanged(double easeOutSeconds);

private:
    LumarelConfig m_config;
    std::shared_ptr<DockExternalDropState> m_externalDropState;
    std::optional<QUuid> m_hoveredItemID;
    std::optional<QUuid> m_dropTargetItemID;
    bool m_showInsertionIndicator = false;
    std::optional<int> m_dragHoverIndex;
};

} // namespace lumarel
