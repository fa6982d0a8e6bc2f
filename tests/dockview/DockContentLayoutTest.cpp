/*
 * Pins down the sizes and positions of a dock's content as plain numbers, without creating a
 * window or widget. The tests build a LumarelConfig with dock(), hand it to DockContentMetrics or
 * DockContentLayout, and compare the returned sizes, rectangles, hit tests and scroll offsets with
 * sums worked out by hand. Two tables drive the parameterized suites, one for the metrics and one
 * for the starting scroll. The layout tests build on the figures of the 48 icon in the first table
 * (slot 27, padding 8, cell 86 or 64), so a changed metric shows up in both places.
 */
#include "dockview/DockContentLayout.h"
#include "support/ModelBuilders.h"

#include <gtest/gtest.h>

#include <ostream>

namespace lumarel {

namespace {

DockItem item(DockItemKind kind = DockItemKind::application)
{
    return makeItem(kind, QStringLiteral("Item"));
}

// The items are plain application items unless a test changes their kind afterwards. With the
// default of 0 the config still serves the metrics tests, because the expected sizes depend on
// edge, icon size and accessibility settings, not on items.
LumarelConfig dock(ScreenEdge edge, double iconSize, int items = 0)
{
    LumarelConfig config = makeMiniDock(QStringLiteral("Dock"), edge);
    config.iconSize = iconSize;
    for (int i = 0; i < items; ++i)
        config.items.append(item());
    return config;
}

// One row of the metrics table: first the inputs, then the four expected results. The rows are
// filled by position, so a field moved here silently shifts the numbers in the table.
struct MetricsCase
{
    const char* name;
    ScreenEdge edge;
    double iconSize;
    bool accessibilityMode;
    // Three states: unset leaves the choice to accessibilityMode, while true or false overrules
    // it.
    std::optional<bool> iconSizeOverride;
    double cellExtent;
    double innerPadding;
    double slotThickness;
    double itemIconSize;
};

// GoogleTest finds this by argument type and prints the row's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const MetricsCase& c, std::ostream* os)
{
    *os << c.name;
}

class DockContentMetricsTest : public testing::TestWithParam<MetricsCase>
{ };

TEST_P(DockContentMetricsTest, SizesFollowEdgeIconSizeAndAccessibilityLayout)
{
    const MetricsCase& c = GetParam();
    LumarelConfig config = dock(c.edge, c.iconSize);
    config.accessibilityMode = c.accessibilityMode;
    config.accessibilityIconSizeOverride = c.iconSizeOverride;
    const DockContentMetrics m = DockContentMetrics::make(config);
    EXPECT_DOUBLE_EQ(m.itemCellExtent, c.cellExtent);
    EXPECT_DOUBLE_EQ(m.innerPadding, c.innerPadding);
    EXPECT_DOUBLE_EQ(m.slotThickness, c.slotThickness);
    EXPECT_DOUBLE_EQ(m.itemIconSize, c.itemIconSize);
}

// The cell is the icon plus 28 but at least 86 at the bottom, and the icon plus 16 at the sides.
// The padding is a tenth of the icon but at least 8, and the slot is 0.75 of the larger of 36 and
// 0.45 of the icon. With the accessibility layout the icon counts as 80 whatever iconSize says, so
// the rows for 64 and 128 expect the same four numbers. The names become parts of test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DockContentMetricsTest,
    testing::Values(
        // 48 + 28 = 76 is below 86; 4.8 below 8; 21.6 below 36.
        MetricsCase {"Bottom48", ScreenEdge::bottom, 48, false, {}, 86, 8, 27, 48},
        // 96 x 0.45 = 43.2, x 0.75 = 32.4.
        MetricsCase {"Bottom96", ScreenEdge::bottom, 96, false, {}, 124, 9.6, 32.4, 96},
        MetricsCase {"Left48", ScreenEdge::left, 48, false, {}, 64, 8, 27, 48},
        MetricsCase {"Right96", ScreenEdge::right, 96, false, {}, 112, 9.6, 32.4, 96},
        // 80 x 0.45 = 36 is not below 36: 36 x 0.75 = 27.
        MetricsCase {"Left80", ScreenEdge::left, 80, false, {}, 96, 8, 27, 80},
        // 200 x 0.45 x 0.75 = 67.5.
        MetricsCase {"Bottom200", ScreenEdge::bottom, 200, false, {}, 228, 20, 67.5, 200},
        MetricsCase {"Left64Accessible", ScreenEdge::left, 64, true, {}, 96, 8, 27, 80},
        MetricsCase {"Left128Accessible", ScreenEdge::left, 128, true, {}, 96, 8, 27, 80},
        MetricsCase {"Bottom96Accessible", ScreenEdge::bottom, 96, true, {}, 108, 8, 27, 80},
        // The override replaces accessibilityMode for the sizes, either way.
        MetricsCase {"OverrideOffWinsOverMode", ScreenEdge::bottom, 96, true, false, 124, 9.6, 32.4, 96},
        MetricsCase {"OverrideOnWinsOverMode", ScreenEdge::right, 48, false, true, 96, 8, 27, 80}),
    [](const testing::TestParamInfo<MetricsCase>& info) { return std::string(info.param.name); });

// Each override is tried against a base setting that says the opposite, so a result can only come
// from the override and not from the two happening to agree.
TEST(DockContentMetricsTest, LabelsAndSpeechTakeTheirOverridesWhenSet)
{
    LumarelConfig config = dock(ScreenEdge::left, 48);
    config.accessibilityMode = true;
    config.accessibilityIconSizeOverride = false;
    // The icon-size override leaves the labels alone.
    EXPECT_TRUE(DockContentMetrics::labelsAccessibilityMode(config));
    config.accessibilityLabelsOverride = false;
    EXPECT_FALSE(DockContentMetrics::labelsAccessibilityMode(config));

    config.speakLabelsOnHover = false;
    EXPECT_FALSE(DockContentMetrics::speaksLabelsOnHover(config));
    config.speakLabelsOnHoverOverride = true;
    EXPECT_TRUE(DockContentMetrics::speaksLabelsOnHover(config));
    config.speakLabelsOnHover = true;
    config.speakLabelsOnHoverOverride = false;
    EXPECT_FALSE(DockContentMetrics::speaksLabelsOnHover(config));
}

// The margins are given as left, top, right, bottom. The side that touches the screen edge stays
// at 0; a side dock keeps 412 on the inner side, which is why the column tests use a width of 492
// = 80 + 412.
TEST(DockContentLayoutTest, EdgePaddingLeavesRoomAwayFromTheScreenEdge)
{
    EXPECT_EQ(DockContentMetrics::edgePadding(ScreenEdge::left), QMarginsF(0, 0, 412, 0));
    EXPECT_EQ(DockContentMetrics::edgePadding(ScreenEdge::right), QMarginsF(412, 0, 0, 0));
    EXPECT_EQ(DockContentMetrics::edgePadding(ScreenEdge::bottom), QMarginsF(80, 150, 80, 0));
}

TEST(DockContentLayoutTest, TwoItemsOnABottomRowAreFiveChildren28Apart)
{
    const LumarelConfig config = dock(ScreenEdge::bottom, 48, 2);
    const DockContentLayout layout = DockContentLayout::make(config, QSizeF(1000, 300));
    ASSERT_EQ(layout.content, DockContentLayout::Content::row);
    // The sizes are asserted before the list below indexes up to slots[2] and itemFrames[1]; a
    // shorter layout ends the test here instead of reading out of range.
    ASSERT_EQ(layout.slots.size(), 3);
    ASSERT_EQ(layout.itemFrames.size(), 2);

    // slot 27 x 86, item 48 x 48, spacing 28, inner padding 8.
    const QList<QRectF> children {layout.slots[0].rect, layout.itemFrames[0], layout.slots[1].rect,
        layout.itemFrames[1], layout.slots[2].rect};
    // Walking the children in drawing order checks the gap on both sides of an item: slot to item
    // and item to slot, four gaps in all.
    for (qsizetype i = 1; i < children.size(); ++i)
        EXPECT_DOUBLE_EQ(children[i].left() - children[i - 1].right(), 28) << i;
    EXPECT_EQ(layout.slots[0].rect.size(), QSizeF(27, 86));
    EXPECT_EQ(layout.itemFrames[0].size(), QSizeF(48, 48));
    const double width = 3 * 27 + 2 * 48 + 4 * 28;
    // The children take 81 + 96 + 112 = 289, and padding on both ends makes 305. Centred in the
    // 840 left between the 80 margins, the background starts at 80 + 267.5 = 347.5. Its height is
    // the cell of 86 plus 16, and its lower edge sits on the bottom of the view.
    EXPECT_EQ(layout.background, QRectF(80 + (840 - (width + 16)) / 2, 300 - 102, width + 16, 102));
    EXPECT_DOUBLE_EQ(children[0].left(), layout.background.left() + 8);
    // Items are centred across the row.
    EXPECT_DOUBLE_EQ(layout.itemFrames[0].center().y(), layout.background.center().y());
    EXPECT_EQ(layout.contentHeight, 0);
}

TEST(DockContentLayoutTest, TwoItemsOnASideColumnTouchAndHangFromTheTop)
{
    for (const ScreenEdge edge : {ScreenEdge::left, ScreenEdge::right}) {
        const LumarelConfig config = dock(edge, 48, 2);
        const DockContentLayout layout = DockContentLayout::make(config, QSizeF(80 + 412, 600));
        ASSERT_EQ(layout.content, DockContentLayout::Content::column);
        const QList<QRectF> children {layout.slots[0].rect, layout.itemFrames[0], layout.slots[1].rect,
            layout.itemFrames[1], layout.slots[2].rect};
        for (qsizetype i = 1; i < children.size(); ++i)
            EXPECT_DOUBLE_EQ(children[i].top(), children[i - 1].bottom()) << i;
        EXPECT_EQ(layout.slots[0].rect.size(), QSizeF(64, 27));
        const double x = edge == ScreenEdge::left ? 0 : 412;
        // The background is 64 + 16 = 80 wide and 81 + 96 + 16 = 193 high. It starts at y 0
        // although the padded area is 600 high, so a short column is not centred. On the right
        // edge x is 412, past the margin.
        EXPECT_EQ(layout.background, QRectF(x, 0, 80, 3 * 27 + 2 * 48 + 16));
        EXPECT_EQ(layout.paddedArea, QRectF(x, 0, 80, 600));
        EXPECT_DOUBLE_EQ(layout.contentHeight, 3 * 27 + 2 * 48 + 16);
        EXPECT_DOUBLE_EQ(layout.viewportHeight, 600);
        EXPECT_DOUBLE_EQ(layout.itemFrames[0].center().x(), x + 40);
    }
}

TEST(DockContentLayoutTest, SlotsNameTheItemTheyGoInFrontOf)
{
    LumarelConfig config = dock(ScreenEdge::bottom, 48, 3);
    config.items[1].kind = DockItemKind::separator;
    const DockContentLayout layout = DockContentLayout::make(config, QSizeF(1000, 300));
    ASSERT_EQ(layout.slots.size(), 4);
    // A column or row of n items has n + 1 slots. Slot i carries the id of item i, and the last
    // one has no id because nothing follows it.
    EXPECT_EQ(layout.slots[0].beforeItemID, config.items[0].id);
    EXPECT_EQ(layout.slots[1].beforeItemID, config.items[1].id);
    EXPECT_EQ(layout.slots[2].beforeItemID, config.items[2].id);
    EXPECT_EQ(layout.slots[3].beforeItemID, std::nullopt);
    // A separator is a cell like any other, half as long (at least 12) along the row.
    EXPECT_EQ(layout.itemFrames[1].size(), QSizeF(24, 48));
}

TEST(DockContentLayoutTest, SeparatorFrames)
{
    DockItem separator = item(DockItemKind::separator);
    EXPECT_EQ(DockContentLayout::itemFrameSize(separator, ScreenEdge::bottom, 48), QSizeF(24, 48));
    EXPECT_EQ(DockContentLayout::itemFrameSize(separator, ScreenEdge::left, 48), QSizeF(48, 24));
    // Half of 20 would be 10, so the minimum of 12 applies, and only along the column; across it
    // the separator keeps the full icon size.
    EXPECT_EQ(DockContentLayout::itemFrameSize(separator, ScreenEdge::right, 20), QSizeF(20, 12));
    EXPECT_EQ(DockContentLayout::itemFrameSize(item(), ScreenEdge::right, 20), QSizeF(20, 20));
}

TEST(DockContentLayoutTest, ShiftHeaderComesFirst)
{
    LumarelConfig side = dock(ScreenEdge::right, 48, 1);
    side.shiftHeaderTitle = QStringLiteral("Tools");
    const DockContentLayout column = DockContentLayout::make(side, QSizeF(492, 600));
    ASSERT_TRUE(column.header);
    // One cell extent wide and 58 high, above the first slot; the 190-wide texts reach to the left.
    EXPECT_EQ(column.header->size(), QSizeF(64, 58));
    EXPECT_DOUBLE_EQ(column.slots[0].rect.top(), column.header->bottom());
    EXPECT_DOUBLE_EQ(column.headerText.right(), column.header->right());
    EXPECT_DOUBLE_EQ(column.headerText.width(), 190);
    // The header adds its 58 to the scrollable height: 58 + 54 + 48 + 16 = 176. The text, wider
    // than the header's own 64, adds nothing to it.
    EXPECT_DOUBLE_EQ(column.contentHeight, 58 + 2 * 27 + 48 + 16);

    LumarelConfig left = side;
    left.edge = ScreenEdge::left;
    const DockContentLayout leftColumn = DockContentLayout::make(left, QSizeF(492, 600));
    EXPECT_DOUBLE_EQ(leftColumn.headerText.left(), leftColumn.header->left());

    LumarelConfig bottom = side;
    bottom.edge = ScreenEdge::bottom;
    const DockContentLayout row = DockContentLayout::make(bottom, QSizeF(1000, 300));
    ASSERT_TRUE(row.header);
    EXPECT_EQ(row.header->size(), QSizeF(190, 58));
    // In a row the header is one more child, kept apart from the first slot by the usual spacing
    // of 28, and is as wide as its text.
    EXPECT_DOUBLE_EQ(row.slots[0].rect.left() - row.header->right(), 28);
}

// A header title is set on purpose: without items it must not bring up a header. The padded area
// keeps its width of 492 - 412 = 80 all the same.
TEST(DockContentLayoutTest, EmptyMiniDockHasNoBackgroundSlotsOrHeader)
{
    LumarelConfig config = dock(ScreenEdge::left, 48);
    config.shiftHeaderTitle = QStringLiteral("Header");
    const DockContentLayout layout = DockContentLayout::make(config, QSizeF(492, 80));
    EXPECT_EQ(layout.content, DockContentLayout::Content::empty);
    EXPECT_TRUE(layout.background.isNull());
    EXPECT_TRUE(layout.slots.isEmpty());
    EXPECT_FALSE(layout.header);
    EXPECT_EQ(layout.paddedArea, QRectF(0, 0, 80, 80));
}

TEST(DockContentLayoutTest, HitTestingUsesUnmagnifiedFramesAndTheViewport)
{
    const LumarelConfig config = dock(ScreenEdge::left, 48, 10);
    // Column of 11 x 27 + 10 x 48 + 16 = 793 in a viewport of 300, scrolled by -100.
    const DockContentLayout layout = DockContentLayout::make(config, QSizeF(492, 300), -100);
    // Item i starts at 8 + 27 + 75 * i - 100, where 75 is one slot plus one item. Item 3 thus
    // spans 160 to 208, inside the viewport, and slot 3 the 27 above it.
    EXPECT_EQ(layout.itemIndexAt(layout.itemFrames[3].center()), 3);
    EXPECT_EQ(layout.itemIndexAt(layout.slots[3].rect.center()), std::nullopt);
    EXPECT_EQ(layout.slotIndexAt(layout.slots[3].rect.center()), 3);
    // One unit outside the corner is already no item, so the hit area is the icon frame and not
    // the whole cell.
    EXPECT_EQ(layout.itemIndexAt(layout.itemFrames[3].topLeft() - QPointF(1, 1)), std::nullopt);
    // Item 0 is scrolled out above the viewport; the last ones lie below it.
    EXPECT_LT(layout.itemFrames[0].bottom(), 0);
    // Item 0 ends at -17 and item 9 starts at 610. Their frames contain the point asked for, yet
    // the point is outside the viewport, and that rules it out.
    EXPECT_EQ(layout.itemIndexAt(layout.itemFrames[0].center()), std::nullopt);
    EXPECT_GT(layout.itemFrames[9].top(), 300);
    EXPECT_EQ(layout.itemIndexAt(layout.itemFrames[9].center()), std::nullopt);
}

struct ScrollCase
{
    const char* name;
    VerticalInitialScroll scroll;
    double content;
    double viewport;
    double expected;
};

void PrintTo(const ScrollCase& c, std::ostream* os)
{
    *os << c.name;
}

class InitialScrollTest : public testing::TestWithParam<ScrollCase>
{ };

TEST_P(InitialScrollTest, StartsWhereAskedWithinTheColumn)
{
    const ScrollCase& c = GetParam();
    EXPECT_DOUBLE_EQ(DockContentLayout::initialVerticalOffset(c.scroll, c.content, c.viewport), c.expected);
}

// Offsets run from 0 at the top down to viewport - content, here 600 - 1000 = -400 at the end and
// half of that when centred. A requested offset is clamped into that range, so -500 becomes -400
// and 50 becomes 0. Content no taller than the viewport leaves only 0, also when both are still 0.
INSTANTIATE_TEST_SUITE_P(Table, InitialScrollTest,
    testing::Values(ScrollCase {"Centered", VerticalInitialScroll::centered(), 1000, 600, -200},
        ScrollCase {"End", VerticalInitialScroll::end(), 1000, 600, -400},
        ScrollCase {"OffsetPastTheEnd", VerticalInitialScroll::offset(-500), 1000, 600, -400},
        ScrollCase {"PositiveOffset", VerticalInitialScroll::offset(50), 1000, 600, 0},
        ScrollCase {"OffsetWithin", VerticalInitialScroll::offset(-123), 1000, 600, -123},
        ScrollCase {"FitsCentered", VerticalInitialScroll::centered(), 500, 600, 0},
        ScrollCase {"FitsEnd", VerticalInitialScroll::end(), 600, 600, 0},
        ScrollCase {"FitsOffset", VerticalInitialScroll::offset(-40), 500, 600, 0},
        ScrollCase {"NothingMeasured", VerticalInitialScroll::offset(-40), 0, 0, 0}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace lumarel
