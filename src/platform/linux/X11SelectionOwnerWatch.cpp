#include "platform/linux/X11SelectionOwnerWatch.h"

#include "platform/linux/X11Display.h"

#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace lumarel {

std::unique_ptr<X11SelectionOwnerWatch> X11SelectionOwnerWatch::open(
    const QByteArray& prefix, Listener changed)
{
    const std::optional<QByteArray> display = shownX11DisplayName();
    return display ? open(*display, prefix, std::move(changed)) : nullptr;
}

std::unique_ptr<X11SelectionOwnerWatch> X11SelectionOwnerWatch::open(
    const QByteArray& displayName, const QByteArray& prefix, Listener changed)
{
    Display* display = XOpenDisplay(displayName.constData());
    if (!display)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase) || !XFixesQueryVersion(display, &major, &minor)
        || major < 1) {
        XCloseDisplay(display);
        return nullptr;
    }
    const QByteArray name = prefix + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), selection,
        XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
            | XFixesSelectionClientCloseNotifyMask);
    // Asked after the watch is in place, so that no change falls between the two.
    const bool owned = XGetSelectionOwner(display, selection) != None;
    return std::unique_ptr<X11SelectionOwnerWatch>(
        new X11SelectionOwnerWatch(display, eventBase, owned, std::move(changed)));
}

X11SelectionOwnerWatch::X11SelectionOwnerWatch(Display* display, int eventBase, bool owned, Listener changed)
    : m_display(display)
    , m_eventBase(eventBase)
    , m_owned(owned)
    , m_changed(std::move(changed))
{
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    // The owner's reply may have brought events into Xlib's queue, where the socket no longer shows them.
    if (XEventsQueued(m_display, QueuedAlready) > 0)
        QTimer::singleShot(0, this, [this] { readEvents(); });
}

X11SelectionOwnerWatch::~X11SelectionOwnerWatch()
{
    delete m_notifier;
    XCloseDisplay(m_display);
}

void X11SelectionOwnerWatch::readEvents()
{
    bool owned = m_owned;
    while (XEventsQueued(m_display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != m_eventBase + XFixesSelectionNotify)
            continue;
        const auto* notify = reinterpret_cast<const XFixesSelectionNotifyEvent*>(&event);
        owned = notify->subtype == XFixesSetSelectionOwnerNotify && notify->owner != None;
    }
    if (owned == m_owned)
        return;
    m_owned = owned;
    if (m_changed)
        m_changed(owned);
}

} // namespace lumarel
