#pragma once

#include "osa/ApplicationAdapter.h"

#include <memory>

namespace lumarel::osa {

// `application "Lumarel"`: the running program's scripting object on the session bus. Its terms come
// from the program's own terminology; properties become Get and Set, elements references, the rest
// commands. Errors arrive with the program's numbers and texts. The bus is reached on first use.
std::shared_ptr<ApplicationAdapter> makeLumarelAdapter();

} // namespace lumarel::osa
