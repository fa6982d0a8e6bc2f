#pragma once

#include "platform/SystemDockPreferences.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace lumarel {

class XcbConnection;

// The desktop's dock is the panel window (_NET_WM_WINDOW_TYPE_DOCK) that reserves space at the left,
// right or bottom edge through _NET_WM_STRUT_PARTIAL (or the older _NET_WM_STRUT); no such window gives
// no value. The windows are read once and then kept current by change events (top-level windows mapped,
// unmapped, created or destroyed, the client list, the dock windows' struts and types): a call when
// nothing changed only reads the events that came in and asks the X server nothing. While changes are
// watched, the connection's socket tells when those events come, so nobody has to ask.
class X11SystemDockPreferences final : public SystemDockPreferences
{
public:
    X11SystemDockPreferences();
    ~X11SystemDockPreferences() override;

    QVariant orientation() const override;
    bool watchChanges(std::function<void()> changed) override;

    // Space reserved by one dock window, in pixels per edge.
    struct Strut
    {
        uint32_t left = 0;
        uint32_t right = 0;
        uint32_t top = 0;
        uint32_t bottom = 0;
    };
    // The edge that reserves the most space among left, right and bottom (a top bar is the desktop's
    // menu bar, not its dock); on a tie the earlier window, then left, right, bottom. Nothing when no
    // window reserves space there.
    static std::optional<QString> edgeOfReservedSpace(const QList<Strut>& struts);

    // How many full scans of the windows have run (a scan asks the X server about every window).
    int scanCount() const { return m_scans; }

private:
    struct Atoms
    {
        uint32_t clientList = 0;
        uint32_t windowType = 0;
        uint32_t dockType = 0;
        uint32_t strutPartial = 0;
        uint32_t strutOld = 0;
        uint32_t workArea = 0;
    };
    // Connects (again) when there is no working connection; false without an X server.
    bool connect() const;
    // Reads the events that arrived since the last call; true when one of them may change the answer.
    bool drainEvents() const;
    QVariant scan() const;
    // Listens on the current connection's socket while changes are watched.
    void watchConnection() const;
    // Events that arrived: the watcher hears of those that may change the answer.
    void readEvents() const;
    // Reads on the next turn what a reply may have brought into the connection's queue, where the socket
    // no longer shows it.
    void readQueuedEventsSoon() const;

    mutable std::unique_ptr<XcbConnection> m_connection;
    mutable Atoms m_atoms;
    mutable QList<uint32_t> m_dockWindows; // watched for strut, type and map changes
    // Every other top-level window is watched for its type: a window may become a dock after it was mapped.
    mutable QSet<uint32_t> m_watchedWindows;
    mutable QVariant m_cached;
    mutable bool m_stale = true;
    mutable int m_scans = 0;
    std::function<void()> m_changed;
    mutable std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace lumarel
