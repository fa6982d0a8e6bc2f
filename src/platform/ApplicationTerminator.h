#pragma once

#include "platform/RunningApplications.h"

#include <memory>

namespace lumarel {

// Asks a running application to quit the way a desktop's task bar does: every top-level window of its
// process is asked to close, so that the application can ask about unsaved work. Nothing is killed.
class ApplicationTerminator
{
public:
    virtual ~ApplicationTerminator() = default;

    // False when no window of the application could be asked.
    virtual bool terminate(const RunningApplication& application) = 0;

    // The X11 window manager's close requests. The program makes one and hands it on; tests hand fakes.
    static std::unique_ptr<ApplicationTerminator> createSystem();
};

} // namespace lumarel
