#pragma once

#include "docks/DockSearchResult.h"
#include "model/AppSettings.h"

#include <QList>
#include <QString>

namespace lumarel {

// The top-level items of every Mini-Dock (enabled or not) whose Mini-Dock name, title, target or kind
// name contain the trimmed query, compared in lower case. Grouped by Mini-Dock in list order; items in
// folders are not searched. A blank query finds nothing.
QList<DockSearchResult> searchDockItems(const QString& query, const AppSettings& settings);

} // namespace lumarel
