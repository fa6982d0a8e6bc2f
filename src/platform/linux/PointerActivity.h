#pragma once

#include <functional>

namespace lumarel {

// Tells, as it happens, that the pointer moved, a button went down or up or a modifier key changed
// anywhere on the desktop, so that nobody has to look at the pointer while it rests. It says only that
// something happened; the pointer state reads the position and keys itself.
class PointerActivity
{
public:
    virtual ~PointerActivity() = default;

    // What to report; with all off the X server sends nothing.
    virtual void watch(bool moves, bool buttons, bool modifiers) = 0;
    // Called on the main thread after a batch of events, unless paused.
    void setHandler(std::function<void()> handler) { m_handler = std::move(handler); }
    // While paused, events wait unread and wake nobody; resume reads them and tells whether any came.
    virtual void pause() = 0;
    virtual bool resume() = 0;

protected:
    void report() const
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

} // namespace lumarel
