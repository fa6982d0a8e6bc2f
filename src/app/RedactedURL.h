#pragma once

#include <QString>

namespace lumarel {

// A URL as the program may show or keep it for others to read: without user name, password, query and
// fragment, which often carry secrets. Text that is no URL is replaced by a placeholder.
QString redactedURLText(const QString& text);

} // namespace lumarel
