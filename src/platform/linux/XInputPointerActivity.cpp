#include "platform/linux/XInputPointerActivity.h"

#include "platform/linux/X11Display.h"

#include <QSocketNotifier>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace lumarel {

std::unique_ptr<XInputPointerActivity> XInputPointerActivity::open()
{
    const std::optional<QByteArray> display = shownX11DisplayName();
    return display ? open(*display) : nullptr;
}

std::unique_ptr<XInputPointerActivity> XInputPointerActivity::open(const QByteArray& displayName)
{
    Display* display = XOpenDisplay(displayName.constData());
    if (!display)
        return nullptr;
    int opcode = 0;
    int event = 0;
    int error = 0;
    // 2.1 is the first version whose raw events reach the root window during another client's grab.
    int major = 2;
    int minor = 2;
    int xkbEventBase = 0;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)
        || !XkbQueryExtension(display, nullptr, &xkbEventBase, nullptr, &xkbMajor, &xkbMinor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<XInputPointerActivity>(new XInputPointerActivity(display, opcode, xkbEventBase));
}

XInputPointerActivity::XInputPointerActivity(Display* display, int xinputOpcode, int xkbEventBase)
    : m_display(display)
    , m_xinputOpcode(xinputOpcode)
    , m_xkbEventBase(xkbEventBase)
{
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { readable(); });
}

XInputPointerActivity::~XInputPointerActivity()
{
    delete m_notifier;
    XCloseDisplay(m_display);
}

void XInputPointerActivity::watch(bool moves, bool buttons, bool modifiers)
{
    if (moves == m_moves && buttons == m_buttons && modifiers == m_modifiers)
        return;
    m_moves = moves;
    m_buttons = buttons;
    m_modifiers = modifiers;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (moves) {
        XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_Motion);
    }
    if (buttons) {
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
    }
    XIEventMask mask {XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    XkbSelectEventDetails(
        m_display, XkbUseCoreKbd, XkbStateNotify, XkbModifierStateMask, modifiers ? XkbModifierStateMask : 0);
    XFlush(m_display);
    // A flush that had to wait may have read events into Xlib's queue, where the socket no longer shows
    // them.
    if (XEventsQueued(m_display, QueuedAlready) > 0)
        QTimer::singleShot(0, this, [this] { readable(); });
}

void XInputPointerActivity::pause()
{
    m_paused = true;
    m_notifier->setEnabled(false);
}

bool XInputPointerActivity::resume()
{
    const bool came = readEvents() || m_cameWhilePaused;
    m_cameWhilePaused = false;
    m_paused = false;
    m_notifier->setEnabled(true);
    return came;
}

bool XInputPointerActivity::readEvents()
{
    bool any = false;
    while (XEventsQueued(m_display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if ((event.type == GenericEvent && event.xcookie.extension == m_xinputOpcode)
            || event.type == m_xkbEventBase)
            any = true;
    }
    return any;
}

void XInputPointerActivity::readable()
{
    const bool any = readEvents();
    if (!any)
        return;
    if (m_paused)
        m_cameWhilePaused = true;
    else
        report();
}

} // namespace lumarel
