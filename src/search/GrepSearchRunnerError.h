#pragma once

#include "base/Error.h"

#include <QString>

namespace lumarel {

// Why a search could not start: errors of this domain, one code per reason; the message is the
// sentence the user sees.
namespace GrepSearchRunnerError {

inline const QString domain = QStringLiteral("Lumarel.GrepSearchRunnerError");
enum Code
{
    invalidRegex,
    unreadableRoot,
    emptyQuery,
    missingRoot,
};

// `detail` ends the message: the compile error's description, or the folder's path.
Error make(Code code, const QString& detail = {});

} // namespace GrepSearchRunnerError

} // namespace lumarel
