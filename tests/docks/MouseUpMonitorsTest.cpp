#include "docks/MouseUpMonitors.h"

#include "support/EventLoop.h"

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
    const std::unique_ptr<MouseUpMonitors> desktop = MouseUpMonitors::makeDesktop();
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

TEST(MouseUpMonitorsTest, GlobalMonitorSeesTheButtonGoUp)
{
    Qt::MouseButtons buttons = Qt::NoButton;
    int reads = 0;
    const std::unique_ptr<MouseUpMonitors> desktop = MouseUpMonitors::makeDesktop([&buttons, &reads] {
        ++reads;
        return buttons;
    });
    MouseUpMonitors& monitors = *desktop;
    // The poll has looked at the buttons again since they were last set.
    const auto polled = [&reads] {
        const int before = reads;
        return waitUntil([&] { return reads > before; });
    };
    int calls = 0;
    const MouseUpMonitors::Token token
        = monitors.addLeftMouseUpMonitor(MouseUpMonitors::Scope::global, [&calls] { ++calls; });
    ASSERT_TRUE(polled());
    EXPECT_EQ(calls, 0);
    buttons = Qt::LeftButton | Qt::RightButton;
    ASSERT_TRUE(polled());
    buttons = Qt::LeftButton;
    ASSERT_TRUE(polled());
    EXPECT_EQ(calls, 0);
    buttons = Qt::NoButton;
    EXPECT_TRUE(waitUntil([&calls] { return calls == 1; }));
    monitors.removeMonitor(token);

    // A monitor still in place sees the next click; the removed one does not.
    int laterCalls = 0;
    const MouseUpMonitors::Token later
        = monitors.addLeftMouseUpMonitor(MouseUpMonitors::Scope::global, [&laterCalls] { ++laterCalls; });
    buttons = Qt::LeftButton;
    ASSERT_TRUE(polled());
    buttons = Qt::NoButton;
    EXPECT_TRUE(waitUntil([&laterCalls] { return laterCalls == 1; }));
    EXPECT_EQ(calls, 1);
    monitors.removeMonitor(later);
}

} // namespace
} // namespace lumarel
