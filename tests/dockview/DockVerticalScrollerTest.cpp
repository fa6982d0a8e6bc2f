/*
 * Checks the vertical scrolling of a dock column: the initial position, clamping, and the timed
 * scrolling that starts when a pointer hovers near the top or bottom edge. Offsets are zero or
 * negative, with 0 showing the start of the column and viewport minus content showing its end. The
 * table tests compare computed values directly, while the fixture tests start from a scroller
 * already placed mid-range and let its timer run. The scroller passes its offsets to a callback,
 * and the tests record these in a list to check how often and in what order they were reported.
 */
#include "dockview/DockVerticalScroller.h"

#include "dockview/DockContentLayout.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumarel {

namespace {

TEST(DockVerticalScrollerTest, InitialScrollTable)
{
    struct Case
    {
        VerticalInitialScroll scroll;
        double content;
        double viewport;
        double offset;
    };
    // With 1000 of content in a 600 viewport the overflow is 400, so centered gives -200 and end
    // gives -400. An explicit offset of -500 is cut to -400 and 50 is cut to 0. Content that fits
    // gives 0 whatever was requested.
    const Case cases[] = {
        {VerticalInitialScroll::centered(), 1000, 600, -200},
        {VerticalInitialScroll::end(), 1000, 600, -400},
        {VerticalInitialScroll::offset(-500), 1000, 600, -400},
        {VerticalInitialScroll::offset(50), 1000, 600, 0},
        {VerticalInitialScroll::offset(-120), 1000, 600, -120},
        {VerticalInitialScroll::centered(), 500, 600, 0},
        {VerticalInitialScroll::end(), 600, 600, 0},
        {VerticalInitialScroll::offset(-80), 500, 600, 0},
    };
    for (const Case& c : cases) {
        QList<double> reported;
        // Each row needs its own scroller, because the initial scroll is applied only once per
        // instance.
        DockVerticalScroller scroller(c.scroll, [&reported](double offset) { reported.append(offset); });
        scroller.columnShown(c.content, c.viewport);
        EXPECT_DOUBLE_EQ(scroller.verticalScrollOffset(), c.offset) << c.content << "/" << c.viewport;
        // The list has one element, so this also demands exactly one report per first measurement,
        // even when the offset is 0.
        EXPECT_EQ(reported, QList<double> {c.offset});
    }
}

TEST(DockVerticalScrollerTest, InitialScrollRunsOnceAtTheFirstMeasurement)
{
    QList<double> reported;
    DockVerticalScroller scroller(
        VerticalInitialScroll::end(), [&reported](double offset) { reported.append(offset); });
    // The container knows the viewport before the column has a height: nothing to scroll yet.
    scroller.containerShown(600);
    // The initial scroll counts as used up even though there was no overflow to act on.
    EXPECT_TRUE(scroller.didApplyInitialVerticalScroll());
    EXPECT_DOUBLE_EQ(scroller.verticalScrollOffset(), 0);
    // The column's height arrives later: only re-clamped, the end is not applied again.
    scroller.columnHeightChanged(1000, 600);
    EXPECT_DOUBLE_EQ(scroller.verticalScrollOffset(), 0);
    scroller.setVerticalScrollOffset(-350);
    scroller.viewportHeightChanged(800); // overflow shrinks to 200
    EXPECT_DOUBLE_EQ(scroller.verticalScrollOffset(), -200);
    // Reports are not filtered for changes: the second 0 comes from the height update, which left
    // the offset where it was.
    EXPECT_EQ(reported, (QList<double> {0, 0, -350, -200}));
}

TEST(DockVerticalScrollerTest, ClampingTable)
{
    struct Case
    {
        double wanted;
        double content;
        double viewport;
        double result;
    };
    // The allowed range runs from min(0, viewport - content) to 0. For 1000 in 600 that is -400 to
    // 0, so -401 becomes -400; when the content fits, only 0 remains.
    const Case cases[] = {
        {-100, 1000, 600, -100},
        {-401, 1000, 600, -400},
        {12, 1000, 600, 0},
        {-50, 600, 600, 0},
        {-50, 300, 600, 0},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DockContentLayout::clampVerticalOffset(c.wanted, c.content, c.viewport), c.result)
            << c.wanted;
}

TEST(DockVerticalScrollerTest, AutoScrollStepTable)
{
    // Cell extent 80: zones 240 high in a 600 viewport.
    struct Case
    {
        double y;
        std::optional<double> step;
    };
    // Speed falls linearly from 6 at the edge to 0 at the zone's inner border, and is negative in
    // the bottom zone. At y 480 the distance to the bottom is 120, giving -(1 - 120/240) * 6 = -3.
    // The borders 240 and 360 themselves lie outside the zones.
    const Case cases[] = {
        {10, (1 - 10.0 / 240) * 6},
        {0, 6},
        {-5, 6}, // above the container: the full step
        {120, 3},
        {239, (1 - 239.0 / 240) * 6},
        {240, std::nullopt},
        {300, std::nullopt},
        {360, std::nullopt},
        {590, -(1 - 10.0 / 240) * 6},
        {600, -6},
        {480, -3},
    };
    for (const Case& c : cases) {
        const std::optional<double> step = DockVerticalScroller::autoScrollStep(c.y, 600, 240);
        // Ends the test on a mismatch, so *c.step below is read only when it holds a value.
        ASSERT_EQ(step.has_value(), c.step.has_value()) << c.y;
        if (step) {
            EXPECT_NEAR(*step, *c.step, 1e-9) << c.y;
        }
    }
    // Overlapping zones: the top one wins.
    EXPECT_NEAR(*DockVerticalScroller::autoScrollStep(150, 300, 240), (1 - 150.0 / 240) * 6, 1e-9);
}

class AutoScrollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scroller = std::make_unique<DockVerticalScroller>(
            VerticalInitialScroll::offset(-200), [this](double offset) { m_reported.append(offset); });
        // Leaves the offset at -200 in a range of -400 to 0, so there is room to scroll both ways,
        // and puts one entry in m_reported.
        m_scroller->columnShown(1000, 600);
    }

    std::unique_ptr<DockVerticalScroller> m_scroller;
    QList<double> m_reported;
};

