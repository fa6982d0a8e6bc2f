#pragma once

#include "osa/Dialogs.h"

#include <memory>

class QCoreApplication;

namespace lumarel::osa {

// Qt Widgets dialogs for the tools: the hook when a display exists (a QApplication must be running on
// the calling thread), none otherwise.
bool displayAvailable();
DialogReply showWidgetDialog(const DialogRequest& request);

// The widget dialogs for a program that starts as Qt Core: the first dialog that needs a window
// replaces `application` with a widget application, so runs without dialogs never pay for the display
// connection. `application` must not be running its event loop then; `argc` and `argv` must outlive it.
DialogHook widgetDialogsOnDemand(std::unique_ptr<QCoreApplication>& application, int& argc, char** argv);

} // namespace lumarel::osa
