/*
 * Tells monitors and polls about pointer, button and modifier changes, across the desktop and
 * inside the program's own windows. Ticks of poll() serve the global monitors and the polls; they
 * come from XInput2 activity where that is available, spaced by the shortest interval asked for,
 * and otherwise from a timer with that interval. Local monitors are served by an event filter on
 * the application, which also tracks whether the pointer is in one of the program's windows. Both
 * paths share one position sample, which mouseLocation() reuses while it is fresh. Handlers may
 * add or remove monitors while they are being called.
 */
#include "platform/linux/LinuxPointerState.h"

#include "platform/ScreenGeometry.h"
#include "platform/SystemLog.h"
#include "platform/linux/XInputPointerActivity.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QVarLengthArray>

#include <xcb/xcb.h>

#include <algorithm>
#include <utility>

namespace lumarel {

namespace {

// With several buttons held, left wins over right and right over the others; with none the event
// is a plain move.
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

LinuxPointerState::LinuxPointerState(ScreenGeometry& screens, Clock& clock, Source source)
    : m_screens(screens)
    , m_clock(clock)
    , m_source(std::move(source))
{
    // Serves only when there is no activity source; restartPoll() does not start it otherwise.
    m_poll.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
    if (m_source.activity) {
        m_activity = m_source.activity();
    } else if (qGuiApp) {
        m_activity = XInputPointerActivity::open();
        SystemLog::log(m_activity
                ? QStringLiteral("Lumarel: pointer monitors follow XInput2 events")
                : QStringLiteral("Lumarel: no XInput2 on this display; pointer monitors poll the pointer"));
    }
    // With the timer, the next tick notices a screen change by itself, so the connections below
    // are not needed.
    if (!m_activity)
        return;
    m_activity->setHandler([this] { activityCame(); });
    // A resting pointer can still enter or leave a strip when the screens change under it.
    if (qGuiApp) {
        const auto watchScreen = [this](QScreen* screen) {
            QObject::connect(screen, &QScreen::geometryChanged, this, [this] { activityCame(); });
        };
        for (QScreen* screen : QGuiApplication::screens())
            watchScreen(screen);
        QObject::connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
            watchScreen(screen);
            activityCame();
        });
        QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { activityCame(); });
    }
}

LinuxPointerState::~LinuxPointerState()
{
    // The pending call would otherwise reach an object that no longer exists.
    if (m_spacing)
        m_spacing->cancel();
    if (m_filtering && qGuiApp)
        qGuiApp->removeEventFilter(this);
}

QPoint LinuxPointerState::readPosition() const
{
    return m_source.position ? m_source.position() : QCursor::pos();
}

std::optional<Qt::MouseButtons> LinuxPointerState::readHeldButtons() const
{
    return m_source.heldButtons ? m_source.heldButtons() : buttonsHeldNow();
}

Qt::MouseButtons LinuxPointerState::readButtons() const
{
    return m_source.buttons ? m_source.buttons() : QGuiApplication::mouseButtons();
}

// Asks the X server itself, because Qt's own button state follows the events its windows receive
// and misses a press in another program. Gives nullopt without an X11 connection or reply, which
// poll() treats as no button held. X numbers the middle button 2 and the right one 3.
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

// With an interval of 50 ms, a sample 20 ms old is reused and one 50 ms old is replaced. While
// nothing is watched the interval is 0 and the pointer is read on each call, except during a tick.
QPointF LinuxPointerState::mouseLocation() const
{
    // During a tick and until the next one, the tick's sample is current; otherwise ask.
    const int interval = pollIntervalMs();
    if (!m_ticking && (!interval || !m_sampled.isValid() || m_sampled.elapsed() >= interval))
        sample();
    return m_screens.pixelToYUp(m_samplePosition);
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
    // An interval of at least 1 is required, since watchIntervalMs() uses 0 to say that nothing is
    // watched.
    m_global.emplace(
        token, Monitor {mask, std::max(intervalMs, 1), std::make_shared<const Handler>(std::move(handler))});
    restartPoll();
    return token;
}

