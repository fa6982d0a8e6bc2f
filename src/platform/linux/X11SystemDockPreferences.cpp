#include "platform/linux/X11SystemDockPreferences.h"

#include "platform/linux/XcbConnection.h"

#include <xcb/xcb.h>

#include <QSet>

namespace lumarel {

X11SystemDockPreferences::X11SystemDockPreferences() = default;
X11SystemDockPreferences::~X11SystemDockPreferences() = default;

QVariant X11SystemDockPreferences::orientation() const
{
    // A connection broken by a restarted X server is opened again on the next call.
    if (!m_connection || !m_connection->isValid() || xcb_connection_has_error(m_connection->connection()))
        m_connection = std::make_unique<XcbConnection>();
    XcbConnection& x = *m_connection;
    if (!x.isValid())
        return {};

    const uint32_t clientList = x.atom("_NET_CLIENT_LIST");
    const uint32_t windowType = x.atom("_NET_WM_WINDOW_TYPE");
    const uint32_t dockType = x.atom("_NET_WM_WINDOW_TYPE_DOCK");
    const uint32_t strutPartial = x.atom("_NET_WM_STRUT_PARTIAL");
    const uint32_t strutOld = x.atom("_NET_WM_STRUT");

    // Docks are usually top-level windows of their own; a window manager may also list them.
    QList<uint32_t> windows = x.topLevelWindows();
    QSet<uint32_t> seen(windows.cbegin(), windows.cend());
    for (uint32_t window : x.cardinals(x.rootWindow(), clientList).value_or(QList<uint32_t> {}))
        if (!seen.contains(window)) {
            seen.insert(window);
            windows.append(window);
        }

    QList<Strut> struts;
    for (uint32_t window : windows) {
        const auto types = x.cardinals(window, windowType);
        if (!types || !types->contains(dockType) || !x.isViewable(window))
            continue;
        auto values = x.cardinals(window, strutPartial);
        if (!values || values->size() < 4)
            values = x.cardinals(window, strutOld);
        if (!values || values->size() < 4)
            continue;
        struts.append(Strut {values->at(0), values->at(1), values->at(2), values->at(3)});
    }
    const auto edge = edgeOfReservedSpace(struts);
    return edge ? QVariant(*edge) : QVariant();
}

std::optional<QString> X11SystemDockPreferences::edgeOfReservedSpace(const QList<Strut>& struts)
{
    std::optional<QString> edge;
    uint32_t largest = 0;
    for (const Strut& strut : struts) {
        const std::pair<uint32_t, const char*> sides[]
            = {{strut.left, "left"}, {strut.right, "right"}, {strut.bottom, "bottom"}};
        for (const auto& [size, name] : sides) {
            if (size > largest) {
                largest = size;
                edge = QString::fromLatin1(name);
            }
        }
    }
    return edge;
}

} // namespace lumarel
