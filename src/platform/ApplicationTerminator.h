#pragma once

#include "platform/RunningApplications.h"

namespace lumarel {

// Asks a running application to quit the way a desktop's task bar does: every top-level window of its
// process is asked to close, so that the application can ask about unsaved work. Nothing is killed.
class ApplicationTerminator
{
public:
    virtual ~ApplicationTerminator() = default;

    // False when no window of the application could be asked.
    virtual bool terminate(const RunningApplication& application) = 0;

    // The X11 window manager's close requests. It cannot be replaced: objects get theirs from whoever
    // builds them, and tests hand them fakes.
    static ApplicationTerminator& desktop();
};

} // namespace lumarel
