#include "platform/linux/X11SystemDockPreferences.h"

#include "platform/linux/XcbConnection.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdlib>

namespace lumarel {

X11SystemDockPreferences::X11SystemDockPreferences() = default;
X11SystemDockPreferences::~X11SystemDockPreferences() = default;

bool X11SystemDockPreferences::connect() const
{
    // A connection broken by a restarted X server is opened again on the next call.
    if (m_connection && m_connection->isValid() && !xcb_connection_has_error(m_connection->connection()))
        return true;
    if (m_notifier) {
        // May be the notifier whose signal is being delivered.
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
    }
    m_connection = std::make_unique<XcbConnection>();
    m_stale = true;
    m_dockWindows.clear();
    if (!m_connection->isValid())
        return false;
    XcbConnection& x = *m_connection;
    // Interned once per connection.
    m_atoms = {x.atom("_NET_CLIENT_LIST"), x.atom("_NET_WM_WINDOW_TYPE"), x.atom("_NET_WM_WINDOW_TYPE_DOCK"),
        x.atom("_NET_WM_STRUT_PARTIAL"), x.atom("_NET_WM_STRUT"), x.atom("_NET_WORKAREA")};
    // Top-level windows coming and going, and the window manager's client list.
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.connection(), x.rootWindow(), XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(x.connection());
    if (m_changed)
        watchConnection();
    return true;
}

bool X11SystemDockPreferences::watchChanges(std::function<void()> changed)
{
    m_changed = std::move(changed);
    if (!m_changed) {
        if (m_notifier) {
            m_notifier->setEnabled(false);
            m_notifier.release()->deleteLater();
        }
        return true;
    }
    if (!connect()) {
        m_changed = nullptr;
        return false;
    }
    if (!m_notifier)
        watchConnection();
    readQueuedEventsSoon();
    return true;
}

void X11SystemDockPreferences::watchConnection() const
{
    m_notifier = std::make_unique<QSocketNotifier>(m_connection->fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(
        m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
}

void X11SystemDockPreferences::readEvents() const
{
    if (!m_connection || !m_connection->isValid())
        return;
    bool changed = drainEvents();
    if (xcb_connection_has_error(m_connection->connection())) {
        // The server went away: the socket would stay readable for ever. The next read connects again.
        m_notifier->setEnabled(false);
        changed = true;
    }
    if (!changed)
        return;
    m_stale = true;
    if (m_changed)
        m_changed();
}

void X11SystemDockPreferences::readQueuedEventsSoon() const
{
    if (m_notifier)
        QTimer::singleShot(0, m_notifier.get(), [this] { readEvents(); });
}

bool X11SystemDockPreferences::drainEvents() const
{
    bool changed = false;
    xcb_connection_t* c = m_connection->connection();
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        switch (event->response_type & ~0x80) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (property->atom == m_atoms.clientList || property->atom == m_atoms.windowType
                || property->atom == m_atoms.strutPartial || property->atom == m_atoms.strutOld
                || property->atom == m_atoms.workArea)
                changed = true;
            break;
        }
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            changed = true;
            break;
        default: // moves and resizes, and errors of requests for windows that have gone
            break;
        }
        std::free(event);
    }
    return changed;
}

QVariant X11SystemDockPreferences::orientation() const
{
    if (!connect())
        return {};
    if (drainEvents())
        m_stale = true;
    if (xcb_connection_has_error(m_connection->connection()))
        return {};
    if (m_stale) {
        const QVariant before = m_cached;
        m_cached = scan();
        // Events that came in during the scan are read by the next call; they may only rescan once more.
        m_stale = false;
        if (m_notifier) {
            readQueuedEventsSoon();
            // A change this call took from the events is the watcher's news too.
            if (m_cached != before)
                QTimer::singleShot(0, m_notifier.get(), [this] {
                    if (m_changed)
                        m_changed();
                });
        }
    }
    return m_cached;
}

QVariant X11SystemDockPreferences::scan() const
{
    ++m_scans;
    XcbConnection& x = *m_connection;
    // Docks are usually top-level windows of their own; a window manager may also list them.
    QList<uint32_t> windows = x.topLevelWindows();
    QSet<uint32_t> seen(windows.cbegin(), windows.cend());
    for (uint32_t window : x.cardinals(x.rootWindow(), m_atoms.clientList).value_or(QList<uint32_t> {}))
        if (!seen.contains(window)) {
            seen.insert(window);
            windows.append(window);
        }

    QList<Strut> struts;
    QList<uint32_t> docks;
    QSet<uint32_t> watched;
    for (uint32_t window : windows) {
        const auto types = x.cardinals(window, m_atoms.windowType);
        if (!types || !types->contains(m_atoms.dockType)) {
            if (!m_watchedWindows.contains(window) || m_dockWindows.contains(window)) {
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(x.connection(), window, XCB_CW_EVENT_MASK, &events);
            }
            watched.insert(window);
            continue;
        }
        // Our own panels are dock windows too; they never stand for the desktop's dock.
        const auto pid = x.cardinals(window, x.atom("_NET_WM_PID"));
        if (pid && !pid->isEmpty() && pid->first() == uint32_t(QCoreApplication::applicationPid()))
            continue;
        // Watched from now on: a dock inside the window manager's frame, or one that changes its strut,
        // reports it.
        if (!m_dockWindows.contains(window)) {
            const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(x.connection(), window, XCB_CW_EVENT_MASK, &events);
        }
        docks.append(window);
        watched.insert(window);
        if (!x.isViewable(window))
            continue;
        auto values = x.cardinals(window, m_atoms.strutPartial);
        if (!values || values->size() < 4)
            values = x.cardinals(window, m_atoms.strutOld);
        if (!values || values->size() < 4)
            continue;
        struts.append(Strut {values->at(0), values->at(1), values->at(2), values->at(3)});
    }
    m_dockWindows = docks;
    m_watchedWindows = watched;
    xcb_flush(x.connection());
    const auto edge = edgeOfReservedSpace(struts);
    return edge ? QVariant(*edge) : QVariant();
}

std::optional<QString> X11SystemDockPreferences::edgeOfReservedSpace(const QList<Strut>& struts)
{
    std::optional<QString> edge;
    uint32_t largest = 0;
    for (const Strut& strut : struts) {
        const std::pair<uint32_t, const char*> sides[]
            = {{strut.left, "left"}, {strut.right, "right"}, {strut.bottom, "bottom"}};
        for (const auto& [size, name] : sides) {
            if (size > largest) {
                largest = size;
                edge = QString::fromLatin1(name);
            }
        }
    }
    return edge;
}

} // namespace lumarel