PointerState::MonitorToken LinuxPointerState::addLocalMonitor(PointerEventMask mask, Handler handler)
{
    if (!qGuiApp)
        return 0;
    const MonitorToken token = ++m_lastToken;
    // The interval of 0 is not used: local monitors are driven by events and do not count in
    // watchIntervalMs().
    m_local.emplace(token, Monitor {mask, 0, std::make_shared<const Handler>(std::move(handler))});
    updateFiltering();
    return token;
}

// The handler runs on each tick, not at its own pace: with polls of 100 and 30 ms, both are called
// at the 30 ms rate.
PointerState::MonitorToken LinuxPointerState::addPoll(int intervalMs, std::function<void()> handler)
{
    const MonitorToken token = ++m_lastToken;
    m_polls.emplace(token, Poll {std::max(intervalMs, 1), std::move(handler)});
    restartPoll();
    // Without a timer, a new poll would not look until the pointer moves.
    if (m_activity)
        scheduleFirstTick();
    return token;
}

void LinuxPointerState::removeMonitor(MonitorToken token)
{
    // Tokens come from one counter, so a token is in at most one of the three maps, and an unknown
    // one changes nothing. The sum makes sure that both erases run, which || would not.
    const bool polled = m_global.erase(token) + m_polls.erase(token) > 0;
    m_local.erase(token);
    if (polled)
        restartPoll();
    updateFiltering();
}

void LinuxPointerState::updateFiltering()
{
    // The filter serves the local monitors, and tells the desktop's watch when the pointer is in our
    // windows.
    const bool wanted = qGuiApp && (!m_local.empty() || m_activityIntervalMs);
    if (wanted == m_filtering)
        return;
    m_filtering = wanted;
    if (wanted) {
        qGuiApp->installEventFilter(this);
    } else {
        qGuiApp->removeEventFilter(this);
        // Without the filter nothing keeps this up to date, so it must not be left pointing at an
        // old window.
        m_pointerWindow.clear();
    }
}

void LinuxPointerState::followPointerWindow(QObject* watched, QEvent* event)
{
    auto* window = static_cast<QWindow*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
        setPointerWindow(window);
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        // When the pointer goes straight to another of our windows, its Enter may come first; a
        // late Leave of the old window must not undo it.
        if (window == m_pointerWindow)
            setPointerWindow(nullptr);
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        // While a button is held or a menu is open, moves outside the window still come to it, and X
        // tells no leave.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // A window of 200 by 100 at (300, 400) contains x from 300 to 499 and y from 400 to 499.
        // Outside it, topLevelAt() finds another of our windows or gives null.
        const bool inside = QRect(window->mapToGlobal(QPoint()), window->size()).contains(global);
        setPointerWindow(inside ? window : QGuiApplication::topLevelAt(global));
        break;
    }
    default:
        break;
    }
}

void LinuxPointerState::setPointerWindow(QWindow* window)
{
    // Only a change between inside and outside matters to the activity source; going from one of
    // our windows to another ends at the check below.
    const bool wasInside = pointerInOwnWindow();
    m_pointerWindow = window;
    if (!m_activity || !m_activityIntervalMs || wasInside == pointerInOwnWindow())
        return;
    m_activity->watch(!pointerInOwnWindow(), true, m_watchingModifiers);
    // Out of our windows, the global monitors learn at once where the pointer went.
    if (!pointerInOwnWindow())
        activityCame();
}

