#include "app/RequestedWindowFrame.h"

#include "support/EventLoop.h"
#include "support/FakeClock.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

const QRect before(200, 100, 500, 600);
const QRect asked(50, 100, 500, 640);
const QRect elsewhere(400, 50, 500, 600);

// A shown window; the offscreen window system puts it where it is asked, and reports that later.
class RequestedWindowFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setGeometry(before);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    }

    // The window system puts the window at `frame` of its own accord (the user drags it, the window
    // manager fits it), and the report reaches the widget.
    void moveBySystem(const QRect& frame)
    {
        window.windowHandle()->setGeometry(frame);
        ASSERT_TRUE(waitUntil([&] { return window.geometry() == frame; }));
    }

    FakeClock clock;
    QWidget window;
    RequestedWindowFrame frames {clock};
};

TEST_F(RequestedWindowFrameTest, OnceTheWindowIsWhereItWasAskedItsOwnMovesAreAnswered)
{
    frames.request(window, asked);
    EXPECT_EQ(frames.frame(window), asked);
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle()->geometry() == asked; }));
    drainEvents();
    moveBySystem(elsewhere);
    EXPECT_EQ(frames.frame(window), elsewhere);
}

TEST_F(RequestedWindowFrameTest, AFrameTheWindowNeverGetsIsAnsweredUntilItSettles)
{
    frames.request(window, asked);
    moveBySystem(elsewhere);
    clock.advance(RequestedWindowFrame::settleSeconds - 1);
    EXPECT_EQ(frames.frame(window), asked);
    clock.advance(1);
    EXPECT_EQ(frames.frame(window), elsewhere);
}

TEST_F(RequestedWindowFrameTest, AHiddenWindowIsWhereItWasAsked)
{
    window.hide();
    frames.request(window, asked);
    window.setGeometry(elsewhere);
    EXPECT_EQ(frames.frame(window), elsewhere);
}

} // namespace
} // namespace lumarel
