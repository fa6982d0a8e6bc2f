/*
 * Checks how a dock edge is derived from the space that panel windows reserve, first as a plain
 * function over strut lists, then live against a private X server. PanelOnDisplay starts that
 * server, points DISPLAY at it and plays the panel over an xcb connection of its own, so the live
 * tests call start() before they create the preferences. They then change the panel and wait until
 * orientation(), or a report through watchChanges, shows the new edge.
 */
#include "platform/linux/X11SystemDockPreferences.h"
#include "support/EventLoop.h"
#include "support/OwnDesktop.h"
#include "support/ScopedEnvironment.h"

#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace lumarel {

namespace {

using Strut = X11SystemDockPreferences::Strut;

// Every wait here only bounds a hang.
constexpr int hangLimitMs = 60000;

// A reservation at the top never names an edge. Of {0, 0, 0, 30} and {0, 70, 0, 0} the 70 is
// larger, so the answer is right; with 40 against 40 the first in the list decides.
TEST(X11SystemDockPreferencesTest, EdgeOfTheLargestReservationBesidesTheTop)
{
    const struct
    {
        const char* label;
        // The order within a strut is left, right, top, bottom, so {0, 56, 0, 0} reserves 56 at
        // the right.
        QList<Strut> struts;
        std::optional<QString> edge;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"bottomPanel", {{0, 0, 0, 48}}, QStringLiteral("bottom")},
        {"leftDock", {{64, 0, 0, 0}}, QStringLiteral("left")},
        {"rightDock", {{0, 56, 0, 0}}, QStringLiteral("right")},
        {"topBarOnly", {{0, 0, 32, 0}}, std::nullopt},
        {"topBarAndLeftDock", {{0, 0, 32, 0}, {60, 0, 0, 0}}, QStringLiteral("left")},
        {"largerWins", {{0, 0, 0, 30}, {0, 70, 0, 0}}, QStringLiteral("right")},
        {"tieGoesToTheEarlierWindow", {{0, 0, 0, 40}, {40, 0, 0, 0}}, QStringLiteral("bottom")},
        {"emptyStruts", {{0, 0, 0, 0}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(X11SystemDockPreferences::edgeOfReservedSpace(c.struts), c.edge) << c.label;
}

TEST(X11SystemDockPreferencesTest, NoDisplayMeansNoDock)
{
    // The environment belongs to the whole process, so the old value is put back for the tests
    // that follow.
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    X11SystemDockPreferences preferences;
    EXPECT_FALSE(preferences.orientation().isValid());
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
}

// A private X server and a panel window on it, made the way a desktop panel makes itself.
class PanelOnDisplay
{
public:
    // DISPLAY has to be set before xcb_connect, which takes the display name from it when given
    // nullptr.
    bool start()
    {
        const std::optional<QString> display
            = startOwnXServer(m_server, QStringLiteral("800x600"), hangLimitMs);
        if (!display)
            return false;
        m_environment.set("DISPLAY", *display);
        m_x = xcb_connect(nullptr, nullptr);
        // xcb_connect reports failure through this flag, not through a null pointer, so the
        // destructor disconnects a failed connection as well.
        if (xcb_connection_has_error(m_x))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        return true;
    }

    ~PanelOnDisplay()
    {
        // Null only when the server never came up. The connection is closed before its server is
        // stopped.
        if (m_x)
            xcb_disconnect(m_x);
        stopOwnProcess(m_server);
    }

    uint32_t atom(const char* name)
    {
        // The 0 asks the server to create the atom if nobody has used the name yet. The call
        // blocks until the reply is in.
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, uint16_t(std::strlen(name)), name), nullptr);
        const uint32_t atom = reply ? reply->atom : 0;
        // Replies of xcb are allocated with malloc and belong to the caller; free accepts null.
        std::free(reply);
        return atom;
    }

    uint32_t makePanel(bool asDock = true)
    {
        // The window covers the bottom strip of the 800x600 screen (560 + 40 = 600) and stays
        // unmapped until map(). Its place does not decide the edge: the tests move the edge
        // through reserve() alone. With asDock false nothing is synced here, so the request may go
        // out only with a later call.
        const uint32_t window = xcb_generate_id(m_x);
        const uint32_t overrideRedirect = 1;
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, window, m_root, 0, 560, 800, 40, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        if (asDock)
            makeDock(window);
        return window;
    }

    void makeDock(uint32_t window)
    {
        const uint32_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(
            m_x, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        sync();
    }

    void reserve(uint32_t window, uint32_t left, uint32_t bottom)
    {
        // Left and bottom go to indexes 0 and 3, the same order as in Strut. The eight values
        // after them, the ranges along the edges, stay 0.
        const uint32_t strut[12] = {left, 0, 0, bottom, 0, 0, 0, 0, 0, 0, 0, 0};
        xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT_PARTIAL"),
            XCB_ATOM_CARDINAL, 32, 12, strut);
        sync();
    }
    void map(uint32_t window)
    {
        xcb_map_window(m_x, window);
        sync();
    }
    void unmap(uint32_t window)
    {
        xcb_unmap_window(m_x, window);
        sync();
    }

private:
    // A round trip: everything sent before has been handled by the server (and its events sent out).
    void sync() { std::free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr)); }

    QProcess m_server;
    ScopedEnvironment m_environment;
    xcb_connection_t* m_x = nullptr;
    uint32_t m_root = 0;
};

