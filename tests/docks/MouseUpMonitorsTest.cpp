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
    const std::unique_ptr<MouseUpMonitors> desktop
        = MouseUpMonitors::makeDesktop([&buttons] { return buttons; });
    MouseUpMonitors& monitors = *desktop;
    int calls = 0;
    const MouseUpMonitors::Token token
        = monitors.addLeftMouseUpMonitor(MouseUpMonitors::Scope::global, [&calls] { ++calls; });
    drainEvents(60);
    EXPECT_EQ(calls, 0);
    buttons = Qt::LeftButton | Qt::RightButton;
    drainEvents(60);
    buttons = Qt::LeftButton;
    drainEvents(60);
    EXPECT_EQ(calls, 0);
    buttons = Qt::NoButton;
    EXPECT_TRUE(waitUntil([&calls] { return calls == 1; }));
    monitors.removeMonitor(token);
    buttons = Qt::LeftButton;
    drainEvents(60);
    buttons = Qt::NoButton;
    drainEvents(60);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace lumarel
