#include "platform/linux/LinuxPointerState.h"

#include "platform/ScreenGeometry.h"
#include "support/EventLoop.h"
#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace lumarel {

namespace {

constexpr PointerEventMask moved = pointerEventMask(PointerEventType::mouseMoved);
constexpr PointerEventMask dragged = pointerEventMask(PointerEventType::leftMouseDragged);
constexpr PointerEventMask flags = pointerEventMask(PointerEventType::flagsChanged);

// The one poll over a desktop that counts what it is asked.
class LinuxPointerStateTest : public ::testing::Test
{
protected:
    LinuxPointerState::Source source()
    {
        return {[this] {
                    ++positionReads;
                    return position;
                },
            [this] {
                ++modifierReads;
                return modifiers;
            },
            [this] { return buttons; }, {}, [] { return std::unique_ptr<PointerActivity>(); }};
    }

    QPoint position {500, 500};
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    int positionReads = 0;
    int modifierReads = 0;
    FixedScreenGeometry screens {{QRect(0, 0, 1920, 1080)}};
    FakeClock clock;
    LinuxPointerState pointer {screens, clock, source()};
};

// Each watcher says how often it must look; the poll runs at the quickest of those present and stops
// when nobody watches.
TEST_F(LinuxPointerStateTest, PollRunsAtTheShortestIntervalAskedFor)
{
    const PointerState::MonitorToken strip = pointer.addGlobalMonitor(moved, 80, [](const PointerEvent&) {});
    const PointerState::MonitorToken stripPoll = pointer.addPoll(80, [] {});
    EXPECT_EQ(pointer.pollIntervalMs(), 80) << "edge strips alone look every 0.08 s";

    const PointerState::MonitorToken panel = pointer.addGlobalMonitor(moved, 30, [](const PointerEvent&) {});
    EXPECT_EQ(pointer.pollIntervalMs(), 30) << "a shown panel's monitor looks faster";
    pointer.removeMonitor(panel);
    EXPECT_EQ(pointer.pollIntervalMs(), 80) << "and the poll slows down again when it goes";

    const PointerState::MonitorToken local = pointer.addLocalMonitor(moved, [](const PointerEvent&) {});
    EXPECT_EQ(pointer.pollIntervalMs(), 80) << "local events need no poll";
    pointer.removeMonitor(strip);
    pointer.removeMonitor(stripPoll);
    EXPECT_EQ(pointer.pollIntervalMs(), 0);
    pointer.removeMonitor(local);
}

// The first look comes on the next turn of the event loop, not a whole interval after the start.
TEST_F(LinuxPointerStateTest, APollThatStartsLooksOnTheNextTurn)
{
    int ticks = 0;
    const PointerState::MonitorToken first = pointer.addPoll(80, [&] { ++ticks; });
    const PointerState::MonitorToken second = pointer.addPoll(80, [&] { ++ticks; });
    EXPECT_EQ(ticks, 0) << "nothing runs inside addPoll";
    drainEvents();
    EXPECT_EQ(ticks, 2) << "one early tick for the poll, which serves both";
    pointer.removeMonitor(first);
    pointer.removeMonitor(second);
}

// However many watchers there are, a tick asks the desktop for the pointer once, and for the modifier
// keys only while a monitor watches them.
TEST_F(LinuxPointerStateTest, ATickReadsThePointerOnceAndModifiersOnlyWhenWatched)
{
    int checks = 0;
    for (int i = 0; i < 3; ++i) {
        pointer.addGlobalMonitor(moved | dragged, 80, [&](const PointerEvent&) {
            pointer.mouseLocation();
            ++checks;
        });
        pointer.addPoll(80, [&] {
            pointer.mouseLocation();
            ++checks;
        });
    }
    positionReads = 0;
    pointer.poll();
    position = {501, 500};
    pointer.poll();
    EXPECT_EQ(checks, 3 + 6) << "polls every tick, monitors on the move";
    EXPECT_EQ(positionReads, 2);
    EXPECT_EQ(modifierReads, 0);

    std::string seen;
    const PointerState::MonitorToken shift
        = pointer.addGlobalMonitor(flags, 30, [&](const PointerEvent& event) {
              seen += event.modifierFlags.testFlag(Qt::ShiftModifier) ? "S" : "-";
          });
    modifierReads = 0;
    pointer.poll();
    modifiers = Qt::ShiftModifier;
    pointer.poll();
    modifiers = {};
    pointer.poll();
    EXPECT_EQ(modifierReads, 3);
    EXPECT_EQ(seen, "S-") << "one event per change of the keys";

    pointer.removeMonitor(shift);
    modifierReads = 0;
    pointer.poll();
    EXPECT_EQ(modifierReads, 0);
}

TEST_F(LinuxPointerStateTest, MovesReachTheMonitorsOfTheirKind)
{
    std::string seen;
    pointer.addGlobalMonitor(moved, 80, [&](const PointerEvent&) { seen += "m"; });
    pointer.addGlobalMonitor(dragged, 80, [&](const PointerEvent&) { seen += "d"; });
    pointer.poll();
    EXPECT_EQ(seen, "") << "no move, no event";
    position = {510, 500};
    pointer.poll();
    buttons = Qt::LeftButton;
    position = {520, 500};
    pointer.poll();
    EXPECT_EQ(seen, "md");
}

// A desktop that reports activity when the test says so; events that come while paused wait.
class FakeActivity final : public PointerActivity
{
public:
    struct State
    {
        bool moves = false;
        bool buttons = false;
        bool modifiers = false;
        bool paused = false;
        bool waiting = false;
        FakeActivity* activity = nullptr;
    };

