/*
 * Keeps a table from session id to open window, so that a session has at most one. show() raises
 * the window it finds or makes one that deletes itself on closing, whose destroyed signal then
 * removes the entry.
 */
#include "search/ui/GrepSearchResultWindowController.h"

#include "search/GrepSearchSession.h"
#include "search/ui/GrepSearchResultWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <utility>

namespace lumarel {

GrepSearchResultWindowController::GrepSearchResultWindowController(Workspace& workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace)
{ }

GrepSearchResultWindowController::~GrepSearchResultWindowController()
{
    // Taken out first: each window gone takes itself out of the list.
    const auto windows = std::exchange(m_windows, {});
    // A window already gone leaves a null pointer here, which delete ignores.
    for (const QPointer<GrepSearchResultWindow>& window : windows)
        delete window.data();
}

void GrepSearchResultWindowController::show(const std::shared_ptr<GrepSearchSession>& session)
{
    if (!session)
        return;
    const QUuid id = session->id();
    if (GrepSearchResultWindow* existing = window(id)) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return;
    }
    // Has no parent, so it is freed by its own closing or by this controller's destructor.
    auto* window = new GrepSearchResultWindow(session, m_workspace);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Closing forgets the window; showing the session again opens a new one.
    connect(window, &QObject::destroyed, this, [this, id] { m_windows.remove(id); });
    m_windows.insert(id, window);
    window->resize(860, 560);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Without a primary screen this is skipped and the system places the window.
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// An unknown id gives an empty QPointer, and so null.
GrepSearchResultWindow* GrepSearchResultWindowController::window(const QUuid& sessionID) const
{
    return m_windows.value(sessionID).data();
}

} // namespace lumarel
