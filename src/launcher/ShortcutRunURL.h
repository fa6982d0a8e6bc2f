#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace lumarel {

// The shortcut name of a run-shortcut link ("shortcuts://run-shortcut?name=…", scheme, host and query
// name in any letter case); nothing for any other URL or when the first "name" item has no value.
std::optional<QString> parseShortcutRunURL(const QUrl& url);

} // namespace lumarel
