/*
 * Puts a settings view on a store of its own and surrounds it with fakes that a test can steer and
 * read back. makeView creates the store first, then the optional sharing object on that store,
 * then the view, which gets raw pointers to both. Tests act on the view and compare what its list
 * shows with what the store holds. The fakes and the drag state are members of the fixture, so
 * they outlive the view. Whatever the view reads while it is built has to be set before makeView.
 */
#pragma once

#include "docks/DragState.h"
#include "launcher/AppleScriptCommandHistory.h"
#include "platform/NotificationCenter.h"
#include "settings_ui/FakeLaunchAtLoginState.h"
#include "settings_ui/FakeTransferPanelPresenter.h"
#include "settings_ui/MiniDockSharing.h"
#include "settings_ui/SettingsView.h"
#include "settings_ui/StatusColumn.h"
#include "store/StoreFixture.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeClock.h"
#include "support/FakeWorkspace.h"

#include <QListView>

#include <memory>

namespace lumarel {

// An AppleScript command history with a text a test sets.
class FixedAppleScriptHistory final : public AppleScriptCommandHistory
{
public:
    QString historySummaryText() const override { return text; }
    QString text;
};

// A settings view over a store in a temporary folder, with answered alerts, panels and recorded reveals,
// and time that moves only when a test moves it.
class SettingsViewFixture : public StoreFixture
{
protected:
    void makeView(const AppSettings& settings, bool withSharing = true)
    {
        m_store = storeWith(settings);
        m_sharing = withSharing ? std::make_unique<MiniDockSharing>(m_store.get(), m_workspace) : nullptr;
        m_view = std::make_unique<SettingsView>(viewServices());
        m_view->resize(1041, 657);
    }

    // The view's services over `m_store`, with the fakes below.
    SettingsViewServices viewServices()
    {
        SettingsViewServices services {m_drag};
        services.settingsStore = m_store.get();
        services.userDefaults = &m_defaults;
        services.alerts = &m_alerts;
        services.notifications = &m_notifications;
        // Records the call instead of showing anything, so a test can check both the id and the
        // seconds asked for.
        services.revealDockTemporarily = [this](const QUuid& id, double seconds) {
            m_reveals.append({id, seconds});
        };
        services.versionText = QStringLiteral("1.2.3");
        services.workspace = &m_workspace;
        services.panels = &m_panels;
        services.sharing = m_sharing.get();
        services.launchAtLogin = &m_launchAtLogin;
        services.appleScriptHistory = &m_appleScriptHistory;
        services.clock = &m_viewClock;
        // Reads m_report when the report is asked for, so a test may still change it after the
        // view exists. Four Mini-Docks give "Report (4 Mini-Docks)".
        services.makeDiagnosticsReport = [this](const AppSettings& current) {
            return m_report + QStringLiteral(" (") + QString::number(current.docks.size())
                + QStringLiteral(" Mini-Docks)");
        };
        services.shortVersion = QStringLiteral("1.2.3");
        services.build = QStringLiteral("45");
        services.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        services.supportEmail = QStringLiteral("help@example.org");
        // Handed over here, so a test that wants editors sets m_editorFactory before makeView.
        services.makeDockEditor = m_editorFactory;
        return services;
    }

    void TearDown() override
    {
        // The view goes first because it was given pointers to the other two, and the sharing
        // object goes before the store it was built on.
        m_view.reset();
        m_sharing.reset();
        m_store.reset();
        StoreFixture::TearDown();
    }

    // Reads the names from the list's model in the order shown, which differs from storedNames
    // while the list is sorted.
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

    // Gives the first entry with that name. The reference points into the store's settings, so
    // look the entry up again after a change. A missing name fails the test without ending it, and
    // the static entry gives the caller something to read.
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

    DockEditorFactory m_editorFactory;
    FakeAlertPresenter m_alerts;
    // The drag state the view shares with the panels and editors; each test has its own.
    DragState m_drag;
    FakeWorkspace m_workspace;
    FakeTransferPanelPresenter m_panels;
    // The view's delays, apart from the store's dates.
    FakeClock m_viewClock;
    FakeLaunchAtLoginState m_launchAtLogin;
    FixedAppleScriptHistory m_appleScriptHistory;
    QString m_report = QStringLiteral("Report");
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<MiniDockSharing> m_sharing;
    std::unique_ptr<SettingsView> m_view;
    QList<std::pair<QUuid, double>> m_reveals;
};

} // namespace lumarel
