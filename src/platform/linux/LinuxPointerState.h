#pragma once

#include "platform/Clock.h"
#include "platform/PointerState.h"
#include "platform/linux/PointerActivity.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>

namespace lumarel {

// X11 sends pointer events only to the window under the pointer; events in our own windows come through
// an application event filter, and events elsewhere on the desktop are found by looking at the pointer.
// One look serves everything: each tick asks the X server for the pointer once, hands moves to the global
// monitors and runs the polls, whose reads of the position take that sample. Ticks come at the shortest
// interval any global monitor or poll asks for (the edge triggers' 80 ms while nothing else watches, 30 ms
// while a shown panel's monitors are installed); the modifier keys are read only while a monitor watches
// them.
// Where the desktop reports pointer activity (XInput2), a tick runs only when something happened: at
// once, then at most once per interval while the activity goes on, with no timer at all while the pointer
// rests, and once per interval while a button is held, moved or not. Elsewhere a timer ticks at the
// interval.
// While the pointer is over one of our own windows, Qt already hands every move to the local monitors:
// the desktop is not asked for moves until the pointer leaves (modifier keys are still watched).
class LinuxPointerState final : public QObject, public PointerState
{
public:
    // Where a tick reads the desktop; unset members read it through Qt (tests count the reads).
    struct Source
    {
        std::function<QPoint()> position; // top-left pixels, as QCursor::pos()
        std::function<Qt::KeyboardModifiers()> modifiers;
        std::function<Qt::MouseButtons()> buttons; // the buttons that this program saw go down
        std::function<std::optional<Qt::MouseButtons>()> heldButtons; // as buttonsHeldNow()
        // Unset: XInput2 on the X display where there is one; a factory that returns null means polling.
        std::function<std::unique_ptr<PointerActivity>()> activity;
    };

    // Positions are read in the points of `screens`; `clock` spaces the ticks that activity brings.
    LinuxPointerState(ScreenGeometry& screens, Clock& clock, Source source = {});
    ~LinuxPointerState() override;

    QPointF mouseLocation() const override;
    Qt::KeyboardModifiers modifierFlags() const override;
    std::optional<Qt::MouseButtons> buttonsHeldNow() const override;
    MonitorToken addGlobalMonitor(PointerEventMask mask, int intervalMs, Handler handler) override;
    MonitorToken addLocalMonitor(PointerEventMask mask, Handler handler) override;
    MonitorToken addPoll(int intervalMs, std::function<void()> handler) override;
    void removeMonitor(MonitorToken token) override;

    // Whether ticks follow reported activity rather than a timer.
    bool followsActivity() const { return m_activity != nullptr; }
    // The interval between ticks; 0 while nobody watches.
    int pollIntervalMs() const;
    // Whether a timer is waiting to tick (the poll, the first look or the spacing of activity ticks).
    bool hasPendingTick() const;
    // One tick, as its timer or reported activity runs it.
    void poll();
    // Whether the pointer is over one of the program's windows, as their events tell.
    bool pointerInOwnWindow() const { return !m_pointerWindow.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Monitor
    {
        PointerEventMask mask;
        int intervalMs;
        // Shared, so that a handler removed while it runs lives until it returns without being copied for
        // every pointer move.
        std::shared_ptr<const Handler> handler;
    };
    using Monitors = std::map<MonitorToken, Monitor>;
    struct Poll
    {
        int intervalMs;
        std::function<void()> handler;
    };

    QPoint readPosition() const;
    Qt::MouseButtons readButtons() const;
    std::optional<Qt::MouseButtons> readHeldButtons() const;
    bool watchesModifiers() const;
    void sample() const;
    // An event in our own windows tells where the pointer is as well as asking would.
    void takeSample(QPoint position) const;
    int watchIntervalMs() const;
    void restartPoll();
    void scheduleFirstTick();
    void activityCame();
    void spaceActivityTicks();
    // Follows the pointer in and out of our windows from their events.
    void followPointerWindow(QObject* window, QEvent* event);
    void setPointerWindow(QWindow* window);
    void updateFiltering();
    // Handlers may add or remove monitors while they run: each token is looked up again before its call.
    void deliver(Monitors& monitors, const PointerEvent& event);

    ScreenGeometry& m_screens;
    Clock& m_clock;
    Source m_source;
    std::unique_ptr<PointerActivity> m_activity;
    Clock::TaskRef m_spacing; // while set, activity waits for the next tick
    Monitors m_global;
    Monitors m_local;
    std::map<MonitorToken, Poll> m_polls;
    MonitorToken m_lastToken = 0;
    QTimer m_poll;
    mutable QPoint m_samplePosition;
    mutable QElapsedTimer m_sampled;
    QPoint m_lastPosition; // what the global monitors were last told
    Qt::KeyboardModifiers m_lastModifiers;
    bool m_watchingModifiers = false;
    bool m_ticking = false;
    bool m_firstTickPending = false;
    bool m_buttonHeld = false; // at the last tick that followed activity
    int m_activityIntervalMs = 0;
    Qt::KeyboardModifiers m_lastLocalModifiers;
    bool m_filtering = false;
    QPointer<QWindow> m_pointerWindow;
};

} // namespace lumarel
