#pragma once

#include <QPointF>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

class Clock;
class ScreenGeometry;

// Kinds of input events that pointer monitors watch. The values are bit numbers: a mask of kinds is
// the sum of (1 << kind).
enum class PointerEventType
{
    leftMouseDown = 1,
    rightMouseDown = 3,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    flagsChanged = 12,
    otherMouseDown = 25,
    otherMouseDragged = 27,
};

using PointerEventMask = quint64;

constexpr PointerEventMask pointerEventMask(PointerEventType type)
{
    return PointerEventMask(1) << int(type);
}

struct PointerEvent
{
    PointerEventType type = PointerEventType::mouseMoved;
    Qt::KeyboardModifiers modifierFlags;
};

// The global pointer position and modifier keys, and monitors of pointer events. Positions are in
// the program's y-up points (see ScreenGeometry). Option is Alt, Command is Ctrl.
class PointerState
{
public:
    using Handler = std::function<void(const PointerEvent& event)>;
    using MonitorToken = quint64; // 0 = no monitor

    virtual ~PointerState() = default;

    virtual QPointF mouseLocation() const = 0;
    virtual Qt::KeyboardModifiers modifierFlags() const = 0;
    bool isShiftHeld() const { return modifierFlags().testFlag(Qt::ShiftModifier); }
    // The buttons held down at this moment as the display server has them, ahead of the press and
    // release events still on their way to this program; nothing when the desktop cannot tell.
    virtual std::optional<Qt::MouseButtons> buttonsHeldNow() const = 0;

    // Events anywhere on the desktop (global) or in this program's own windows (local), for the kinds
    // in `mask`. Handlers run on the main thread. Returns 0 when no monitor could be installed.
    // A desktop that cannot send global events finds them by looking at the pointer: `intervalMs` is how
    // late the monitor's events may come, so that nobody pays for a faster look than it needs.
    virtual MonitorToken addGlobalMonitor(PointerEventMask mask, int intervalMs, Handler handler) = 0;
    virtual MonitorToken addLocalMonitor(PointerEventMask mask, Handler handler) = 0;
    // A check of the pointer every `intervalMs` at most, moved or not: `handler` runs at each tick of the
    // one poll that serves every poll and global monitor (at the shortest interval any of them asks for),
    // and reads the position that tick sampled. Removed with removeMonitor.
    virtual MonitorToken addPoll(int intervalMs, std::function<void()> handler) = 0;
    // The handler is not called again, also when removed from inside a handler.
    virtual void removeMonitor(MonitorToken token) = 0;

    // The desktop's pointer, its positions in the points of `screens`. The program makes one and hands
    // it on; tests hand fakes.
    static std::unique_ptr<PointerState> createSystem(ScreenGeometry& screens, Clock& clock);
};

} // namespace lumarel
