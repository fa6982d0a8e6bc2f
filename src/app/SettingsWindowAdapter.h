#pragma once

#include "app/SettingsWindowPresenter.h"

#include <memory>

namespace lumarel {

class DockManagerHandle;
class SettingsStore;
class SettingsWindowController;

// The settings window behind the shell's presenter, with the program's services handed to it.
class SettingsWindowAdapter final : public SettingsWindowPresenter
{
public:
    // `dockManager` may be null (no panels to reveal).
    SettingsWindowAdapter(SettingsStore& store, DockManagerHandle* dockManager);
    ~SettingsWindowAdapter() override;

    void showWindow() override;
    SettingsWindowController& controller() const { return *m_controller; }

private:
    std::unique_ptr<SettingsWindowController> m_controller;
};

} // namespace lumarel
