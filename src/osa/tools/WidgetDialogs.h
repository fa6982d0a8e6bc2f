#pragma once

#include "osa/Dialogs.h"

namespace lumarel::osa {

// Qt Widgets dialogs for the tools: the hook when a display exists (a QApplication must be running on
// the calling thread), none otherwise.
inline bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
DialogReply showWidgetDialog(const DialogRequest& request);

} // namespace lumarel::osa
