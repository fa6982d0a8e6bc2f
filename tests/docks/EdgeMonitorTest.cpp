#include "docks/EdgeMonitor.h"

#include "platform/ScreenGeometry.h"
#include "support/EventLoop.h"
#include "support/FakePointerState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumarel {

namespace {

struct StripCase
{
    const char* name;
    ScreenEdge edge;
    QRectF screen;
    double thickness;
    QRectF expected;
};

class EdgeTriggerRectTest : public ::testing::TestWithParam<StripCase>
{ };

TEST_P(EdgeTriggerRectTest, StripLiesFlushWithTheEdge)
{
    const StripCase& c = GetParam();
    EXPECT_EQ(edgeTriggerRect(c.edge, c.screen, c.thickness), c.expected);
}

const QRectF fullHD(0, 0, 1920, 1080);
const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Strips, EdgeTriggerRectTest,
    ::testing::Values(StripCase {"left2", ScreenEdge::left, fullHD, 2, QRectF(0, 96, 2, 888)},
        StripCase {"right2", ScreenEdge::right, fullHD, 2, QRectF(1918, 96, 2, 888)},
        StripCase {"bottom2", ScreenEdge::bottom, fullHD, 2, QRectF(140, 0, 1640, 2)},
        StripCase {"left3", ScreenEdge::left, fullHD, 3, QRectF(0, 96, 3, 888)},
        StripCase {"leftZero", ScreenEdge::left, fullHD, 0, QRectF(0, 96, 1, 888)},
        StripCase {"rightNegative", ScreenEdge::right, fullHD, -4, QRectF(1919, 96, 1, 888)},
        StripCase {"bottomNaN", ScreenEdge::bottom, fullHD, nan, QRectF(140, 0, 1640, 1)},
        StripCase {
            "secondScreen", ScreenEdge::left, QRectF(1920, -200, 1280, 1024), 3, QRectF(1920, -104, 3, 832)},
        StripCase {"lowScreenSide", ScreenEdge::right, QRectF(0, 0, 800, 150), 3, QRectF(797, 96, 3, 0)},
        StripCase {
            "narrowScreenBottom", ScreenEdge::bottom, QRectF(0, 0, 250, 600), 3, QRectF(140, 0, 0, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// One monitor on a 1920 x 1080 screen (and a second screen to its right), with callbacks counted in
// order.
class EdgeMonitorTest : public ::testing::Test
{
protected:
    void make(ScreenEdge edge, double thickness = 3, bool enabled = true)
    {
        LumarelConfig config;
        config.id = QUuid::createUuid();
        config.edge = edge;
        config.triggerThickness = thickness;
        config.isEnabled = enabled;
        monitor = std::make_unique<EdgeMonitor>(
            config, [this] { calls += "E"; }, [this] { calls += "X"; }, &pointer, &screens);
    }

    FakePointerState pointer;
    // Qt geometry, top-left origin: the primary 1920 x 1080 and a second screen to its right.
    FixedScreenGeometry screens {{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}};
    std::unique_ptr<EdgeMonitor> monitor;
    std::string calls;
};

struct MoveCase
{
    const char* name;
    ScreenEdge edge;
    double thickness;
    std::vector<QPointF> path;
    std::string expected;
};

class EdgeMonitorMoves : public EdgeMonitorTest, public ::testing::WithParamInterface<MoveCase>
{ };

TEST_P(EdgeMonitorMoves, ReportsOnlyChangesWhetherSeenByEventsOrByThePoll)
{
    const MoveCase& c = GetParam();
    for (bool byEvents : {true, false}) {
        SCOPED_TRACE(byEvents ? "events" : "poll");
        calls.clear();
        make(c.edge, c.thickness);
        monitor->start();
        for (const QPointF& p : c.path) {
            if (byEvents) {
                pointer.moveTo(p);
            } else {
                pointer.place(p);
                monitor->check();
            }
        }
        EXPECT_EQ(calls, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, EdgeMonitorMoves,
    ::testing::Values(MoveCase {"inWithinOut", ScreenEdge::left, 3,
                          {{500, 500}, {1, 500}, {2, 600}, {0, 300}, {3, 300}, {600, 300}}, "EX"},
        MoveCase {"twice", ScreenEdge::left, 3, {{0, 500}, {50, 500}, {0, 500}, {50, 500}}, "EXEX"},
        MoveCase {"cornerIsFree", ScreenEdge::left, 3, {{0, 95}, {0, 984}, {0, 983.5}}, "E"},
        MoveCase {"rightUpperBoundExclusive", ScreenEdge::right, 1, {{1919.99, 500}, {1919, 500}}, "E"},
        MoveCase {"rightLastColumnIsOutsideTheScreen", ScreenEdge::right, 1, {{1920, 500}}, ""},
        MoveCase {"bottomEnds", ScreenEdge::bottom, 3, {{139, 0}, {140, 0}, {1780, 1}, {1779, 2}}, "EXE"},
        // The strip is computed for the screen under the pointer: the inner edge of the second screen
        // counts as a left edge too.
        MoveCase {"innerEdgeOfSecondScreen", ScreenEdge::left, 3, {{1921, 500}, {2100, 500}}, "EX"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EdgeMonitorTest, DisabledCopyNeverCalls)
{
    make(ScreenEdge::left, 3, false);
    monitor->start();
    pointer.moveTo({0, 500});
    pointer.moveTo({500, 500});
    monitor->check();
    EXPECT_EQ(calls, "");
    EXPECT_FALSE(monitor->isInsideTriggerZone());
}

TEST_F(EdgeMonitorTest, RestartWithPointerRestingInStripEntersAgain)
{
    make(ScreenEdge::left);
    monitor->start();
    pointer.moveTo({1, 500});
    monitor->stop();
    EXPECT_FALSE(monitor->isInsideTriggerZone());
    EXPECT_EQ(calls, "E") << "stop calls neither callback";
    monitor->start();
    EXPECT_EQ(calls, "E") << "no check at start";
    monitor->check();
    EXPECT_EQ(calls, "EE");
}

TEST_F(EdgeMonitorTest, StartInstallsTwoMonitorsAndStopRemovesThem)
{
    make(ScreenEdge::bottom);
    monitor->start();
    EXPECT_EQ(pointer.monitorCount(), 2);
    EXPECT_TRUE(monitor->isStarted());
    monitor->start();
    EXPECT_EQ(pointer.monitorCount(), 2) << "a restart does not add monitors";
    monitor->stop();
    EXPECT_EQ(pointer.monitorCount(), 0);
    EXPECT_FALSE(monitor->isStarted());
    pointer.moveTo({500, 0});
    EXPECT_EQ(calls, "");
}

TEST_F(EdgeMonitorTest, MonitorsShareOnePollThatAloneFindsTheStrip)
{
    make(ScreenEdge::left);
    std::string rightCalls;
    LumarelConfig config;
    config.edge = ScreenEdge::right;
    config.isEnabled = true;
    EdgeMonitor right(
        config, [&] { rightCalls += "E"; }, [&] { rightCalls += "X"; }, &pointer, &screens);
    monitor->start();
    right.start();
    EXPECT_EQ(pointer.pollCount(), 2);
    EXPECT_EQ(pointer.pollIntervalMs(), EdgeMonitor::pollIntervalMs);

    // Placed without an event: only the poll's timer sees it.
    pointer.place({0, 500});
    ASSERT_TRUE(waitUntil([this] { return calls == "E"; }, 2000));
    pointer.place({1919, 500});
    ASSERT_TRUE(waitUntil([&] { return calls == "EX" && rightCalls == "E"; }, 2000));

    right.stop();
    monitor->stop();
    EXPECT_EQ(pointer.pollCount(), 0);
    EXPECT_EQ(pointer.pollIntervalMs(), 0) << "no timer runs once nothing is watched";
}

TEST_F(EdgeMonitorTest, EventsOfOtherKindsDoNotCheckButDragsDo)
{
    make(ScreenEdge::left);
    monitor->start();
    pointer.place({0, 500});
    pointer.send(PointerEventType::rightMouseDown);
    pointer.send(PointerEventType::flagsChanged);
    EXPECT_EQ(calls, "");
    pointer.send(PointerEventType::leftMouseDragged);
    EXPECT_EQ(calls, "E");
    pointer.place({300, 500});
    pointer.send(PointerEventType::otherMouseDragged, true);
    EXPECT_EQ(calls, "EX");
}

TEST_F(EdgeMonitorTest, MonitorsThatCannotBeInstalledLeaveThePoll)
{
    pointer.refuseMonitors(true);
    make(ScreenEdge::left);
    monitor->start();
    EXPECT_TRUE(monitor->isStarted());
    pointer.place({0, 500});
    monitor->check();
    EXPECT_EQ(calls, "E");
}

TEST_F(EdgeMonitorTest, ACallbackMayStopTheMonitor)
{
    LumarelConfig config;
    config.edge = ScreenEdge::left;
    config.isEnabled = true;
    bool entered = false;
    monitor = std::make_unique<EdgeMonitor>(
        config,
        [&] {
            entered = true;
            monitor->stop();
        },
        nullptr, &pointer, &screens);
    monitor->start();
    pointer.moveTo({0, 500});
    EXPECT_TRUE(entered);
    EXPECT_EQ(pointer.monitorCount(), 0);
}

} // namespace

} // namespace lumarel
