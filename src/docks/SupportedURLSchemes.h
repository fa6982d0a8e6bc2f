#pragma once

#include <QSet>
#include <QString>

namespace lumarel {

// The URL schemes that a dropped text may use to become a web item: "http", "https", "file",
// "favorites" and "shortcuts", in lower case. Built once, never changed.
const QSet<QString>& supportedURLSchemes();

} // namespace lumarel