bool LinuxPointerState::eventFilter(QObject* watched, QEvent* event)
{
    // Each event reaches the filter once per receiver in the widget hierarchy; only the window's copy
    // counts.
    if (!watched || !watched->isWindowType())
        return false;
    // Runs even without local monitors, since the filter may be installed just to track the
    // pointer's window. The event itself is not held back: the filter returns false on all paths.
    followPointerWindow(watched, event);
    if (m_local.empty())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Taken from the event, so that a handler asking for the location soon after can get the
        // event's own position without another query.
        takeSample(mouse->globalPosition().toPoint());
        deliver(m_local, {draggedType(mouse->buttons()), mouse->modifiers()});
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        takeSample(mouse->globalPosition().toPoint());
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
        // A key event's modifiers include the effect of the key itself, so pressing Shift shows as
        // a change while an ordinary letter does not. The value is kept apart from
        // m_lastModifiers, so that local and global monitors each learn of the change.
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

// Lets poll() skip the modifier query when no global monitor asks for it.
bool LinuxPointerState::watchesModifiers() const
{
    for (const auto& [token, monitor] : m_global)
        if (monitor.mask & pointerEventMask(PointerEventType::flagsChanged))
            return true;
    return false;
}

void LinuxPointerState::sample() const
{
    takeSample(readPosition());
}

// Leaves m_lastPosition alone on purpose: a sample taken between two ticks must not hide the move
// from the next poll().
void LinuxPointerState::takeSample(QPoint position) const
{
    m_samplePosition = position;
    m_sampled.start();
}

// 0 means that nothing is watched, whichever of the two sources is in use.
int LinuxPointerState::pollIntervalMs() const
{
    if (m_activity)
        return m_activityIntervalMs;
    return m_poll.isActive() ? m_poll.interval() : 0;
}

bool LinuxPointerState::hasPendingTick() const
{
    return m_poll.isActive() || m_firstTickPending || (m_spacing && m_spacing->isPending());
}

// The shortest interval of the global monitors and polls, or 0 when there are none. Starting from
// 0 needs the extra test, as a plain minimum would stay 0.
int LinuxPointerState::watchIntervalMs() const
{
    int interval = 0;
    for (const auto& [token, monitor] : m_global)
        interval = interval ? std::min(interval, monitor.intervalMs) : monitor.intervalMs;
    for (const auto& [token, poll] : m_polls)
        interval = interval ? std::min(interval, poll.intervalMs) : poll.intervalMs;
    return interval;
}

// Brings the source into line with the watchers there are now; it is called after each addition
// and after a removal that took one of them away.
void LinuxPointerState::restartPoll()
{
    const int interval = watchIntervalMs();
    if (!interval) {
        m_poll.stop();
        m_watchingModifiers = false;
        if (m_activity) {
            m_activityIntervalMs = 0;
            m_activity->watch(false, false, false);
            m_buttonHeld = false;
            if (m_spacing) {
                // The source was paused when the spacing began. Cancelling the spacing also
                // cancels its resume(), so it is resumed here, or the next watcher would start
                // with a paused source.
                std::exchange(m_spacing, nullptr)->cancel();
                m_activity->resume();
            }
            updateFiltering();
        }
        return;
    }
    const bool watching = watchesModifiers();
    // Takes the starting state when the watch begins, so that a key already held is not reported
    // as a change.
    if (watching && !m_watchingModifiers)
        m_lastModifiers = modifierFlags();
    m_watchingModifiers = watching;
    if (m_activity) {
        // Likewise for the position: the first tick after a start reports a move only if the
        // pointer has moved since.
        if (!m_activityIntervalMs) {
            sample();
            m_lastPosition = m_samplePosition;
        }
        m_activityIntervalMs = interval;
        m_activity->watch(!pointerInOwnWindow(), true, watching);
        updateFiltering();
        return;
    }
    // Starting the timer again would begin a new interval; watchers added in quick succession
    // could then keep putting off the tick.
    if (m_poll.isActive() && m_poll.interval() == interval)
        return;
    if (!m_poll.isActive()) {
        sample();
        m_lastPosition = m_samplePosition;
        // A poll that starts has its first tick on the next turn of the event loop rather than a whole
        // interval later: a pointer resting in a strip at start-up shows its panel without waiting.
        scheduleFirstTick();
    }
    m_poll.start(interval);
}

void LinuxPointerState::scheduleFirstTick()
{
    // Several polls added in one turn share a single early tick.
    if (m_firstTickPending)
        return;
    m_firstTickPending = true;
    QTimer::singleShot(0, this, [this] {
        m_firstTickPending = false;
        // The watchers may have been removed before this turn came.
        if (pollIntervalMs())
            poll();
    });
}

// Ticks at once on the first activity and then opens the spacing; while m_spacing is set, further
// calls return here.
void LinuxPointerState::activityCame()
{
    if (!m_activityIntervalMs || m_spacing)
        return;
    poll();
    spaceActivityTicks();
}

void LinuxPointerState::spaceActivityTicks()
{
    // The tick's handlers may have removed every watcher.
    if (!m_activityIntervalMs)
        return;
    // Activity that comes within the interval waits unread and brings one more tick when it ends; a
    // pointer that came to rest leaves nothing running. While a button is held the ticks go on regardless:
    // whoever grabbed the pointer for the press or a drag takes its moves, and warps then reach no one.
    m_activity->pause();
    // The clock takes seconds, so 50 ms becomes 0.05. With activity at 0 ms and again at 10 ms,
    // the ticks come at 0 and at about 50 ms.
    m_spacing = m_clock.asyncAfter(
        m_activityIntervalMs / 1000.0,
        [this] {
            // Cleared first, because activityCame() does nothing while it is set and the next
            // round stores its own.
            m_spacing.reset();
            const bool came = m_activity->resume();
            if ((came || m_buttonHeld) && m_activityIntervalMs) {
                poll();
                spaceActivityTicks();
            }
        },
        this);
}

// One tick: it takes a sample, reports a modifier change, then a move, and then calls the polls,
// which run even when nothing moved.
void LinuxPointerState::poll()
{
    sample();
    if (m_activity) {
        const std::optional<Qt::MouseButtons> held = readHeldButtons();
        m_buttonHeld = held && *held != Qt::NoButton;
    }
    // While this is set, mouseLocation() returns the stored sample, so the handlers of one tick do
    // not each query the pointer anew.
    const QScopedValueRollback ticking(m_ticking, true);
    const QPoint position = m_samplePosition;
    Qt::KeyboardModifiers modifiers = m_lastModifiers;
    if (m_watchingModifiers) {
        modifiers = modifierFlags();
        if (modifiers != m_lastModifiers) {
            // Stored before the handlers run, as is the position below, so that a tick started
            // from within a handler does not report the same change again.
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
    // Goes by a copy of the tokens, because a handler may add or remove polls. One removed in the
    // meantime is skipped, and one added waits for the next tick.
    for (MonitorToken token : tokens) {
        const auto it = m_polls.find(token);
        if (it == m_polls.end())
            continue;
        // A copy, so that a handler that removes its own poll does not destroy the function it is
        // running in.
        const std::function<void()> handler = it->second.handler;
        handler();
    }
}

// Collects the matching tokens before calling anyone and looks each up again, so a monitor removed
// by an earlier handler is not called. The shared pointer keeps a handler alive when it removes
// itself; the array holds 16 tokens before it needs the heap.
void LinuxPointerState::deliver(Monitors& monitors, const PointerEvent& event)
{
    const PointerEventMask bit = pointerEventMask(event.type);
    QVarLengthArray<MonitorToken, 16> tokens;
    for (const auto& [token, monitor] : monitors)
        if (monitor.mask & bit)
            tokens.append(token);
    for (MonitorToken token : tokens) {
        const auto it = monitors.find(token);
        if (it == monitors.end())
            continue;
        const std::shared_ptr<const Handler> handler = it->second.handler;
        (*handler)(event);
    }
}

std::unique_ptr<PointerState> PointerState::createSystem(ScreenGeometry& screens, Clock& clock)
{
    return std::make_unique<LinuxPointerState>(screens, clock);
}

} // namespace lumarel
