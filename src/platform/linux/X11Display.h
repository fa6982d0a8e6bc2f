#pragma once

#include <QByteArray>

#include <optional>

namespace lumarel {

// The name of the X display the program shows on, for connections of our own beside Qt's; nothing when
// the program does not show through X (offscreen, Wayland).
std::optional<QByteArray> shownX11DisplayName();

} // namespace lumarel
