#pragma once

#include "platform/PointerState.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <map>

namespace lumarel {

// X11 sends pointer events only to the window under the pointer, so events elsewhere on the desktop
// are seen by polling the pointer; events in our own windows come through an application event filter.
// One poll serves everything: each tick asks the X server for the pointer once, hands moves to the global
// monitors and runs the polls, whose reads of the position take that sample. It runs at the shortest
// interval any global monitor or poll asks for (the edge triggers' 80 ms while nothing else watches, 30 ms
// while a shown panel's monitors are installed) and reads the modifier keys only while a monitor watches
// them.
class LinuxPointerState final : public QObject, public PointerState
{
public:
    // Where a tick reads the desktop; unset members read it through Qt (tests count the reads).
    struct Source
    {
        std::function<QPoint()> position; // top-left pixels, as QCursor::pos()
        std::function<Qt::KeyboardModifiers()> modifiers;
        std::function<Qt::MouseButtons()> buttons; // the buttons that this program saw go down
    };

    explicit LinuxPointerState(Source source = {});
    ~LinuxPointerState() override;

    QPointF mouseLocation() const override;
    Qt::KeyboardModifiers modifierFlags() const override;
    std::optional<Qt::MouseButtons> buttonsHeldNow() const override;
    MonitorToken addGlobalMonitor(PointerEventMask mask, int intervalMs, Handler handler) override;
    MonitorToken addLocalMonitor(PointerEventMask mask, Handler handler) override;
    MonitorToken addPoll(int intervalMs, std::function<void()> handler) override;
    void removeMonitor(MonitorToken token) override;

    // The interval the one poll runs at; 0 while it is stopped.
    int pollIntervalMs() const { return m_poll.isActive() ? m_poll.interval() : 0; }
    // One tick of the poll, as its timer runs it.
    void poll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Monitor
    {
        PointerEventMask mask;
        int intervalMs;
        Handler handler;
    };
    using Monitors = std::map<MonitorToken, Monitor>;
    struct Poll
    {
        int intervalMs;
        std::function<void()> handler;
    };

    QPoint readPosition() const;
    Qt::MouseButtons readButtons() const;
    bool watchesModifiers() const;
    void sample() const;
    void restartPoll();
    // Handlers may add or remove monitors while they run: each token is looked up again before its call.
    void deliver(Monitors& monitors, const PointerEvent& event);

    Source m_source;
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
    Qt::KeyboardModifiers m_lastLocalModifiers;
    bool m_filtering = false;
};

} // namespace lumarel
