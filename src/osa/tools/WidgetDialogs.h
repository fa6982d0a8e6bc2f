#pragma once

#include "osa/Dialogs.h"

namespace lumarel::osa {

// Qt Widgets dialogs for the tools: the hook when a display exists (a QApplication must be running on
// the calling thread), none otherwise.
bool displayAvailable();
DialogReply showWidgetDialog(const DialogRequest& request);

} // namespace lumarel::osa