TEST_F(AutoScrollTest, PointerNearTheTopScrollsToTheStartAndStopsThere)
{
    m_scroller->updateVerticalAutoScroll(0.0, 600, 240);
    EXPECT_TRUE(m_scroller->isAutoScrollTimerRunning());
    EXPECT_DOUBLE_EQ(m_scroller->verticalAutoScrollStep(), 6);
    // Exact comparison works because the offset is clamped at the limit. At 6 per step, -200
    // reaches -2 and the next step is cut short at 0.
    ASSERT_TRUE(waitUntil([this] { return m_scroller->verticalScrollOffset() == 0; }));
    // Steps only ever moved the column down, by at most 6.
    for (qsizetype i = 1; i < m_reported.size(); ++i) {
        EXPECT_GE(m_reported.at(i), m_reported.at(i - 1));
        EXPECT_LE(m_reported.at(i) - m_reported.at(i - 1), 6.0 + 1e-9);
    }
}

TEST_F(AutoScrollTest, PointerNearTheBottomScrollsToTheEnd)
{
    // One unit above the bottom edge the step is about -5.975, which does not divide the 200 left
    // to travel, so hitting -400 exactly relies on clamping.
    m_scroller->updateVerticalAutoScroll(599.0, 600, 240);
    ASSERT_TRUE(waitUntil([this] { return m_scroller->verticalScrollOffset() == -400; }));
}

TEST_F(AutoScrollTest, TimerStartsOnceAndStopsBetweenZonesOrWhenHoverEnds)
{
    m_scroller->updateVerticalAutoScroll(10.0, 600, 240);
    m_scroller->updateVerticalAutoScroll(20.0, 600, 240); // only the step changes
    EXPECT_TRUE(m_scroller->isAutoScrollTimerRunning());
    EXPECT_NEAR(m_scroller->verticalAutoScrollStep(), (1 - 20.0 / 240) * 6, 1e-9);

    // 300 lies between the zones, which end at 240 and begin again at 360, so the timer stops and
    // the step returns to 0.
    m_scroller->updateVerticalAutoScroll(300.0, 600, 240);
    EXPECT_FALSE(m_scroller->isAutoScrollTimerRunning());
    EXPECT_DOUBLE_EQ(m_scroller->verticalAutoScrollStep(), 0);

    m_scroller->updateVerticalAutoScroll(590.0, 600, 240);
    EXPECT_TRUE(m_scroller->isAutoScrollTimerRunning());
    // An empty position means the hover has ended.
    m_scroller->updateVerticalAutoScroll(std::nullopt, 600, 240);
    EXPECT_FALSE(m_scroller->isAutoScrollTimerRunning());

    // Nothing moves once stopped, even with ticks that were already queued.
    const double offset = m_scroller->verticalScrollOffset();
    ASSERT_TRUE(waitTimerTicks(DockVerticalScroller::autoScrollIntervalMs));
    EXPECT_DOUBLE_EQ(m_scroller->verticalScrollOffset(), offset);
}

TEST_F(AutoScrollTest, ColumnThatFitsResetsTheOffsetAndStopsTheTimer)
{
    m_scroller->updateVerticalAutoScroll(10.0, 600, 240);
    ASSERT_TRUE(m_scroller->isAutoScrollTimerRunning());
    m_scroller->columnHeightChanged(500, 600);
    // Drops the earlier reports so that the final check sees only what the next update produces.
    m_reported.clear();
    // The pointer is still in the top zone, but 500 of content fits in 600, so fitting takes
    // priority over the zone.
    m_scroller->updateVerticalAutoScroll(10.0, 600, 240);
    EXPECT_FALSE(m_scroller->isAutoScrollTimerRunning());
    EXPECT_EQ(m_reported, QList<double> {0});
}

TEST_F(AutoScrollTest, HidingStopsTheTimerWhileThePointerRestsInAZone)
{
    m_scroller->updateVerticalAutoScroll(10.0, 600, 240);
    ASSERT_TRUE(m_scroller->isAutoScrollTimerRunning());
    // No pointer update is sent here; the explicit stop alone must end the scrolling.
    m_scroller->stopVerticalAutoScroll();
    EXPECT_FALSE(m_scroller->isAutoScrollTimerRunning());
    const qsizetype reports = m_reported.size();
    ASSERT_TRUE(waitTimerTicks(DockVerticalScroller::autoScrollIntervalMs));
    EXPECT_EQ(m_reported.size(), reports);
}

TEST_F(AutoScrollTest, DestroyingTheScrollerLeavesNoTimerBehind)
{
    m_scroller->updateVerticalAutoScroll(10.0, 600, 240);
    ASSERT_TRUE(m_scroller->isAutoScrollTimerRunning());
    // The list belongs to the fixture and outlives the scroller, so reports can still be counted
    // afterwards.
    m_scroller.reset();
    const qsizetype reports = m_reported.size();
    // A timer left running would call back into the destroyed scroller.
    ASSERT_TRUE(waitTimerTicks(DockVerticalScroller::autoScrollIntervalMs));
    EXPECT_EQ(m_reported.size(), reports);
}

} // namespace

} // namespace lumarel
