#include "platform/PointerState.h"

#include "platform/ScreenGeometry.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <map>

namespace lumarel {

namespace {

// X11 sends pointer events only to the window under the pointer, so events elsewhere on the desktop
// are seen by polling the pointer; events in our own windows come through an application event filter.
// One poll serves everything: each tick asks the X server for the pointer once, hands moves to the global
// monitors and runs the polls, whose reads of the position take that sample. It runs at the shortest
// interval anyone asks for (the edge triggers' 80 ms while nothing else watches, 30 ms while a panel's
// monitors are installed) and the modifier keys are read only while a monitor watches them.
class LinuxPointerState final : public QObject, public PointerState
{
public:
    static constexpr int globalMonitorIntervalMs = 30;

    LinuxPointerState()
    {
        m_poll.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
    }

    QPointF mouseLocation() const override
    {
        // Within one tick of the running poll its sample is current; otherwise ask.
        if (!m_poll.isActive() || !m_sampled.isValid() || m_sampled.elapsed() >= m_poll.interval())
            sample();
        return ScreenGeometry::desktop().pixelToYUp(m_samplePosition);
    }

    Qt::KeyboardModifiers modifierFlags() const override
    {
        return qGuiApp ? QGuiApplication::queryKeyboardModifiers() : Qt::NoModifier;
    }

    MonitorToken addGlobalMonitor(PointerEventMask mask, Handler handler) override
    {
        if (!qGuiApp)
            return 0;
        const MonitorToken token = ++m_lastToken;
        m_global.emplace(token, Monitor {mask, std::move(handler)});
        restartPoll();
        return token;
    }

    MonitorToken addLocalMonitor(PointerEventMask mask, Handler handler) override
    {
        if (!qGuiApp)
            return 0;
        const MonitorToken token = ++m_lastToken;
        m_local.emplace(token, Monitor {mask, std::move(handler)});
        if (!m_filtering) {
            qGuiApp->installEventFilter(this);
            m_filtering = true;
        }
        return token;
    }

    MonitorToken addPoll(int intervalMs, std::function<void()> handler) override
    {
        const MonitorToken token = ++m_lastToken;
        m_polls.emplace(token, Poll {std::max(intervalMs, 1), std::move(handler)});
        restartPoll();
        return token;
    }

    void removeMonitor(MonitorToken token) override
    {
        const bool polled = m_global.erase(token) + m_polls.erase(token) > 0;
        m_local.erase(token);
        if (polled)
            restartPoll();
        if (m_local.empty() && m_filtering && qGuiApp) {
            qGuiApp->removeEventFilter(this);
            m_filtering = false;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each event reaches the filter once per receiver in the widget hierarchy; only the window's
        // copy counts.
        if (!watched || !watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            deliver(m_local, {draggedType(mouse->buttons()), mouse->modifiers()});
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            PointerEventType type = PointerEventType::otherMouseDown;
            if (mouse->button() == Qt::LeftButton)
                type = PointerEventType::leftMouseDown;
            else if (mouse->button() == Qt::RightButton)
                type = PointerEventType::rightMouseDown;
            deliver(m_local, {type, mouse->modifiers()});
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() != m_lastLocalModifiers) {
                m_lastLocalModifiers = key->modifiers();
                deliver(m_local, {PointerEventType::flagsChanged, key->modifiers()});
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    struct Monitor
    {
        PointerEventMask mask;
        Handler handler;
    };
    using Monitors = std::map<MonitorToken, Monitor>;

    static PointerEventType draggedType(Qt::MouseButtons buttons)
    {
        if (buttons.testFlag(Qt::LeftButton))
            return PointerEventType::leftMouseDragged;
        if (buttons.testFlag(Qt::RightButton))
            return PointerEventType::rightMouseDragged;
        if (buttons != Qt::NoButton)
            return PointerEventType::otherMouseDragged;
        return PointerEventType::mouseMoved;
    }

    bool watchesModifiers() const
    {
        for (const auto& [token, monitor] : m_global)
            if (monitor.mask & pointerEventMask(PointerEventType::flagsChanged))
                return true;
        return false;
    }

    void sample() const
    {
        m_samplePosition = QCursor::pos();
        m_sampled.start();
    }

    void restartPoll()
    {
        int interval = 0;
        if (!m_global.empty())
            interval = globalMonitorIntervalMs;
        for (const auto& [token, poll] : m_polls)
            interval = interval ? std::min(interval, poll.intervalMs) : poll.intervalMs;
        if (!interval) {
            m_poll.stop();
            return;
        }
        const bool watching = watchesModifiers();
        if (watching && !m_watchingModifiers)
            m_lastModifiers = modifierFlags();
        m_watchingModifiers = watching;
        if (m_poll.isActive() && m_poll.interval() == interval)
            return;
        if (!m_poll.isActive()) {
            sample();
            m_lastPosition = m_samplePosition;
        }
        m_poll.start(interval);
    }

    void poll()
    {
        sample();
        const QPoint position = m_samplePosition;
        Qt::KeyboardModifiers modifiers = m_lastModifiers;
        if (m_watchingModifiers) {
            modifiers = modifierFlags();
            if (modifiers != m_lastModifiers) {
                m_lastModifiers = modifiers;
                deliver(m_global, {PointerEventType::flagsChanged, modifiers});
            }
        }
        if (position != m_lastPosition) {
            m_lastPosition = position;
            deliver(m_global, {draggedType(QGuiApplication::mouseButtons()), modifiers});
        }
        QList<MonitorToken> tokens;
        for (const auto& [token, poll] : m_polls)
            tokens.append(token);
        for (MonitorToken token : tokens) {
            const auto it = m_polls.find(token);
            if (it == m_polls.end())
                continue;
            const std::function<void()> handler = it->second.handler;
            handler();
        }
    }

    // Handlers may add or remove monitors while they run: each token is looked up again before its call.
    void deliver(Monitors& monitors, const PointerEvent& event)
    {
        const PointerEventMask bit = pointerEventMask(event.type);
        QList<MonitorToken> tokens;
        for (const auto& [token, monitor] : monitors)
            if (monitor.mask & bit)
                tokens.append(token);
        for (MonitorToken token : tokens) {
            const auto it = monitors.find(token);
            if (it == monitors.end())
                continue;
            const Handler handler = it->second.handler;
            handler(event);
        }
    }

    struct Poll
    {
        int intervalMs;
        std::function<void()> handler;
    };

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
    Qt::KeyboardModifiers m_lastLocalModifiers;
    bool m_filtering = false;
};

} // namespace

PointerState& PointerState::desktop()
{
    static LinuxPointerState* desktop = new LinuxPointerState; // lives as long as the process
    return *desktop;
}

} // namespace lumarel