TEST(X11SystemDockPreferencesTest, FollowsThePanelAndRereadsOnlyWhenSomethingChanged)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is needed (scripts/setup.sh installs it)";
    PanelOnDisplay display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";

    X11SystemDockPreferences preferences;
    // Reading once before the panel exists means that the edge found later must come from a new
    // scan.
    EXPECT_FALSE(preferences.orientation().isValid()) << "no panel yet";

    const uint32_t panel = display.makePanel();
    display.reserve(panel, 0, 40);
    display.map(panel);
    // The check every 2 s: the events of the map make it read the windows again.
    const auto edgeSoon = [&](const QVariant& wanted) {
        return waitUntil([&] { return preferences.orientation() == wanted; }, hangLimitMs);
    };
    EXPECT_TRUE(edgeSoon(QStringLiteral("bottom")));

    // Nothing changed: the answer comes from what was read, without a new scan.
    const int scans = preferences.scanCount();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(preferences.orientation(), QVariant(QStringLiteral("bottom")));
    EXPECT_EQ(preferences.scanCount(), scans);

    // The panel moves its reservation to the left edge, then goes away.
    display.reserve(panel, 48, 0);
    EXPECT_TRUE(edgeSoon(QStringLiteral("left")));
    // Unmapping leaves the strut property on the window, so an unmapped panel must be ignored
    // despite it, and mapping it again brings back left without another reserve().
    display.unmap(panel);
    EXPECT_TRUE(edgeSoon(QVariant()));
    display.map(panel);
    EXPECT_TRUE(edgeSoon(QStringLiteral("left")));
}

TEST(X11SystemDockPreferencesTest, AWindowThatBecomesADockAfterItWasMappedIsFound)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is needed (scripts/setup.sh installs it)";
    PanelOnDisplay display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";

    X11SystemDockPreferences preferences;
    EXPECT_FALSE(preferences.orientation().isValid());
    // The orientation is invalid already, so only a higher scan count proves that the windows were
    // read again before the type is set.
    const int scans = preferences.scanCount();
    const uint32_t window = display.makePanel(false);
    display.map(window);
    // Read while the window is still an ordinary one, as a check at the wrong moment would.
    EXPECT_TRUE(
        waitUntil([&] { return !preferences.orientation().isValid() && preferences.scanCount() > scans; },
            hangLimitMs));

    // The reservation is set before the type, so it is already there once the window counts as a
    // dock.
    display.reserve(window, 48, 0);
    display.makeDock(window);
    EXPECT_TRUE(waitUntil(
        [&] { return preferences.orientation() == QVariant(QStringLiteral("left")); }, hangLimitMs));
}

TEST(X11SystemDockPreferencesTest, WindowEventsReportThePanelWithoutBeingAsked)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is needed (scripts/setup.sh installs it)";
    PanelOnDisplay display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";

    X11SystemDockPreferences preferences;
    EXPECT_FALSE(preferences.orientation().isValid());
    int reports = 0;
    ASSERT_TRUE(preferences.watchChanges([&] { ++reports; }));

    // Only the reports are waited for: nothing reads the windows until one has come.
    const auto reportedEdge = [&]() -> std::optional<QVariant> {
        // Only a report after this point ends the wait. On a timeout the result is nullopt, which
        // differs even from an invalid QVariant, so a hang is not mistaken for a panel that went
        // away.
        const int before = reports;
        if (!waitUntil([&] { return reports > before; }, hangLimitMs))
            return std::nullopt;
        return preferences.orientation();
    };
    const uint32_t panel = display.makePanel();
    display.reserve(panel, 0, 40);
    display.map(panel);
    EXPECT_EQ(reportedEdge(), QVariant(QStringLiteral("bottom")));
    display.reserve(panel, 48, 0);
    EXPECT_EQ(reportedEdge(), QVariant(QStringLiteral("left")));
    display.unmap(panel);
    EXPECT_EQ(reportedEdge(), QVariant());

    // A window that only becomes a dock later is reported too.
    const uint32_t late = display.makePanel(false);
    display.map(late);
    display.reserve(late, 0, 30);
    display.makeDock(late);
    EXPECT_EQ(reportedEdge(), QVariant(QStringLiteral("bottom")));

    // Stopped: the connection is no longer listened to.
    ASSERT_TRUE(preferences.watchChanges(nullptr));
    // Lets reports that were already queued arrive before the count is taken, so that they are not
    // held against the stop.
    drainEvents();
    const int afterStop = reports;
    display.map(panel);
    // Asking still works without the reports. Both docks are mapped now, and the panel's 48 at the
    // left beats the 30 at the bottom.
    EXPECT_TRUE(waitUntil(
        [&] { return preferences.orientation() == QVariant(QStringLiteral("left")); }, hangLimitMs));
    EXPECT_EQ(reports, afterStop);
}

} // namespace

} // namespace lumarel
