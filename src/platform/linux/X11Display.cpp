#include "platform/linux/X11Display.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <X11/Xlib.h>

namespace lumarel {

std::optional<QByteArray> shownX11DisplayName()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    // Qt's own display, which a -display argument may have chosen over $DISPLAY.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* shown = x11 ? x11->display() : nullptr;
    return shown ? QByteArray(DisplayString(shown)) : qgetenv("DISPLAY");
}

} // namespace lumarel
