#pragma once

#include "model/Enums.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

namespace lumarel {

// One hit of the search across Mini-Docks.
struct DockSearchResult
{
    // The Mini-Dock's id and the item's id, upper-case, joined by "-": unique per item of a record.
    QString id;
    QUuid dockID;
    QString dockName;
    QUuid itemID;
    QString itemTitle;
    DockItemKind itemKind = DockItemKind::unsupported;
    QString itemTarget;

    bool operator==(const DockSearchResult&) const = default;
};

size_t qHash(const DockSearchResult& result, size_t seed = 0);

} // namespace lumarel
