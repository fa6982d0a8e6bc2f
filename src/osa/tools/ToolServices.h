#pragma once

#include "osa/Adapters.h"

namespace lumarel::osa {

// What the command-line tools give the application adapters: desktop entries, the file manager over
// D-Bus, the desktop's terminal and settings.
AdapterServices desktopAdapterServices();

} // namespace lumarel::osa
