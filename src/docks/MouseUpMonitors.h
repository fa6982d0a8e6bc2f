#pragma once

#include <Qt>

#include <functional>
#include <memory>

namespace lumarel {

class PointerState;

// Left-mouse-up monitors for the duration of an external drag: a local one for events that reach our
// own windows (passed on unchanged) and a global one for releases anywhere on the screen.
class MouseUpMonitors
{
public:
    enum class Scope
    {
        global,
        local,
    };
    using Token = int;

    virtual ~MouseUpMonitors() = default;

    // Calls `handler` on the main thread at every left-mouse-up; returns the token for removal.
    virtual Token addLeftMouseUpMonitor(Scope scope, std::function<void()> handler) = 0;
    virtual void removeMonitor(Token token) = 0;

    // Monitors over the Qt event loop. The global one reads the buttons from `pointer` as the display
    // server has them, so that a press made in another program counts (the drag of a file from it);
    // where the display server cannot tell, it reads those this program saw.
    static std::unique_ptr<MouseUpMonitors> makeDesktop(const PointerState& pointer);
};

} // namespace lumarel
