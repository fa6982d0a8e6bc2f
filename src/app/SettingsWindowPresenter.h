#pragma once

namespace lumarel {

// The settings window as the shell opens it: created without a window, which is made on its first
// showing.
class SettingsWindowPresenter
{
public:
    virtual ~SettingsWindowPresenter() = default;
    // Creates the window when needed, sizes and centres it and brings it to the front, every time.
    virtual void showWindow() = 0;
};

} // namespace lumarel