    explicit FakeActivity(State* state)
        : m_state(state)
    {
        m_state->activity = this;
    }
    ~FakeActivity() override { m_state->activity = nullptr; }

    void watch(bool moves, bool buttons, bool modifiers) override
    {
        m_state->moves = moves;
        m_state->buttons = buttons;
        m_state->modifiers = modifiers;
    }
    void pause() override { m_state->paused = true; }
    bool resume() override
    {
        m_state->paused = false;
        return std::exchange(m_state->waiting, false);
    }
    void happen()
    {
        if (m_state->paused)
            m_state->waiting = true;
        else
            report();
    }

private:
    State* m_state;
};

class ActivityPointerStateTest : public ::testing::Test
{
protected:
    LinuxPointerState::Source source()
    {
        LinuxPointerState::Source source {[this] {
                                              ++positionReads;
                                              return position;
                                          },
            [this] {
                ++modifierReads;
                return modifiers;
            },
            [] { return Qt::MouseButtons(); }, [this] { return std::optional<Qt::MouseButtons>(held); },
            [this] { return std::make_unique<FakeActivity>(&desktop); }};
        return source;
    }
    void happen() { desktop.activity->happen(); }

    FakeClock clock;
    FakeActivity::State desktop;
    QPoint position {500, 500};
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons held; // as the display server has them
    int positionReads = 0;
    int modifierReads = 0;
    FixedScreenGeometry screens {{QRect(0, 0, 1920, 1080)}};
    LinuxPointerState pointer {screens, clock, source()};
};

// With the pointer at rest nothing waits to run: no poll, no spacing of ticks; the desktop is asked for
// events only while someone watches.
TEST_F(ActivityPointerStateTest, ARestingPointerLeavesNothingRunning)
{
    ASSERT_TRUE(pointer.followsActivity());
    int ticks = 0;
    const PointerState::MonitorToken strip = pointer.addGlobalMonitor(moved, 80, [](const PointerEvent&) {});
    const PointerState::MonitorToken stripPoll = pointer.addPoll(80, [&] { ++ticks; });
    EXPECT_TRUE(desktop.moves);
    EXPECT_FALSE(desktop.modifiers);
    drainEvents();
    EXPECT_EQ(ticks, 1) << "a new poll looks once, at the next turn";
    EXPECT_FALSE(pointer.hasPendingTick());
    clock.advance(10);
    drainEvents();
    EXPECT_EQ(ticks, 1) << "and not again while nothing happens";

    pointer.removeMonitor(strip);
    pointer.removeMonitor(stripPoll);
    EXPECT_FALSE(desktop.moves) << "nobody watches: the desktop sends nothing";
    EXPECT_EQ(pointer.pollIntervalMs(), 0);
}

// Activity brings a tick at once, then at most one per interval while it goes on, and one more after the
// last of it; the interval is the shortest any watcher asks for.
TEST_F(ActivityPointerStateTest, ActivityTicksAtOnceThenOncePerInterval)
{
    struct Case
    {
        int panelIntervalMs; // 0: only the strip watches
        int spacingMs;
    };
    for (const Case& c : {Case {0, 80}, Case {30, 30}}) {
        SCOPED_TRACE(c.spacingMs);
        std::string seen;
        const PointerState::MonitorToken strip
            = pointer.addGlobalMonitor(moved, 80, [&](const PointerEvent&) { seen += "m"; });
        const PointerState::MonitorToken stripPoll = pointer.addPoll(80, [&] { seen += "p"; });
        const PointerState::MonitorToken panel = c.panelIntervalMs
            ? pointer.addGlobalMonitor(moved, c.panelIntervalMs, [](const PointerEvent&) {})
            : 0;
        drainEvents();
        seen.clear();

        position += QPoint(5, 0);
        happen();
        EXPECT_EQ(seen, "mp") << "the first event looks at once";
        position += QPoint(5, 0);
        happen();
        happen();
        EXPECT_EQ(seen, "mp") << "events within the interval wait";
        clock.advance((c.spacingMs - 1) / 1000.0);
        EXPECT_EQ(seen, "mp");
        clock.advance(0.001);
        EXPECT_EQ(seen, "mpmp") << "one look for all that waited";
        clock.advance(c.spacingMs / 1000.0);
        EXPECT_EQ(seen, "mpmp");
        EXPECT_FALSE(pointer.hasPendingTick()) << "nothing came meanwhile: the pointer rests";
        EXPECT_FALSE(desktop.paused);

        happen();
        EXPECT_EQ(seen, "mpmpp") << "an event without a move runs the polls only";
        pointer.removeMonitor(strip);
        pointer.removeMonitor(stripPoll);
        if (panel)
            pointer.removeMonitor(panel);
        EXPECT_FALSE(pointer.hasPendingTick()) << "the spacing goes with the last watcher";
        EXPECT_FALSE(desktop.paused) << "and the desktop's events flow again";
        clock.advance(1);
        EXPECT_EQ(seen, "mpmpp");
    }
}

// While a button is held, whoever grabbed the pointer (the window pressed on, a drag from another program
// or our own) takes its moves, and a warp then reaches no one: the desktop tells only that the button
// went down. The strip's watchers must still look every interval until it is up again, wherever it was
// pressed.
TEST_F(ActivityPointerStateTest, WhileAButtonIsHeldTheWatchersLookEveryInterval)
{
    struct Case
    {
        const char* name;
        bool overOurWindow; // a drag that starts in one of our windows
        Qt::MouseButton button;
    };
    const Case cases[] = {
        {"left button over the desktop", false, Qt::LeftButton},
        {"right button over the desktop", false, Qt::RightButton},
        {"left button in our window", true, Qt::LeftButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen;
        const PointerState::MonitorToken strip = pointer.addGlobalMonitor(
            moved | dragged | pointerEventMask(PointerEventType::rightMouseDragged), 80,
            [&](const PointerEvent&) { seen += "m"; });
        const PointerState::MonitorToken stripPoll = pointer.addPoll(80, [&] { seen += "p"; });
        QWindow window;
        window.setGeometry(400, 400, 300, 300);
        position = {500, 500};
        drainEvents();
        if (c.overOurWindow) {
            QEnterEvent enter(QPointF(100, 100), QPointF(100, 100), QPointF(position));
            QCoreApplication::sendEvent(&window, &enter);
            ASSERT_TRUE(pointer.pointerInOwnWindow());
            EXPECT_FALSE(desktop.moves);
        }
        EXPECT_TRUE(desktop.buttons) << "presses are watched wherever the pointer is";
        seen.clear();

        held = c.button;
        happen();
        EXPECT_EQ(seen, "p") << "the press brings a look at once";
        position = {1919, 540};
        clock.advance(0.08);
        EXPECT_EQ(seen, "pmp") << "a move nobody reported is found at the next interval";
        clock.advance(0.08);
        EXPECT_EQ(seen, "pmpp") << "and the looks go on while the button stays down";
        position = {1900, 540};
        clock.advance(0.08);
        EXPECT_EQ(seen, "pmppmp");

        held = {};
        happen();
        clock.advance(0.08);
        EXPECT_EQ(seen, "pmppmpp") << "the release waited for the interval";
        clock.advance(0.08);
        EXPECT_FALSE(pointer.hasPendingTick())
            << "with the button up, a resting pointer leaves nothing running";
        clock.advance(1);
        EXPECT_EQ(seen, "pmppmpp");

        pointer.removeMonitor(strip);
        pointer.removeMonitor(stripPoll);
        EXPECT_FALSE(desktop.buttons);
        drainEvents();
    }
}

// The modifier keys are watched on the desktop only while a monitor wants them, and each change that
// the desktop reports reaches that monitor.
TEST_F(ActivityPointerStateTest, ModifierChangesAreWatchedOnlyWhenAsked)
{
    std::string seen;
    const PointerState::MonitorToken strip = pointer.addGlobalMonitor(moved, 80, [](const PointerEvent&) {});
    EXPECT_FALSE(desktop.modifiers);
    const PointerState::MonitorToken shift
        = pointer.addGlobalMonitor(flags, 30, [&](const PointerEvent& event) {
              seen += event.modifierFlags.testFlag(Qt::ShiftModifier) ? "S" : "-";
          });
    EXPECT_TRUE(desktop.modifiers);
    modifiers = Qt::ShiftModifier;
    happen();
    clock.advance(0.03);
    modifiers = {};
    happen();
    EXPECT_EQ(seen, "S-");
    pointer.removeMonitor(shift);
    EXPECT_FALSE(desktop.modifiers);
    EXPECT_TRUE(desktop.moves);
    modifierReads = 0;
    clock.advance(1);
    happen();
    EXPECT_EQ(modifierReads, 0);
    pointer.removeMonitor(strip);
}

// A watcher that goes during the tick that activity brought, the last one with it, leaves no spacing
// behind and no handler to call.
TEST_F(ActivityPointerStateTest, AWatcherThatLeavesDuringItsTickStopsEverything)
{
    int calls = 0;
    PointerState::MonitorToken poll = 0;
    poll = pointer.addPoll(80, [&] {
        if (++calls == 2)
            pointer.removeMonitor(poll);
    });
    drainEvents();
    EXPECT_EQ(calls, 1);
    happen();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(pointer.hasPendingTick());
    EXPECT_FALSE(desktop.moves);
    EXPECT_FALSE(desktop.paused);
    drainEvents();
    clock.advance(1);
    happen();
    EXPECT_EQ(calls, 2);
}

// Over one of our own windows, Qt hands every move to the local monitors: the desktop is not asked for
// moves until the pointer is out again, when the global monitors learn at once where it went. The
// modifier keys stay watched throughout.
TEST_F(ActivityPointerStateTest, OverOurOwnWindowsTheDesktopSendsNoMoves)
{
    enum class Out
    {
        leave,
        hide,
        pressedMoveOutside, // a drag out of the window: X tells no leave, the moves still come to it
        moveOutsideBothInMenu, // a menu's moves, out of the menu and of the window under it
    };
    struct Case
    {
        const char* name;
        Out out;
    };
    const Case cases[] = {
        {"leave", Out::leave},
        {"hide", Out::hide},
        {"pressed move outside", Out::pressedMoveOutside},
        {"menu move outside both", Out::moveOutsideBothInMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWindow panel;
        panel.setGeometry(0, 100, 80, 600);
        QWindow menu;
        menu.setGeometry(60, 300, 200, 300);
        panel.show();
        menu.show();
        const auto send = [&c](QWindow& window, QEvent::Type type, QPoint global) {
            const QPointF local = global - window.position();
            if (type == QEvent::Enter) {
                QEnterEvent event(local, local, global);
                QCoreApplication::sendEvent(&window, &event);
            } else if (type == QEvent::Leave || type == QEvent::Hide) {
                QEvent event(type);
                QCoreApplication::sendEvent(&window, &event);
            } else {
                const Qt::MouseButtons held
                    = c.out == Out::pressedMoveOutside ? Qt::LeftButton : Qt::NoButton;
                QMouseEvent event(type, local, local, global, Qt::NoButton, held, {});
                QCoreApplication::sendEvent(&window, &event);
            }
        };

        std::string seen;
        const PointerState::MonitorToken global
            = pointer.addGlobalMonitor(moved | dragged, 30, [&](const PointerEvent&) { seen += "g"; });
        const PointerState::MonitorToken shift
            = pointer.addGlobalMonitor(flags, 30, [](const PointerEvent&) {});
        drainEvents();
        ASSERT_TRUE(desktop.moves);

        position = {40, 400};
        send(panel, QEvent::Enter, position);
        EXPECT_TRUE(pointer.pointerInOwnWindow());
        EXPECT_FALSE(desktop.moves);
        EXPECT_TRUE(desktop.modifiers);
        position = {40, 420};
        send(panel, QEvent::MouseMove, position);
        EXPECT_FALSE(desktop.moves) << "a move inside keeps it so";

        position = {300, 420};
        switch (c.out) {
        case Out::leave:
            send(panel, QEvent::Leave, position);
            break;
        case Out::hide:
            send(panel, QEvent::Hide, position);
            break;
        case Out::pressedMoveOutside:
            send(panel, QEvent::MouseMove, position);
            break;
        case Out::moveOutsideBothInMenu:
            send(menu, QEvent::MouseMove, {70, 350});
            EXPECT_FALSE(desktop.moves) << "inside the menu";
            send(menu, QEvent::MouseMove, {40, 200});
            EXPECT_FALSE(desktop.moves) << "outside the menu but over the window under it";
            send(menu, QEvent::MouseMove, position);
            break;
        }
        EXPECT_FALSE(pointer.pointerInOwnWindow());
        EXPECT_TRUE(desktop.moves);
        EXPECT_EQ(seen, "g") << "the global monitor learns at once that the pointer moved";

        position = {40, 400};
        send(panel, QEvent::MouseMove, position);
        EXPECT_FALSE(desktop.moves) << "a move inside without an enter event counts too";
        pointer.removeMonitor(global);
        pointer.removeMonitor(shift);
        EXPECT_FALSE(pointer.pointerInOwnWindow()) << "nobody watches: nothing is followed";
        clock.advance(1);
        drainEvents();
    }
}

// Without global watchers our windows' events change nothing on the desktop's watch.
TEST_F(ActivityPointerStateTest, OurWindowsEventsAloneAskTheDesktopForNothing)
{
    QWindow panel;
    panel.setGeometry(0, 100, 80, 600);
    int local = 0;
    const PointerState::MonitorToken token
        = pointer.addLocalMonitor(moved, [&](const PointerEvent&) { ++local; });
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 110));
    QCoreApplication::sendEvent(&panel, &enter);
    QMouseEvent move(
        QEvent::MouseMove, QPointF(10, 20), QPointF(10, 20), QPointF(10, 120), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(&panel, &move);
    EXPECT_EQ(local, 1);
    EXPECT_FALSE(desktop.moves);
    pointer.removeMonitor(token);
    const PointerState::MonitorToken global = pointer.addGlobalMonitor(moved, 80, [](const PointerEvent&) {});
    EXPECT_TRUE(desktop.moves) << "the window's state went with the filter";
    pointer.removeMonitor(global);
}

} // namespace

} // namespace lumarel
