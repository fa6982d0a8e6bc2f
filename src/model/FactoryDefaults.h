#pragma once

#include "model/AppSettings.h"
#include "model/LumarelConfig.h"

namespace lumarel {

// The factory settings: the bottom edge reserved, "Mini-Dock A" (left) and "Mini-Dock B" (right)
// enabled, and the built-in "Accessibility" Mini-Dock. New ids on every call.
AppSettings defaultAppSettings();

// A new built-in "Accessibility" Mini-Dock (disabled, left edge, accessibility mode).
LumarelConfig accessibilityStarterDock();

// A new built-in "Default Shift Items" Mini-Dock (disabled, left edge, the Shift-items Mini-Dock).
LumarelConfig defaultShiftItemsDock();

} // namespace lumarel
