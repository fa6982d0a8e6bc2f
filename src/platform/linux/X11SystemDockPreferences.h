#pragma once

#include "platform/SystemDockPreferences.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace lumarel {

class XcbConnection;

// The desktop's dock is the panel window (_NET_WM_WINDOW_TYPE_DOCK) that reserves space at the left,
// right or bottom edge through _NET_WM_STRUT_PARTIAL (or the older _NET_WM_STRUT). Read afresh on
// every call; no such window gives no value.
class X11SystemDockPreferences final : public SystemDockPreferences
{
public:
    X11SystemDockPreferences();
    ~X11SystemDockPreferences() override;

    QVariant orientation() const override;

    // Space reserved by one dock window, in pixels per edge.
    struct Strut
    {
        uint32_t left = 0;
        uint32_t right = 0;
        uint32_t top = 0;
        uint32_t bottom = 0;
    };
    // The edge that reserves the most space among left, right and bottom (a top bar is the desktop's
    // menu bar, not its dock); on a tie the earlier window, then left, right, bottom. Nothing when no
    // window reserves space there.
    static std::optional<QString> edgeOfReservedSpace(const QList<Strut>& struts);

private:
    mutable std::unique_ptr<XcbConnection> m_connection;
};

} // namespace lumarel
