#include "app/RequestedWindowFrame.h"

#include "platform/Clock.h"

#include <QEvent>

namespace lumarel {

RequestedWindowFrame::RequestedWindowFrame(Clock& clock)
    : m_clock(&clock)
{ }

void RequestedWindowFrame::request(QWidget& window, const QRect& frame)
{
    forget();
    window.setGeometry(frame);
    // A hidden window keeps the frame until it is shown; nothing is on its way.
    if (!window.isVisible() || !window.windowHandle())
        return;
    m_widget = &window;
    m_window = window.windowHandle();
    // Qt takes the frame as the widget's at once, within the widget's own limits.
    m_frame = window.geometry();
    m_deadline = m_clock->uptime() + settleSeconds;
    m_window->installEventFilter(this);
}

void RequestedWindowFrame::forget()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    m_widget = nullptr;
}

QRect RequestedWindowFrame::frame(const QWidget& window) const
{
    const bool pending = m_window && m_widget == &window && m_clock->uptime() < m_deadline;
    return pending ? m_frame : window.geometry();
}

bool RequestedWindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A report of the window system: once it has the window where it was asked, later ones (the user
    // dragging it) are the window's own again. The window's geometry is already the reported one.
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && m_window->geometry() == m_frame)
        forget();
    return false;
}

} // namespace lumarel
