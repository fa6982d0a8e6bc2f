#pragma once

#include <QVariant>

#include <functional>

namespace lumarel {

// Where the desktop's own dock sits, as that dock stores it. The desktop implementation reads the
// edge of the dock window that reserves screen space; without a dock there is no value.
class SystemDockPreferences
{
public:
    virtual ~SystemDockPreferences() = default;

    // Brings the stored value up to date before it is read.
    virtual void synchronize() { }
    // The dock's orientation: normally text ("left", "right", "bottom", in any case); an invalid
    // QVariant when there is none. Callers decide what a value means.
    virtual QVariant orientation() const = 0;

    // Calls `changed` on the main thread whenever the orientation may have changed, until it is called
    // again (an empty function stops the calls). False when this desktop cannot tell: the caller then has
    // to look again now and then.
    virtual bool watchChanges(std::function<void()> changed)
    {
        Q_UNUSED(changed);
        return false;
    }
};

// Preferences of a desktop without a dock.
class NoSystemDockPreferences final : public SystemDockPreferences
{
public:
    QVariant orientation() const override { return {}; }
};

} // namespace lumarel
