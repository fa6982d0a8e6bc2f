#pragma once

#include "osa/ApplicationAdapter.h"

#include <memory>

namespace lumarel::osa {

inline QString lumarelApplicationName()
{
    return QStringLiteral("Lumarel");
}
inline QString lumarelServiceName()
{
    return QStringLiteral("com.orlendt.lumarel");
}

// `application "Lumarel"`: the running program's scripting object on the session bus. Its terms come
// from the program's own terminology; properties become Get and Set, elements references, the rest
// commands. Errors arrive with the program's numbers and texts. The bus is reached on first use, through
// the private bus module, so a script that never tells the program loads no D-Bus libraries.
std::shared_ptr<ApplicationAdapter> makeLumarelAdapter();

// The adapter itself, over Qt D-Bus: made inside the bus module.
std::unique_ptr<ApplicationAdapter> makeBusLumarelAdapter();

} // namespace lumarel::osa
