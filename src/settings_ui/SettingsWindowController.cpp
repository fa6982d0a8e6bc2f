/*
 * Creates the settings window on demand and keeps its width in step with one flag, whether the
 * status column shows. That flag picks 1041 or 1422, and applyWidth() pins the window to the
 * result. A column change made through the services' callback posts a notification first and then
 * resizes the window, if there is one. Closing hides the window, so the next showWindow() reuses
 * the same view.
 */
#include "settings_ui/SettingsWindowController.h"

#include "model/ActiveDocks.h"
#include "platform/NotificationCenter.h"
#include "settings_ui/MiniDockEditorRequest.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <limits>

namespace lumarel {

namespace {

// Closing only hides the window; the view learns that it went away.
class SettingsWindow : public QWidget
{
public:
    SettingsWindow(SettingsView* view)
        : m_view(view)
    { }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Accepting the event would let Qt carry out its own close handling, so it is refused and
        // the window hidden by hand. The view is told afterwards, when the window is already off
        // screen.
        event->ignore();
        hide();
        if (m_view)
            m_view->viewDidDisappear();
    }

private:
    QPointer<SettingsView> m_view;
};

} // namespace

SettingsWindowController::SettingsWindowController(SettingsViewServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // This has to happen before makeWindow(), which hands the view its own copy of the services.
    // The lambda captures this controller, so the view must not outlive it; the destructor deletes
    // the window, and the view with it.
    if (!m_services.setDiagnosticsColumnVisible)
        m_services.setDiagnosticsColumnVisible
            = [this](bool visible) { setDiagnosticsColumnVisible(visible); };
}

SettingsWindowController::~SettingsWindowController()
{
    // The window has no parent, so nothing else deletes it. If it was never built the pointer is
    // null and the delete does nothing.
    delete m_window;
}

int SettingsWindowController::contentWidth() const
{
    return m_isShowingStatusColumn ? wideContentWidth : narrowContentWidth;
}

void SettingsWindowController::makeWindow()
{
    // Widgets need a QApplication. Without one m_window stays null, which is why showWindow()
    // checks it again after calling here.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    delete m_window;
    m_view = new SettingsView(m_services);
    auto* window = new SettingsWindow(m_view);
    window->setWindowTitle(tr("%1 Settings").arg(productDisplayName()));
    window->setObjectName(QStringLiteral("LumarelSettingsWindow"));
    window->setAccessibleName(window->windowTitle());
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout already belongs to the window, so adding the view makes it the window's child,
    // deleted together with it.
    layout->addWidget(m_view);
    // The flag may have been set before a window existed, so a new view has to be given it.
    m_view->setShowDiagnosticsColumn(m_isShowingStatusColumn);
    window->resize(narrowContentWidth, initialContentHeight);
    m_window = window;
    // With the column showing, the minimum width of 1422 widens the window from the 1041 just set.
    applyWidth();
}

void SettingsWindowController::applyWidth()
{
    if (!m_window)
        return;
    // Only the height can be changed by the user.
    m_window->setMinimumSize(contentWidth(), minimumContentHeight);
    m_window->setMaximumSize(contentWidth(), QWIDGETSIZE_MAX);
}

void SettingsWindowController::showWindow()
{
    if (!m_window)
        makeWindow();
    if (!m_window)
        return;
    applyWidth();
    m_window->resize(contentWidth(), initialContentHeight);
    // Centring uses the size set just above: at 1041 by 657 the rectangle's centre is (520, 328),
    // which is subtracted from the screen's centre.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindowController::setStatusColumnVisible(bool visible)
{
    if (visible == m_isShowingStatusColumn)
        return;
    m_isShowingStatusColumn = visible;
    if (!m_window)
        return;
    // The height is kept across the change: a window the user made 800 high goes from 1041 by 800
    // to 1422 by 800.
    const int height = m_window->height();
    applyWidth();
    m_window->resize(contentWidth(), height);
}

void SettingsWindowController::setDiagnosticsColumnVisible(bool visible)
{
    // The notification goes out even when the column is already in that state; only the resize is
    // skipped then.
    m_services.notifications->post(visible ? SettingsNotifications::showDiagnosticsColumn
                                           : SettingsNotifications::hideDiagnosticsColumn);
    setStatusColumnVisible(visible);
}

} // namespace lumarel
