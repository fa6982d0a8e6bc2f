#pragma once

#include "settings_ui/LaunchAtLoginState.h"

namespace lumarel {

class LaunchAtLoginService;
class Workspace;

// The login-item service as the settings window's status column sees it.
class LaunchAtLoginStateAdapter final : public LaunchAtLoginState
{
    Q_OBJECT
public:
    LaunchAtLoginStateAdapter(LaunchAtLoginService& service, Workspace& workspace, QObject* parent = nullptr);

    bool requestedEnabled() const override;
    LoginItem::Status status() const override;
    std::optional<QString> lastError() const override;
    void setRequestedEnabled(bool enabled) override;
    void refreshStatus() override;
    // The desktop has no common settings page for login items: the autostart entry (or its folder) is
    // shown in the file manager.
    void openLoginItemsSettings() override;

private:
    LaunchAtLoginService& m_service;
    Workspace& m_workspace;
};

} // namespace lumarel
