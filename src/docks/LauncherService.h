#pragma once

#include "model/DockItem.h"

#include <functional>
#include <memory>

namespace lumarel {

// Opens or runs a clicked item by its kind. Instances share nothing; the item launcher installs the
// factory that makes its own at start-up. Until then `open` does nothing.
class LauncherService
{
public:
    using Factory = std::function<std::shared_ptr<LauncherService>()>;

    virtual ~LauncherService() = default;
    // Failures are reported to the user by the launcher itself.
    virtual void open(const DockItem& item) { Q_UNUSED(item); }

    static std::shared_ptr<LauncherService> make()
    {
        return factory() ? factory()() : std::make_shared<LauncherService>();
    }
    static void setFactory(Factory f) { factory() = std::move(f); }

private:
    static Factory& factory()
    {
        static Factory f;
        return f;
    }
};

} // namespace lumarel
