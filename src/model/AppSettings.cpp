/*
 * Builds a set of Mini-Dock defaults from the settings of an existing dock.
 */
#include "model/AppSettings.h"

namespace lumarel {

MiniDockSettingsDefaults MiniDockSettingsDefaults::makeFromConfig(const LumarelConfig& config)
{
    // Fields are copied one by one: a setting added to both types keeps its initial value here
    // until it gets its own line.
    MiniDockSettingsDefaults defaults;
    defaults.showDockWhileEditing = config.showDockWhileEditing;
    defaults.autoSizeIcons = config.autoSizeIcons;
    defaults.triggerThickness = config.triggerThickness;
    defaults.triggerDelay = config.triggerDelay;
    defaults.autoHideDelay = config.autoHideDelay;
    defaults.iconSize = config.iconSize;
    defaults.showLabels = config.showLabels;
    defaults.labelMode = config.labelMode;
    defaults.accessibilityMode = config.accessibilityMode;
    defaults.speakLabelsOnHover = config.speakLabelsOnHover;
    return defaults;
}

} // namespace lumarel
