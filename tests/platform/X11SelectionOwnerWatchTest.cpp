/*
 * Runs a selection watch against a private Xvfb server while a second X connection takes and loses
 * the selection. The callback appends "+" or "-" to a string, so the order and number of reports
 * can be compared, and isOwned() gives the current state. The server has to start first and must
 * outlive the watch.
 */
#include "platform/linux/X11SelectionOwnerWatch.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <string>

#include <X11/Xlib.h>

namespace lumarel {

namespace {

// A selection of a display of the test's own, taken and given up by another client, as a compositor or
// tray would.
TEST(X11SelectionOwnerWatchTest, ReportsEachChangeOfHands)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is needed (scripts/setup.sh installs it)";
    QProcess server;
    const std::optional<QString> display = startOwnXServer(server, QStringLiteral("640x480"), 20000);
    ASSERT_TRUE(display) << "Xvfb did not start";
    const QByteArray name = display->toLatin1();

    std::string seen;
    // The name goes in without a screen number, while the owner below takes _NET_WM_CM_S0, the one
    // of screen 0.
    std::unique_ptr<X11SelectionOwnerWatch> watch = X11SelectionOwnerWatch::open(
        name, QByteArrayLiteral("_NET_WM_CM_S"), [&](bool owned) { seen += owned ? "+" : "-"; });
    ASSERT_TRUE(watch);
    EXPECT_FALSE(watch->isOwned());

    enum class End
    {
        windowDestroyed,
        clientGone,
    };
    for (const End end : {End::windowDestroyed, End::clientGone}) {
        SCOPED_TRACE(int(end));
        seen.clear();
        Display* owner = XOpenDisplay(name.constData());
        ASSERT_TRUE(owner);
        const Window window = XCreateSimpleWindow(owner, DefaultRootWindow(owner), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(owner, XInternAtom(owner, "_NET_WM_CM_S0", False), window, CurrentTime);
        // Xlib buffers requests; without this they could stay in the owner's buffer and the wait
        // would run out.
        XSync(owner, False);
        EXPECT_TRUE(waitUntil([&] { return watch->isOwned(); }));
        if (end == End::windowDestroyed) {
            XDestroyWindow(owner, window);
            XSync(owner, False);
        } else {
            XCloseDisplay(owner);
        }
        EXPECT_TRUE(waitUntil([&] { return !watch->isOwned(); }));
        EXPECT_EQ(seen, "+-");
        // In the other case the connection was closed above, and a second close would use a freed
        // Display.
        if (end == End::windowDestroyed)
            XCloseDisplay(owner);
    }
    watch.reset(); // before its server goes, which Xlib would not survive
    stopOwnProcess(server);
}

} // namespace

} // namespace lumarel
