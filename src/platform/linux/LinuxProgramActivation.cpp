#include "platform/ProgramActivation.h"

#include "platform/linux/XcbConnection.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace lumarel {

namespace {

// `windows` bottom to top, as the window manager stacks them; as they are where it keeps no such list.
void sortByStacking(QList<QWindow*>& windows)
{
    if (windows.size() < 2 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    XcbConnection x;
    if (!x.isValid())
        return;
    const std::optional<QList<uint32_t>> stacking
        = x.cardinals(x.rootWindow(), x.atom("_NET_CLIENT_LIST_STACKING"));
    if (!stacking)
        return;
    std::stable_sort(windows.begin(), windows.end(), [&](const QWindow* a, const QWindow* b) {
        return stacking->indexOf(uint32_t(a->winId())) < stacking->indexOf(uint32_t(b->winId()));
    });
}

} // namespace

void activateProgram()
{
    // X11 has no front program, only a focused window: the program comes to the front as its windows do.
    QWidget* const modal = QApplication::activeModalWidget();
    QWindow* const modalHandle = modal ? modal->windowHandle() : nullptr;
    QList<QWindow*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = window->type();
        if (window->isVisible() && window != modalHandle && (type == Qt::Window || type == Qt::Dialog))
            windows.append(window);
    }
    sortByStacking(windows);
    for (QWindow* window : std::as_const(windows))
        window->raise();
    if (modal) {
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace lumarel
