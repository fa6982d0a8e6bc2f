#include "platform/NonActivatingPanel.h"

#include "platform/linux/X11WindowStates.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWindow>

namespace lumarel {

namespace {

const std::initializer_list<const char*> panelStates
    = {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};

// The frame offers moving and closing only. Qt's own Motif hints always allow resizing, and a utility
// window keeps its minimise button under openbox, which takes neither from Motif hints: a toolbar (a
// palette torn off the program) is the window type it gives no minimise or maximise; window managers
// that do not know it read the utility type after it.
void setFrameHints(QWidget& window)
{
    xcb_connection_t* connection = x11::qtConnection();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created))
        return;
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t types[] = {x11::internAtom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
        x11::internAtom(connection, "_NET_WM_WINDOW_TYPE_UTILITY")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
        x11::internAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2, types);
    // Flags (functions and decorations given), functions, decorations, input mode, status.
    constexpr uint32_t functionsAndDecorations = 0x1 | 0x2;
    constexpr uint32_t moveAndClose = 0x4 | 0x20;
    constexpr uint32_t borderTitleAndMenu = 0x2 | 0x8 | 0x10;
    const uint32_t motif[] = {functionsAndDecorations, moveAndClose, borderTitleAndMenu, 0, 0};
    const xcb_atom_t motifAtom = x11::internAtom(connection, "_MOTIF_WM_HINTS");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, motifAtom, motifAtom, 32, 5, motif);
    xcb_flush(connection);
}

} // namespace

NonActivatingPanel::NonActivatingPanel(QWidget* parent)
    : QWidget(parent)
{
    // A utility window (Qt::Tool) whose frame offers moving and closing only. It may take the focus,
    // or a click could never make it the focused window; it is only never given the focus on showing.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    winId(); // the native window exists from now on, so its properties can be set before it is mapped
    setFrameHints(*this);
    x11::setOnAllDesktops(*this, panelStates);
    watchNativeWindow();
}

NonActivatingPanel::~NonActivatingPanel() = default;

void NonActivatingPanel::orderFront()
{
    if (!isVisible())
        show();
    raise();
    x11::requestOnAllDesktops(*this, panelStates);
}

void NonActivatingPanel::orderOut()
{
    hide();
}

bool NonActivatingPanel::event(QEvent* event)
{
    // A new native window starts without our properties. Qt writes its own frame hints again whenever
    // the window's flags change; the window manager reads them when the window is mapped, which comes
    // after the show event.
    if (event->type() == QEvent::WinIdChange) {
        setFrameHints(*this);
        x11::setOnAllDesktops(*this, panelStates);
        watchNativeWindow();
    }
    if (event->type() == QEvent::Show)
        setFrameHints(*this);
    // A panel is never minimised; window managers that still offer it get it back at once.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] {
            if (windowState() & Qt::WindowMinimized)
                setWindowState(windowState() & ~Qt::WindowMinimized);
        });
    return QWidget::event(event);
}

bool NonActivatingPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A press anywhere in the window, on a control too, makes it the focused window. Window managers
    // that focus on click already have; the request covers those that only raise.
    if (watched == m_watchedWindow.data() && event->type() == QEvent::MouseButtonPress && !isActiveWindow())
        activateWindow();
    return QWidget::eventFilter(watched, event);
}

void NonActivatingPanel::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_closeHandler)
        m_closeHandler();
}

void NonActivatingPanel::watchNativeWindow()
{
    QWindow* window = windowHandle();
    if (!window || window == m_watchedWindow)
        return;
    window->installEventFilter(this);
    m_watchedWindow = window;
}

} // namespace lumarel
