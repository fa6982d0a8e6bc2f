#include "platform/linux/LinuxPointerState.h"

#include "platform/ScreenGeometry.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <xcb/xcb.h>

#include <algorithm>

namespace lumarel {

namespace {

PointerEventType draggedType(Qt::MouseButtons buttons)
{
    if (buttons.testFlag(Qt::LeftButton))
        return PointerEventType::leftMouseDragged;
    if (buttons.testFlag(Qt::RightButton))
        return PointerEventType::rightMouseDragged;
    if (buttons != Qt::NoButton)
        return PointerEventType::otherMouseDragged;
    return PointerEventType::mouseMoved;
}

} // namespace

LinuxPointerState::LinuxPointerState(Source source)
    : m_source(std::move(source))
{
    m_poll.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
}

LinuxPointerState::~LinuxPointerState()
{
    if (m_filtering && qGuiApp)
        qGuiApp->removeEventFilter(this);
}

QPoint LinuxPointerState::readPosition() const
{
    return m_source.position ? m_source.position() : QCursor::pos();
}

Qt::MouseButtons LinuxPointerState::readButtons() const
{
    return m_source.buttons ? m_source.buttons() : QGuiApplication::mouseButtons();
}

std::optional<Qt::MouseButtons> LinuxPointerState::buttonsHeldNow() const
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    xcb_query_pointer_reply_t* reply
        = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return std::nullopt;
    Qt::MouseButtons held;
    if (reply->mask & XCB_BUTTON_MASK_1)
        held |= Qt::LeftButton;
    if (reply->mask & XCB_BUTTON_MASK_2)
        held |= Qt::MiddleButton;
    if (reply->mask & XCB_BUTTON_MASK_3)
        held |= Qt::RightButton;
    free(reply);
    return held;
}

QPointF LinuxPointerState::mouseLocation() const
{
    // During a tick and until the next one, the tick's sample is current; otherwise ask.
    if (!m_ticking
        && (!m_poll.isActive() || !m_sampled.isValid() || m_sampled.elapsed() >= m_poll.interval()))
        sample();
    return ScreenGeometry::desktop().pixelToYUp(m_samplePosition);
}

Qt::KeyboardModifiers LinuxPointerState::modifierFlags() const
{
    if (m_source.modifiers)
        return m_source.modifiers();
    return qGuiApp ? QGuiApplication::queryKeyboardModifiers() : Qt::NoModifier;
}

PointerState::MonitorToken LinuxPointerState::addGlobalMonitor(
    PointerEventMask mask, int intervalMs, Handler handler)
{
    if (!qGuiApp)
        return 0;
    const MonitorToken token = ++m_lastToken;
    m_global.emplace(token, Monitor {mask, std::max(intervalMs, 1), std::move(handler)});
    restartPoll();
    return token;
}

PointerState::MonitorToken LinuxPointerState::addLocalMonitor(PointerEventMask mask, Handler handler)
{
    if (!qGuiApp)
        return 0;
    const MonitorToken token = ++m_lastToken;
    m_local.emplace(token, Monitor {mask, 0, std::move(handler)});
    if (!m_filtering) {
        qGuiApp->installEventFilter(this);
        m_filtering = true;
    }
    return token;
}

PointerState::MonitorToken LinuxPointerState::addPoll(int intervalMs, std::function<void()> handler)
{
    const MonitorToken token = ++m_lastToken;
    m_polls.emplace(token, Poll {std::max(intervalMs, 1), std::move(handler)});
    restartPoll();
    return token;
}

void LinuxPointerState::removeMonitor(MonitorToken token)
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

bool LinuxPointerState::eventFilter(QObject* watched, QEvent* event)
{
    // Each event reaches the filter once per receiver in the widget hierarchy; only the window's copy
    // counts.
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

bool LinuxPointerState::watchesModifiers() const
{
    for (const auto& [token, monitor] : m_global)
        if (monitor.mask & pointerEventMask(PointerEventType::flagsChanged))
            return true;
    return false;
}

void LinuxPointerState::sample() const
{
    m_samplePosition = readPosition();
    m_sampled.start();
}

void LinuxPointerState::restartPoll()
{
    int interval = 0;
    for (const auto& [token, monitor] : m_global)
        interval = interval ? std::min(interval, monitor.intervalMs) : monitor.intervalMs;
    for (const auto& [token, poll] : m_polls)
        interval = interval ? std::min(interval, poll.intervalMs) : poll.intervalMs;
    if (!interval) {
        m_poll.stop();
        m_watchingModifiers = false;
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
        // A poll that starts has its first tick on the next turn of the event loop rather than a whole
        // interval later: a pointer resting in a strip at start-up shows its panel without waiting.
        if (!m_firstTickPending) {
            m_firstTickPending = true;
            QTimer::singleShot(0, this, [this] {
                m_firstTickPending = false;
                if (m_poll.isActive())
                    poll();
            });
        }
    }
    m_poll.start(interval);
}

void LinuxPointerState::poll()
{
    sample();
    const QScopedValueRollback ticking(m_ticking, true);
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
        deliver(m_global, {draggedType(readButtons()), modifiers});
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

void LinuxPointerState::deliver(Monitors& monitors, const PointerEvent& event)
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

PointerState& PointerState::desktop()
{
    static LinuxPointerState* desktop = new LinuxPointerState; // lives as long as the process
    return *desktop;
}

} // namespace lumarel
