#pragma once

#include "model/ItemSearchOptions.h"

#include <QString>
#include <QUrl>

#include <set>

namespace lumarel {

// What one "Lumarel Search" run looks for, and where.
struct GrepSearchConfiguration : ItemSearchOptions
{
    QString title;
    QUrl rootURL;

    bool operator==(const GrepSearchConfiguration&) const = default;
};

} // namespace lumarel
