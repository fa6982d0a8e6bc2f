#include "app/SettingsWindowAdapter.h"

#include "app/DockManagerHandle.h"
#include "platform/AlertPresenter.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "settings_ui/SettingsWindowController.h"

#include <QCoreApplication>

namespace lumarel {

SettingsWindowAdapter::SettingsWindowAdapter(SettingsStore& store, DockManagerHandle* dockManager)
{
    SettingsViewServices services;
    services.settingsStore = &store;
    services.userDefaults = &UserDefaults::standard();
    services.alerts = &AlertPresenter::shared();
    services.notifications = &NotificationCenter::shared();
    if (dockManager) {
        services.revealDockTemporarily = [dockManager](const QUuid& id, double seconds) {
            dockManager->revealDockTemporarily(id, seconds);
        };
    }
    services.versionText = QCoreApplication::applicationVersion();
    m_controller = std::make_unique<SettingsWindowController>(std::move(services));
}

SettingsWindowAdapter::~SettingsWindowAdapter() = default;

void SettingsWindowAdapter::showWindow()
{
    m_controller->showWindow();
}

} // namespace lumarel
