/*
 * Opens, reuses and forgets output windows through one hash keyed by session id. Showing a session
 * adds an entry, and the window's closed or destroyed signal removes it. The entries are guarded
 * pointers, so one whose window has already been deleted reads as null.
 */
#include "shell/ShellScriptRunWindowController.h"

#include "shell/ShellScriptLiveSession.h"
#include "shell/ShellScriptRunWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <utility>

namespace lumarel {

ShellScriptRunWindowController::ShellScriptRunWindowController(QObject* parent)
    : QObject(parent)
{ }

ShellScriptRunWindowController::~ShellScriptRunWindowController()
{
    // Taken out first: each window gone takes itself out of the list.
    const auto windows = std::exchange(m_windows, {});
    for (const QPointer<ShellScriptRunWindow>& window : windows)
        delete window.data();
}

void ShellScriptRunWindowController::show(const std::shared_ptr<ShellScriptLiveSession>& session)
{
    if (!session)
        return;
    const QUuid id = session->id();
    if (ShellScriptRunWindow* existing = windowFor(id)) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return;
    }
    auto* window = new ShellScriptRunWindow(session);
    // The window has no parent, so closing it is what frees it while the controller lives.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Forgotten as soon as it closes; a later show opens a new one.
    connect(window, &ShellScriptRunWindow::closed, this, [this, id] { m_windows.remove(id); });
    connect(window, &QObject::destroyed, this, [this, id] { m_windows.remove(id); });
    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    m_windows.insert(id, window);
    window->show();
    window->raise();
    window->activateWindow();
}

ShellScriptRunWindow* ShellScriptRunWindowController::windowFor(const QUuid& sessionID) const
{
    // An unknown id yields a null QPointer, so callers need only one null check.
    return m_windows.value(sessionID).data();
}

int ShellScriptRunWindowController::windowCount() const
{
    // Counts live windows rather than hash entries, since an entry may have become null.
    int count = 0;
    for (const QPointer<ShellScriptRunWindow>& window : m_windows)
        count += window ? 1 : 0;
    return count;
}

} // namespace lumarel
