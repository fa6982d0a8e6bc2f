#include "dockview/SpringValue.h"

#include "dockview/SpringClock.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace lumarel {

namespace {

// Steps a spring in fixed frames until it rests; the largest value seen and the frames it took.
struct SpringRun
{
    double peak = 0;
    int frames = 0;
};

SpringRun settle(SpringValue& spring)
{
    SpringRun run {spring.value(), 0};
    while (run.frames < 10000) {
        spring.step(1.0 / 60);
        ++run.frames;
        run.peak = std::max(run.peak, spring.value());
        if (spring.value() == spring.target())
            break;
    }
    return run;
}

TEST(SpringValueTest, SettlesOnTheTargetForBothSprings)
{
    struct Case
    {
        const char* name;
        SpringValue::Parameters parameters;
        double from;
        double to;
    };
    const Case cases[] = {
        {"magnification", {1, 280, 22}, 1.0, 1.75},
        {"magnification back", {1, 280, 22}, 1.75, 1.0},
        {"insertion gap", SpringValue::Parameters::fromResponse(0.16, 0.85), 0.0, 48.0},
        {"insertion gap closing", SpringValue::Parameters::fromResponse(0.16, 0.85), -60.0, 0.0},
    };
    for (const Case& c : cases) {
        SpringValue spring(c.from, c.parameters);
        spring.setTarget(c.to);
        const SpringRun run = settle(spring);
        EXPECT_DOUBLE_EQ(spring.value(), c.to) << c.name;
        EXPECT_LT(run.frames, 10000) << c.name;
        spring.setValue(c.from);
    }
}

TEST(SpringValueTest, UnderdampedSpringsOvershootALittle)
{
    // Damping 22 against stiffness 280 is below critical (2·√280 ≈ 33.5): a small overshoot.
    SpringValue spring(1.0, {1, 280, 22});
    spring.setTarget(1.75);
    const SpringRun run = settle(spring);
    EXPECT_GT(run.peak, 1.75);
    EXPECT_LT(run.peak, 1.75 + 0.75 * 0.2);
}

TEST(SpringValueTest, FramesComeOnlyWhileMoving)
{
    FakeClock time;
    SpringClock clock(time);
    SpringValue spring(0, SpringValue::Parameters::fromResponse(0.16, 0.85), &clock);
    spring.setTarget(0);
    EXPECT_FALSE(spring.isMoving());
    EXPECT_EQ(time.pendingCount(), 0);
    spring.setTarget(10);
    EXPECT_TRUE(spring.isMoving());
    EXPECT_EQ(time.pendingCount(), 1) << "one frame at a time";
    int frames = 0;
    while (spring.isMoving() && frames < 10000) {
        time.stepFrames(1);
        ++frames;
    }
    EXPECT_DOUBLE_EQ(spring.value(), 10);
    EXPECT_EQ(time.pendingCount(), 0) << "no frame once at rest";
    spring.setTarget(-10);
    spring.setValue(3);
    EXPECT_FALSE(spring.isMoving());
    EXPECT_EQ(time.pendingCount(), 0);
    EXPECT_DOUBLE_EQ(spring.value(), 3);
}

TEST(SpringValueTest, StalledFrameDoesNotThrowTheValueAway)
{
    SpringValue spring(0, {1, 280, 22});
    spring.setTarget(1);
    spring.step(30); // an event loop that stood still for half a minute
    EXPECT_GE(spring.value(), 0);
    EXPECT_LE(spring.value(), 1.5);
}

// The springs of a panel share one clock: it runs only while one of them moves, each settles at its own
// target, and a spring that goes away while moving leaves the clock.
TEST(SpringValueTest, SpringsOnOneClockEachSettleAtTheirTarget)
{
    FakeClock time;
    SpringClock clock(time);
    SpringValue scale(1.0, {1, 280, 22}, &clock);
    SpringValue gap(0.0, SpringValue::Parameters::fromResponse(0.16, 0.85), &clock);
    auto leaving = std::make_unique<SpringValue>(0.0, SpringValue::Parameters {1, 280, 22}, &clock);
    EXPECT_FALSE(clock.isRunning());

    scale.setTarget(1.75);
    gap.setTarget(-48);
    leaving->setTarget(10);
    EXPECT_TRUE(clock.isRunning());
    EXPECT_EQ(clock.movingCount(), 3);
    int frames = 0;
    int reports = 0;
    QObject::connect(&clock, &SpringClock::advanced, [&reports] { ++reports; });
    clock.advance(1.0 / 60);
    leaving.reset();
    EXPECT_EQ(clock.movingCount(), 2);
    while (clock.isRunning() && frames < 10000) {
        clock.advance(1.0 / 60);
        ++frames;
    }
    EXPECT_LT(frames, 120) << "both settle within two seconds";
    EXPECT_EQ(scale.value(), 1.75);
    EXPECT_EQ(gap.value(), -48);
    EXPECT_FALSE(scale.isMoving());
    EXPECT_FALSE(gap.isMoving());
    EXPECT_EQ(reports, frames + 1) << "one report per frame, however many springs moved";

    // Driven by the frames of the program's clock: it stops by itself once everything rests.
    scale.setTarget(1.0);
    EXPECT_TRUE(clock.isRunning());
    reports = 0;
    frames = 0;
    while (clock.isRunning() && frames < 10000) {
        time.stepFrames(1);
        ++frames;
    }
    EXPECT_EQ(scale.value(), 1.0);
    EXPECT_EQ(reports, frames) << "one report per frame of the clock";
    EXPECT_EQ(time.pendingCount(), 0);
}

// A view that waits for the next frame to paint learns when no frame will come: when the last spring
// settles in a frame, is set to rest, or goes away.
TEST(SpringValueTest, TheClockSaysWhenItStops)
{
    FakeClock time;
    SpringClock clock(time);
    int stops = 0;
    QObject::connect(&clock, &SpringClock::stopped, [&stops] { ++stops; });
    SpringValue spring(0.0, {1, 280, 22}, &clock);
    spring.setTarget(1);
    while (clock.isRunning())
        clock.advance(1.0 / 60);
    EXPECT_EQ(stops, 1) << "settled in a frame";

    spring.setTarget(2);
    spring.setValue(2);
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(stops, 2) << "set to rest";

    auto leaving = std::make_unique<SpringValue>(0.0, SpringValue::Parameters {1, 280, 22}, &clock);
    leaving->setTarget(5);
    leaving.reset();
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(stops, 3) << "went away";
    clock.advance(1.0 / 60);
    EXPECT_EQ(stops, 3) << "a frame with nothing moving reports nothing";
}

// While the pointer moves, its events carry the frames: a frame nearly due is taken with the event, the
// springs step by the time that really passed, and the timed frame waits a little longer for the next
// event; once the events stop, timed frames go on at their usual pace. A frame never comes more often
// than the pointer's events would make it.
TEST(SpringValueTest, PointerEventsCarryTheFramesWhileTheyCome)
{
    FakeClock time;
    SpringClock clock(time);
    int reports = 0;
    QObject::connect(&clock, &SpringClock::advanced, [&reports] { ++reports; });
    SpringValue spring(1.0, {1, 280, 22}, &clock);
    SpringValue expected(1.0, {1, 280, 22});
    clock.inputArrived();
    EXPECT_EQ(time.pendingCount(), 0) << "nothing moves: an event asks for no frame";

    spring.setTarget(1.75);
    expected.setTarget(1.75);
    time.advance(0.005);
    clock.inputArrived();
    EXPECT_EQ(reports, 0) << "5 ms after the last frame: too early";
    time.advance(0.009);
    clock.inputArrived();
    ASSERT_EQ(reports, 1) << "14 ms: the event takes the frame";
    expected.step(0.014);
    EXPECT_NEAR(spring.value(), expected.value(), 1e-12);
    EXPECT_EQ(time.pendingCount(), 1) << "one timed frame still waits";
    clock.inputArrived();
    EXPECT_EQ(reports, 1) << "a second event at once makes no second frame";

    time.advance(Clock::frameInterval);
    EXPECT_EQ(reports, 1) << "the timed frame waits longer for the next event";
    time.advance(0.5 * Clock::frameInterval);
    ASSERT_EQ(reports, 2) << "no event came: the timed frame";
    expected.step(1.5 * Clock::frameInterval);
    EXPECT_NEAR(spring.value(), expected.value(), 1e-12);
    time.advance(Clock::frameInterval);
    EXPECT_EQ(reports, 3) << "then one frame every interval";

    while (clock.isRunning())
        time.stepFrames(1);
    EXPECT_DOUBLE_EQ(spring.value(), 1.75);
    EXPECT_EQ(time.pendingCount(), 0);
    time.advance(1);
    clock.inputArrived();
    EXPECT_EQ(time.pendingCount(), 0) << "at rest, events ask for nothing";
}

} // namespace

} // namespace lumarel
