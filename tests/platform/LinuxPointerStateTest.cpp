#include "platform/linux/LinuxPointerState.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <string>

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
            [this] { return buttons; }};
    }

    QPoint position {500, 500};
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
    int positionReads = 0;
    int modifierReads = 0;
    LinuxPointerState pointer {source()};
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

} // namespace

} // namespace lumarel
