#include "platform/Clock.h"

#include "support/EventLoop.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace lumarel {

namespace {

// The desktop clock's steps on the real event loop: each runs once at its time, never after it was
// cancelled or its context went, and a step may end its own context or cancel another step.
TEST(SystemClockTest, StepsRunOnceUnlessCancelledOrTheirContextWent)
{
    const std::unique_ptr<Clock> clock = Clock::createSystem();
    int ran = 0;
    int cancelledRan = 0;
    int orphanRan = 0;
    const Clock::TaskRef task = clock->asyncAfter(0.001, [&ran] { ++ran; });
    const Clock::TaskRef cancelled = clock->asyncAfter(0.001, [&cancelledRan] { ++cancelledRan; });
    cancelled->cancel();
    auto context = std::make_unique<QObject>();
    clock->asyncAfter(
        0.001, [&orphanRan] { ++orphanRan; }, context.get());
    context.reset();

    // A step that deletes its own context, and one that cancels a later step.
    auto* owner = new QObject;
    bool ownerGone = false;
    QObject::connect(owner, &QObject::destroyed, [&ownerGone] { ownerGone = true; });
    clock->asyncAfter(
        0, [owner] { delete owner; }, owner);
    int laterRan = 0;
    const Clock::TaskRef later = clock->asyncAfter(0.2, [&laterRan] { ++laterRan; });
    bool cancellerRan = false;
    clock->asyncAfter(0.002, [&cancellerRan, later] {
        later->cancel();
        cancellerRan = true;
    });

    ASSERT_TRUE(waitUntil([&] { return ran == 1 && ownerGone && cancellerRan; }));
    EXPECT_TRUE(task->hasRun());
    task->cancel(); // harmless once it ran
    // A step due after all the others: once it ran, every one of them was due.
    bool lastRan = false;
    const Clock::TaskRef last = clock->asyncAfter(0.3, [&lastRan] { lastRan = true; });
    ASSERT_TRUE(waitUntil([&lastRan] { return lastRan; }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cancelledRan, 0);
    EXPECT_EQ(orphanRan, 0);
    EXPECT_EQ(laterRan, 0);
    EXPECT_FALSE(later->hasRun());
}

} // namespace

} // namespace lumarel
