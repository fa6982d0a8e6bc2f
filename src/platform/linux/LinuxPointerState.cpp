#include "platform/PointerState.h"

#include "platform/ScreenGeometry.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QTimer>

#include <map>

namespace lumarel {

namespace {

// X11 sends pointer events only to the window under the pointer, so events elsewhere on the desktop
// are seen by polling the pointer; events in our own windows come through an application event filter.
class LinuxPointerState final : public QObject, public PointerState
{
public:
    static constexpr int pollIntervalMs = 30;

    LinuxPointerState()
    {
        m_poll.setInterval(pollIntervalMs);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
    }

    QPointF mouseLocation() const override { return ScreenGeometry::shared().toYUp(QPointF(QCursor::pos())); }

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
        if (!m_poll.isActive()) {
            m_lastPosition = QCursor::pos();
            m_lastModifiers = modifierFlags();
            m_poll.start();
        }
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

    void removeMonitor(MonitorToken token) override
    {
        m_global.erase(token);
        m_local.erase(token);
        if (m_global.empty())
            m_poll.stop();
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

    void poll()
    {
        const QPoint position = QCursor::pos();
        const Qt::KeyboardModifiers modifiers = modifierFlags();
        if (modifiers != m_lastModifiers) {
            m_lastModifiers = modifiers;
            deliver(m_global, {PointerEventType::flagsChanged, modifiers});
        }
        if (position != m_lastPosition) {
            m_lastPosition = position;
            deliver(m_global, {draggedType(QGuiApplication::mouseButtons()), modifiers});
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

    Monitors m_global;
    Monitors m_local;
    MonitorToken m_lastToken = 0;
    QTimer m_poll;
    QPoint m_lastPosition;
    Qt::KeyboardModifiers m_lastModifiers;
    Qt::KeyboardModifiers m_lastLocalModifiers;
    bool m_filtering = false;
};

PointerState*& installed()
{
    static PointerState* state = nullptr;
    return state;
}

} // namespace

PointerState& PointerState::shared()
{
    if (installed())
        return *installed();
    static LinuxPointerState* desktop = new LinuxPointerState; // lives as long as the process
    return *desktop;
}

void PointerState::setShared(PointerState* state)
{
    installed() = state;
}

} // namespace lumarel
