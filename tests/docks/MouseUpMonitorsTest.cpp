#include "docks/MouseUpMonitors.h"

#include "support/EventLoop.h"
#include "support/FakePointerState.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

void sendRelease(QWindow& window, Qt::MouseButton button)
{
    QMouseEvent release(
        QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

TEST(MouseUpMonitorsTest, LocalMonitorSeesLeftReleasesInOurWindowsUntilRemoved)
{
    FakePointerState pointer;
    const std::unique_ptr<MouseUpMonitors> desktop = MouseUpMonitors::makeDesktop(pointer);
    MouseUpMonitors& monitors = *desktop;
    QWindow window;
    int calls = 0;
    const MouseUpMonitors::Token token
        = monitors.addLeftMouseUpMonitor(MouseUpMonitors::Scope::local, [&calls] { ++calls; });
    sendRelease(window, Qt::LeftButton);
    sendRelease(window, Qt::RightButton);
    EXPECT_EQ(calls, 1);
    monitors.removeMonitor(token);
    sendRelease(window, Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(calls, 1);
}

// The buttons as the display server has them: a press made in another program (the drag of a file from
// it) counts, which this program's own view of the buttons never sees.
TEST(MouseUpMonitorsTest, GlobalMonitorSeesTheButtonGoUpAnywhere)
{
    FakePointerState pointer;
    pointer.setButtonsHeldNow(Qt::NoButton);
    const std::unique_ptr<MouseUpMonitors> desktop = MouseUpMonitors::makeDesktop(pointer);
    MouseUpMonitors& monitors = *desktop;
    // The poll has looked at the buttons again since they were last set.
    const auto polled = [&pointer] {
        const int before = pointer.buttonsHeldNowReads();
        return waitUntil([&] { return pointer.buttonsHeldNowReads() > before; });
    };
    int calls = 0;
    const MouseUpMonitors::Token token
        = monitors.addLeftMouseUpMonitor(MouseUpMonitors::Scope::global, [&calls] { ++calls; });
    ASSERT_TRUE(polled());
    EXPECT_EQ(calls, 0);
    pointer.setButtonsHeldNow(Qt::LeftButton | Qt::RightButton);
    ASSERT_TRUE(polled());
    pointer.setButtonsHeldNow(Qt::LeftButton);
    ASSERT_TRUE(polled());
    EXPECT_EQ(calls, 0);
    pointer.setButtonsHeldNow(Qt::NoButton);
    EXPECT_TRUE(waitUntil([&calls] { return calls == 1; }));
    monitors.removeMonitor(token);

    // A monitor still in place sees the next click; the removed one does not.
    int laterCalls = 0;
    const MouseUpMonitors::Token later
        = monitors.addLeftMouseUpMonitor(MouseUpMonitors::Scope::global, [&laterCalls] { ++laterCalls; });
    pointer.setButtonsHeldNow(Qt::LeftButton);
    ASSERT_TRUE(polled());
    pointer.setButtonsHeldNow(Qt::NoButton);
    EXPECT_TRUE(waitUntil([&laterCalls] { return laterCalls == 1; }));
    EXPECT_EQ(calls, 1);
    monitors.removeMonitor(later);
}

} // namespace
} // namespace lumarel
