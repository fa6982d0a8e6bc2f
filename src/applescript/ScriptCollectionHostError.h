#pragma once

#include "base/Error.h"

#include <QString>

namespace lumarel {

// Why the program would not start a collection: errors of this domain.
namespace ScriptCollectionHostError {
inline const QString domain = QStringLiteral("Lumarel.ScriptCollectionHostError");
enum Code
{
    alreadyRunning,
};
Error make(Code code);
} // namespace ScriptCollectionHostError

} // namespace lumarel
