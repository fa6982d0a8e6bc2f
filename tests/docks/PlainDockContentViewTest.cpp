#include "docks/PlainDockContentView.h"
#include "support/ModelBuilders.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

LumarelConfig threeItems(ScreenEdge edge)
{
    LumarelConfig config;
    config.edge = edge;
    config.iconSize = 48;
    for (const DockItemKind kind : {DockItemKind::application, DockItemKind::separator, DockItemKind::file})
        config.items.append(makeItem(kind));
    return config;
}

TEST(PlainDockContentViewLayout, ItemAreaSitsWhereThePanelKeepsIt)
{
    // Widget coordinates: the item area of a side panel is its full height at the screen-edge end.
    EXPECT_EQ(
        PlainDockContentView::itemArea(threeItems(ScreenEdge::left), {492, 418}), QRectF(0, 0, 80, 418));
    EXPECT_EQ(
        PlainDockContentView::itemArea(threeItems(ScreenEdge::right), {492, 418}), QRectF(412, 0, 80, 418));
    // A bottom panel's item area is its lowest strip, below the 130 points of room.
    EXPECT_EQ(
        PlainDockContentView::itemArea(threeItems(ScreenEdge::bottom), {454, 266}), QRectF(0, 130, 454, 136));
}

TEST(PlainDockContentViewLayout, CellsFollowTheRowSizes)
{
    using Cells = QList<PlainDockContentView::ItemCell>;
    // Side: pad 8, then slot 27 before each item; a separator is 24 long at icon size 48.
    EXPECT_EQ(PlainDockContentView::layoutItems(threeItems(ScreenEdge::left), QRectF(0, 0, 80, 418)),
        Cells({{0, QRectF(8, 35, 64, 48)}, {1, QRectF(8, 110, 64, 24)}, {2, QRectF(8, 161, 64, 48)}}));
    EXPECT_EQ(
        PlainDockContentView::layoutItems(threeItems(ScreenEdge::right), QRectF(412, 0, 80, 418), -20)[0],
        (PlainDockContentView::ItemCell {0, QRectF(420, 15, 64, 48)}));
    // Bottom: cells of 120 with slots of 27.
    EXPECT_EQ(PlainDockContentView::layoutItems(threeItems(ScreenEdge::bottom), QRectF(0, 130, 454, 136)),
        Cells({{0, QRectF(35, 138, 120, 120)}, {1, QRectF(182, 138, 120, 120)},
            {2, QRectF(329, 138, 120, 120)}}));
}

TEST(PlainDockContentViewLayout, InitialScrollIsClampedToTheContent)
{
    struct Case
    {
        VerticalInitialScroll scroll;
        double minimum;
        double expected;
    };
    const QList<Case> cases {{VerticalInitialScroll::offset(-30), -100, -30},
        {VerticalInitialScroll::offset(12), -100, 0}, {VerticalInitialScroll::offset(-500), -100, -100},
        {VerticalInitialScroll::centered(), -100, -50}, {VerticalInitialScroll::end(), -100, -100},
        {VerticalInitialScroll::centered(), 0, 0}, {VerticalInitialScroll::end(), 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(PlainDockContentView::resolveInitialScroll(c.scroll, c.minimum), c.expected);

    LumarelConfig tall = threeItems(ScreenEdge::left);
    // Content 27 x 4 + 16 + 48 + 24 + 48 = 244 in a viewport of 200.
    EXPECT_EQ(PlainDockContentView::minimumVerticalOffset(tall, QRectF(0, 0, 80, 200)), -44);
    EXPECT_EQ(PlainDockContentView::minimumVerticalOffset(tall, QRectF(0, 0, 80, 400)), 0);
    EXPECT_EQ(
        PlainDockContentView::minimumVerticalOffset(threeItems(ScreenEdge::bottom), QRectF(0, 0, 10, 10)), 0);
}

} // namespace

} // namespace lumarel
