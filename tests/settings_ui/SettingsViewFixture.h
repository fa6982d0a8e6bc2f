#pragma once

#include "platform/NotificationCenter.h"
#include "settings_ui/SettingsView.h"
#include "store/StoreFixture.h"
#include "support/FakeAlertPresenter.h"

#include <QListView>

#include <memory>

namespace lumarel {

// A settings view over a store in a temporary folder, with answered alerts and recorded reveals.
class SettingsViewFixture : public StoreFixture
{
protected:
    void makeView(const AppSettings& settings)
    {
        m_store = storeWith(settings);
        SettingsViewServices services;
        services.settingsStore = m_store.get();
        services.userDefaults = &m_defaults;
        services.alerts = &m_alerts;
        services.notifications = &NotificationCenter::shared();
        services.revealDockTemporarily = [this](const QUuid& id, double seconds) {
            m_reveals.append({id, seconds});
        };
        services.versionText = QStringLiteral("1.2.3");
        m_view = std::make_unique<SettingsView>(services);
        m_view->resize(1041, 657);
    }

    void TearDown() override
    {
        m_view.reset();
        m_store.reset();
        StoreFixture::TearDown();
    }

    QStringList listedNames() const
    {
        QStringList names;
        QAbstractItemModel* model = m_view->miniDockList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }

    QStringList storedNames() const
    {
        QStringList names;
        for (const LumarelConfig& dock : m_store->settings().docks)
            names.append(dock.name);
        return names;
    }

    const LumarelConfig& stored(const QString& name) const
    {
        for (const LumarelConfig& dock : m_store->settings().docks) {
            if (dock.name == name)
                return dock;
        }
        ADD_FAILURE() << "no Mini-Dock " << name.toStdString();
        static LumarelConfig none;
        return none;
    }

    FakeAlertPresenter m_alerts;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<SettingsView> m_view;
    QList<std::pair<QUuid, double>> m_reveals;
};

} // namespace lumarel
