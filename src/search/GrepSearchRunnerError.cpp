#include "search/GrepSearchRunnerError.h"

#include <QCoreApplication>

namespace lumarel {

QString GrepSearchRunnerError::text() const
{
    switch (kind) {
    case Kind::invalidRegex:
        return QCoreApplication::translate("GrepSearchRunnerError", "The regular expression is invalid: ")
            + payload;
    case Kind::unreadableRoot:
        return QCoreApplication::translate(
                   "GrepSearchRunnerError", "Lumarel could not read the search folder: ")
            + payload;
    case Kind::emptyQuery:
        return QCoreApplication::translate(
            "GrepSearchRunnerError", "Enter search text before running this Lumarel Search.");
    case Kind::missingRoot:
        return QCoreApplication::translate(
            "GrepSearchRunnerError", "Choose a folder before running this Lumarel Search.");
    }
    return {};
}

} // namespace lumarel
