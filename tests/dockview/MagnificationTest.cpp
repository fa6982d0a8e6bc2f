/*
 * Checks how dock items scale, shift and fade around the pointer and around an insertion point.
 * The first tests call free functions that get their inputs as arguments; the later ones go
 * through DockContentState, which keeps the hover, the highlighted slot and the drag index for one
 * configuration. That state also listens to a DockExternalDropState, whose active insertion takes
 * precedence over the local highlight. Gaps open along the dock's axis, which is x for a bottom
 * dock and y for a left or right one.
 */
#include "dockview/Magnification.h"
#include "dockview/DockContentState.h"

#include "docks/DockExternalDropState.h"
#include "docks/DragState.h"
#include "docks/MouseUpMonitors.h"
#include "support/ModelBuilders.h"

#include <gtest/gtest.h>

#include <map>

namespace lumarel {

namespace {

// Monitors that never fire: these tests drive the drop state by hand.
class SilentMouseUpMonitors final : public MouseUpMonitors
{
public:
    // Each call gets a new token, starting at 1, and the callback is dropped, so nothing can end a
    // drag behind the test's back.
    Token addLeftMouseUpMonitor(Scope, std::function<void()>) override { return ++m_last; }
    void removeMonitor(Token) override { }

private:
    Token m_last = 0;
};

DockItem item(DockItemKind kind = DockItemKind::file)
{
    return makeItem(kind, QStringLiteral("Item"));
}

LumarelConfig dockWith(int count, ScreenEdge edge = ScreenEdge::bottom, double iconSize = 48)
{
    LumarelConfig config = makeMiniDock(QString(), edge);
    config.iconSize = iconSize;
    for (int i = 0; i < count; ++i)
        config.items.append(item());
    return config;
}

// The resulting lists are compared with exact equality, so each scale has to be the same double as
// the literal in the test.
QList<double> scales(const DockContentState& state)
{
    QList<double> result;
    for (int i = 0; i < state.config().items.size(); ++i)
        result.append(state.itemScale(i));
    return result;
}

class ContentStateTest : public ::testing::Test
{
protected:
    // The drag state and the monitors are fixture members, so they outlive the drop states made in
    // a test body.
    std::shared_ptr<DockExternalDropState> makeDropState()
    {
        return std::make_shared<DockExternalDropState>(nullptr, nullptr, m_monitors, m_drag);
    }
    DragState m_drag;
    SilentMouseUpMonitors m_monitors;
};

TEST(MagnificationTest, ItemScaleTable)
{
    struct Case
    {
        DockItemKind kind;
        // Counted in items from the drag's hover index, where 0 is the item at that index. No
        // value means that no slot drag is running.
        std::optional<int> dragDistance;
        bool hovered;
        std::optional<int> hoverDistance;
        double scale;
    };
    // A separator comes before everything else, then the drag distance, then the hovered item,
    // then the hover distance. A drag distance hides the hover even where it leaves the item at
    // full size: distance 7 with the pointer on the item gives 1.0, not 1.75.
    const Case cases[] = {
        {DockItemKind::separator, 0, true, 0, 1.0},
        {DockItemKind::separator, std::nullopt, true, 0, 1.0},
        {DockItemKind::file, 0, false, std::nullopt, 0.94},
        {DockItemKind::file, 1, true, 0, 0.94}, // a drag wins over the hover
        {DockItemKind::file, 2, false, std::nullopt, 0.98},
        {DockItemKind::file, 3, false, std::nullopt, 1.0},
        {DockItemKind::file, 7, true, 0, 1.0},
        {DockItemKind::application, std::nullopt, true, 0, 1.75},
        {DockItemKind::application, std::nullopt, false, 0, 1.0}, // the hovered item during a file drag
        {DockItemKind::folder, std::nullopt, false, 1, 1.1},
        {DockItemKind::url, std::nullopt, false, 2, 1.03},
        {DockItemKind::url, std::nullopt, false, 3, 1.0},
        {DockItemKind::url, std::nullopt, false, std::nullopt, 1.0},
    };
    for (const Case& c : cases) {
        DockItem it = item(c.kind);
        EXPECT_DOUBLE_EQ(itemScale(it, c.dragDistance, c.hovered, c.hoverDistance), c.scale) << int(
            c.kind) << " drag " << c.dragDistance.value_or(-1) << " hover " << c.hoverDistance.value_or(-1);
    }
}

TEST(MagnificationTest, NudgeAndMarkerTable)
{
    struct Case
    {
        ScreenEdge edge;
        double iconSize;
        bool accessibility;
        double nudge;
        double markerDrop;
    };
    // The values fit a nudge of three quarters of the icon size and a marker drop of 0.12 for each
    // unit of size above 40: size 64 gives 48 and 24 * 0.12 = 2.88. The drop follows the size and
    // not the raised nudge, so size 20 gives -20 * 0.12 = -2.4. In accessibility mode sizes 64 and
    // 20 both give 60 and 4.8, which is what size 80 would give.
    const Case cases[] = {
        {ScreenEdge::bottom, 64, false, 48, 2.88},
        {ScreenEdge::left, 64, false, 48, 2.88},
        {ScreenEdge::bottom, 20, false, 18, -2.4}, // 15 is below the minimum of 18
        {ScreenEdge::right, 40, false, 30, 0},
        {ScreenEdge::bottom, 100, false, 75, 7.2},
        {ScreenEdge::bottom, 64, true, 60, 4.8},
        {ScreenEdge::left, 20, true, 60, 4.8},
    };
    for (const Case& c : cases) {
        LumarelConfig config = dockWith(0, c.edge, c.iconSize);
        config.accessibilityMode = c.accessibility;
        EXPECT_DOUBLE_EQ(nudgeLength(config), c.nudge) << c.iconSize;
        // One row expects 0, where the few rounding steps that EXPECT_DOUBLE_EQ allows would leave
        // no room for a tiny remainder.
        EXPECT_NEAR(insertionAccentBarDrop(config), c.markerDrop, 1e-9) << c.iconSize;
    }
}

TEST(MagnificationTest, AccessibilityOverrideWinsOverTheMode)
{
    LumarelConfig config = dockWith(0, ScreenEdge::bottom, 64);
    config.accessibilityMode = true;
    // The override is optional. Unset, it leaves the decision to the mode, as in the table above;
    // set to either value, it decides alone.
    config.accessibilityIconSizeOverride = false;
    EXPECT_DOUBLE_EQ(nudgeLength(config), 48);
    config.accessibilityMode = false;
    config.accessibilityIconSizeOverride = true;
    EXPECT_DOUBLE_EQ(nudgeLength(config), 60);
}

TEST(MagnificationTest, GapOpensAroundTheInsertionPoint)
{
    // Insertion before position 3: position 2 moves back, position 3 forward, along the axis.
    struct Case
    {
        ScreenEdge edge;
        std::optional<int> insertionIndex;
        QList<QPointF> offsets;
    };
    const QPointF none;
    const Case cases[] = {
        {ScreenEdge::bottom, 3, {none, none, QPointF(-48, 0), QPointF(48, 0), none}},
        {ScreenEdge::left, 3, {none, none, QPointF(0, -48), QPointF(0, 48), none}},
        {ScreenEdge::bottom, 5, {none, none, none, none, QPointF(-48, 0)}}, // at the end
        {ScreenEdge::right, 0, {QPointF(0, 48), none, none, none, none}}, // before the first
        {ScreenEdge::bottom, std::nullopt, {none, none, none, none, none}},
    };
    for (const Case& c : cases) {
        // Size 64 makes the nudge 48. Inside the dock both neighbours move, so the gap widens by
        // 96; at either end there is only one neighbour and it widens by 48.
        const LumarelConfig config = dockWith(5, c.edge, 64);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(insertionNudgeOffset(i, c.insertionIndex, config), c.offsets.at(i))
                << "edge " << int(c.edge) << " index " << c.insertionIndex.value_or(-1) << " position " << i;
    }
}

TEST(MagnificationTest, MagnifiedItemRisesOnlyOnBottomWithoutSlotDrag)
{
    const LumarelConfig bottom = dockWith(3, ScreenEdge::bottom);
    const LumarelConfig left = dockWith(3, ScreenEdge::left);
    // Qt's y axis points down, so a rise is negative. Scale 1.75 lifts the item by 4 and 1.5 does
    // not lift it at all. The third argument is true during a slot drag, which keeps the item in
    // line.
    EXPECT_EQ(cellOffset(1, std::nullopt, false, 1.75, bottom), QPointF(0, -4));
    EXPECT_EQ(cellOffset(1, std::nullopt, false, 1.5, bottom), QPointF(0, 0));
    EXPECT_EQ(cellOffset(1, std::nullopt, true, 1.75, bottom), QPointF(0, 0));
    EXPECT_EQ(cellOffset(1, std::nullopt, false, 1.75, left), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(cellOpacity(0.94), 0.88);
    EXPECT_DOUBLE_EQ(cellOpacity(1.0), 1.0);
}

TEST(MagnificationTest, SlotHoverIndexTable)
{
    const LumarelConfig config = dockWith(4);
    const QList<DockItem>& items = config.items;
    // The result is the index of the item just before the slot, but not less than 0: the slot
    // before position 3 gives 2, and those before positions 1 and 0 both give 0. No id means the
    // slot after the last item, so four items give 3. An unknown id or an empty dock gives no
    // index.
    EXPECT_EQ(slotHoverIndex(items, items.at(0).id), 0);
    EXPECT_EQ(slotHoverIndex(items, items.at(1).id), 0);
    EXPECT_EQ(slotHoverIndex(items, items.at(3).id), 2);
    EXPECT_EQ(slotHoverIndex(items, std::nullopt), 3);
    EXPECT_EQ(slotHoverIndex(items, QUuid::createUuid()), std::nullopt);
    EXPECT_EQ(slotHoverIndex({}, std::nullopt), std::nullopt);
}

TEST_F(ContentStateTest, ScalesAcrossSevenItemsWithPointerOverTheFourth)
{
    LumarelConfig config = dockWith(7);
    const QUuid hovered = config.items.at(3).id;
    DockContentState state(config, makeDropState());
    state.handleItemHoverChanged(hovered, true);
    // The distances from position 3 are 3, 2, 1, 0, 1, 2, 3, so the magnification has died out at
    // both ends of the row.
    EXPECT_EQ(scales(state), (QList<double> {1.0, 1.03, 1.1, 1.75, 1.1, 1.03, 1.0}));

    // A separator anywhere stays at 1.0; the others keep their distances.
    config.items[2].kind = DockItemKind::separator;
    DockContentState withSeparator(config, makeDropState());
    withSeparator.handleItemHoverChanged(hovered, true);
    EXPECT_EQ(scales(withSeparator), (QList<double> {1.0, 1.03, 1.0, 1.75, 1.1, 1.03, 1.0}));
}

TEST_F(ContentStateTest, LateLeaveOfPreviousItemKeepsTheNewHover)
{
    const LumarelConfig config = dockWith(7);
    DockContentState state(config, makeDropState());
    state.handleItemHoverChanged(config.items.at(3).id, true);
    state.handleItemHoverChanged(config.items.at(4).id, true);
    // The leave of one item can arrive after the enter of the next. It may clear the hover only if
    // it names the item that is hovered now; otherwise the magnification would vanish while the
    // pointer is still over an item.
    state.handleItemHoverChanged(config.items.at(3).id, false);
    EXPECT_EQ(state.hoveredItemID(), config.items.at(4).id);
    state.handleItemHoverChanged(config.items.at(4).id, false);
    EXPECT_EQ(state.hoveredItemID(), std::nullopt);
}

TEST_F(ContentStateTest, ExternalFileDragSuppressesOnlyTheHoveredItem)
{
    const LumarelConfig config = dockWith(7);
    const std::shared_ptr<DockExternalDropState> drop = makeDropState();
    DockContentState state(config, drop);
    state.handleItemHoverChanged(config.items.at(3).id, true);
    drop->targetFolder(config.items.at(6).id); // a drag in progress, no slot hover index
    ASSERT_TRUE(drop->isDragInProgress());
    // The hovered id is kept, so the neighbours still get 1.1 and 1.03 from their distance to it.
    // Only the item under the pointer falls from 1.75 to 1.0.
    EXPECT_EQ(scales(state), (QList<double> {1.0, 1.03, 1.1, 1.0, 1.1, 1.03, 1.0}));
}

TEST_F(ContentStateTest, SlotDragShrinksNeighboursAndIgnoresHoverReports)
{
    const LumarelConfig config = dockWith(7, ScreenEdge::bottom, 64);
    DockContentState state(config, makeDropState());
    // The slot between positions 2 and 3.
    const std::optional<QUuid> before = config.items.at(3).id;
    // Two values describe the slot drag: the highlight opens the gap and marks the active slot,
    // while the hover index shrinks and fades the items. A caller has to set both for the whole
    // effect.
    state.setDropHighlight(before, true, DockContentState::slotEnteredAnimation);
    state.setDragHoverIndex(state.slotHoverIndex(before));
    ASSERT_EQ(state.dragHoverIndex(), 2);
    // Distances count from index 2 and not from the middle of the gap. Positions 1 to 3 therefore
    // get 0.94 and positions 0 and 4 get 0.98, although the gap lies between 2 and 3.
    EXPECT_EQ(scales(state), (QList<double> {0.98, 0.94, 0.94, 0.94, 0.98, 1.0, 1.0}));
    // Scales 0.94 and 0.98 both lead to 0.88: the fade has one step, not one for each distance.
    for (int i : {0, 1, 2, 3, 4})
        EXPECT_DOUBLE_EQ(state.cellOpacity(i), 0.88) << i;
    EXPECT_DOUBLE_EQ(state.cellOpacity(5), 1.0);
    EXPECT_EQ(state.cellOffset(2), QPointF(-48, 0));
    EXPECT_EQ(state.cellOffset(3), QPointF(48, 0));
    EXPECT_TRUE(state.isActiveSlot(before));
    EXPECT_FALSE(state.isActiveSlot(std::nullopt));

    // An enter that arrives during the slot drag leaves no hovered item, so it cannot magnify
    // anything among the shrunken neighbours.
    state.handleItemHoverChanged(config.items.at(5).id, true);
    EXPECT_EQ(state.hoveredItemID(), std::nullopt);
}

TEST_F(ContentStateTest, InsertionTargetComesFromTheSharedStateWhileItIsActive)
{
    const LumarelConfig config = dockWith(4, ScreenEdge::left, 64);
    const std::shared_ptr<DockExternalDropState> drop = makeDropState();
    DockContentState state(config, drop);
    EXPECT_EQ(state.currentInsertionIndex(), std::nullopt);

    state.setDropHighlight(config.items.at(1).id, true, DockContentState::highlightAnimation);
    EXPECT_EQ(state.currentInsertionIndex(), 1);

    // A file drag at the end: the end slot is active and only the last item moves back.
    drop->activateInsertion(std::nullopt);
    // The local highlight on position 1 is still set, so the 4 shows that the shared state wins.
    // No id means the end slot, whose index is the number of items.
    EXPECT_EQ(state.currentInsertionIndex(), 4);
    EXPECT_TRUE(state.isActiveSlot(std::nullopt));
    EXPECT_EQ(state.cellOffset(3), QPointF(0, -48));
    EXPECT_EQ(state.cellOffset(0), QPointF(0, 0));

    // A target that no longer exists shows no gap.
    drop->activateInsertion(QUuid::createUuid());
    // The unknown target does not fall back to the local highlight either, which would give 1.
    EXPECT_EQ(state.currentInsertionIndex(), std::nullopt);
}

TEST_F(ContentStateTest, SharedStateChangesAreAnnounced)
{
    const LumarelConfig config = dockWith(2);
    const std::shared_ptr<DockExternalDropState> drop = makeDropState();
    DockContentState state(config, drop);
    int changes = 0;
    QObject::connect(&state, &DockContentState::changed, [&changes] { ++changes; });
    drop->activateInsertion(config.items.at(0).id);
    // At least one signal is required and no exact number, so one activation may announce itself
    // more than once.
    EXPECT_GT(changes, 0);
}

} // namespace

} // namespace lumarel
