#include "platform/Waker.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

namespace lumarel {
namespace {

// Counts its wakes until told to stop; a run's loop over its flags, in small.
QCoro::Task<> countWakes(Waker& waker, int& wakes, const bool& stop)
{
    while (!stop) {
        co_await waker.next();
        ++wakes;
    }
}

// Busy with `first` while `second`'s wake arrives, then waits for `second`.
QCoro::Task<> waitInTurn(Waker& first, Waker& second, bool& done)
{
    co_await first.next();
    co_await second.next();
    done = true;
}

TEST(WakerTest, AWakeResumesTheWaiterFromTheEventLoopNeverInsideTheCaller)
{
    Waker waker;
    int wakes = 0;
    bool stop = false;
    QCoro::Task<> counting = countWakes(waker, wakes, stop);

    // Wakes come from callbacks that may still be using what the waiter would tear down.
    waker.wake();
    EXPECT_EQ(wakes, 0);
    ASSERT_TRUE(waitUntil([&] { return wakes >= 1; }));

    const int before = wakes;
    waker.wake();
    EXPECT_EQ(wakes, before);
    ASSERT_TRUE(waitUntil([&] { return wakes > before; }));

    stop = true;
    waker.wake();
    ASSERT_TRUE(waitUntil([&] { return counting.isReady(); }));
}

TEST(WakerTest, AWakeThatCameWhileTheWaiterWasBusyElsewhereIsKept)
{
    Waker first;
    Waker second;
    int delivered = 0;
    QObject::connect(&second, &Waker::woken, [&delivered] { ++delivered; });
    bool done = false;
    QCoro::Task<> waiting = waitInTurn(first, second, done);

    second.wake();
    ASSERT_TRUE(waitUntil([&] { return delivered == 1; }));
    first.wake();
    EXPECT_TRUE(waitUntil([&] { return done; }));
}

} // namespace
} // namespace lumarel
