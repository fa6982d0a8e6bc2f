#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;
struct _XDisplay;

namespace lumarel {

// Tells when a screen's selection changes hands (XFixes), so that whoever waits for a compositor or a
// tray to come or go need not ask the X server again and again. Uses a connection of its own.
class X11SelectionOwnerWatch final : public QObject
{
public:
    using Listener = std::function<void(bool owned)>;

    // The selection `prefix` + the default screen's number (_NET_WM_CM_S, _NET_SYSTEM_TRAY_S) on the
    // display the program shows on; null when that is not X or the server lacks XFixes.
    static std::unique_ptr<X11SelectionOwnerWatch> open(const QByteArray& prefix, Listener changed);
    // The same on the named display (":1").
    static std::unique_ptr<X11SelectionOwnerWatch> open(
        const QByteArray& displayName, const QByteArray& prefix, Listener changed);
    ~X11SelectionOwnerWatch() override;

    bool isOwned() const { return m_owned; }

private:
    X11SelectionOwnerWatch(_XDisplay* display, int eventBase, bool owned, Listener changed);
    void readEvents();

    _XDisplay* m_display;
    int m_eventBase;
    bool m_owned;
    Listener m_changed;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace lumarel
