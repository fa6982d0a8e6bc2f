#pragma once

#include <functional>
#include <memory>

namespace lumarel {

// Whether a compositing manager runs, followed while the program runs: floating panels fade and stay
// translucent only with one. One watch serves every panel.
class CompositorWatch
{
public:
    using Listener = std::function<void(bool compositor)>;

    virtual ~CompositorWatch() = default;

    // The compositor as last seen; a first listener looks now.
    virtual bool compositor() const = 0;
    // `listener` hears each change until removed; returns its id.
    virtual int add(Listener listener) = 0;
    virtual void remove(int id) = 0;

    // The display's compositor. The program makes one and hands it to whatever makes panels.
    static std::unique_ptr<CompositorWatch> createSystem();
};

} // namespace lumarel
