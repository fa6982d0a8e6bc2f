#pragma once

#include <Qt>

#include <functional>
#include <memory>

namespace lumarel {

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

    // Where the global monitor reads the pointer's buttons. The default sees only presses that reach
    // this application; the platform's pointer state can be put in its place.
    using ButtonStateSource = std::function<Qt::MouseButtons()>;

    // Monitors over the Qt event loop, the global one reading `source` (null: the default).
    static std::unique_ptr<MouseUpMonitors> makeDesktop(ButtonStateSource source = {});
};

} // namespace lumarel
