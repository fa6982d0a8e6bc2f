#pragma once

#include <QString>

namespace lumarel {

// Text from the settings or from outside (names, titles, labels, tooltips, menu entries, accessible names)
// as a window shows it: cut to `limit` characters with an ellipsis. A window title of megabytes is more than
// the X server takes in one request, which ends the connection and the program; laying out such text
// stalls the window as well.
inline constexpr qsizetype shownTextLimit = 500;

QString shownText(const QString& text, qsizetype limit = shownTextLimit);

} // namespace lumarel
