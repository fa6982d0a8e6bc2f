/*
 * Stands in for the desktop services around the application delegate, so that tests can build one
 * and see what it asks for. The dock manager and settings window fakes append the names of the
 * requests they get to a string list passed in by their creator; when both share one list, it
 * shows the order across the two. The dock manager also keeps a small table of panels, so its
 * answers follow from earlier calls. `InertAppEnvironment` gathers fakes into an
 * `AppDelegate::Environment` whose pointers and factories lead back to it, so it has to outlive
 * every use of that environment.
 */
#pragma once

#include "app/AppDelegate.h"
#include "app/DockManagerHandle.h"
#include "app/LaunchAtLoginService.h"
#include "app/SettingsWindowPresenter.h"
#include "dockview/ApplicationStateService.h"
#include "support/FakeLoginItem.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeStatusItem.h"
#include "support/FakeSystemDockPreferences.h"
#include "support/FakeUpdater.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>

namespace lumarel {

// Records what the shell asks of the dock manager.
class FakeDockManager final : public DockManagerHandle
{
public:
    // The list stays the caller's: it must not be null and must outlive this object, since the
    // requests write through the pointer.
    explicit FakeDockManager(QStringList* log)
        : m_log(log)
    { }
    void showAllPanelsPinnedOpen() override { m_log->append(QStringLiteral("showAllPanelsPinnedOpen")); }
    void hideAllDocks() override { m_log->append(QStringLiteral("hideAllDocks")); }
    void setTemporarilyActiveDockIDs(const QSet<QUuid>& ids) override
    {
        m_log->append(QStringLiteral("setTemporarilyActiveDockIDs"));
        // Kept whole and in call order, an empty set included, so a request to clear can be told
        // from no request.
        temporarilyActive.append(ids);
    }
    void revealDockTemporarily(const QUuid&, double) override
    {
        m_log->append(QStringLiteral("revealDockTemporarily"));
    }

    bool hasPanel(const QUuid& dockID) const override { return panels.contains(dockID); }
    // An unknown id gives a default `Panel`, hence false, and `value()` adds no entry for it.
    bool isPanelVisible(const QUuid& dockID) const override { return panels.value(dockID).visible; }
    void showPanelPinnedOpen(const QUuid& dockID) override
    {
        m_log->append(QStringLiteral("showPanelPinnedOpen"));
        // `operator[]` would create a panel for an unknown id and make `hasPanel` true from then
        // on.
        if (panels.contains(dockID))
            panels[dockID] = {true, true};
    }
    bool hideDock(const QUuid& dockID) override
    {
        m_log->append(QStringLiteral("hideDock"));
        if (!panels.contains(dockID))
            return false;
        // The pin goes with the visibility. The result says that the panel exists, not that it was
        // showing: hiding twice returns true twice.
        panels[dockID] = {false, false};
        return true;
    }
    bool toggleDock(const QUuid& dockID) override
    {
        m_log->append(QStringLiteral("toggleDock"));
        if (!panels.contains(dockID))
            return false;
        const bool visible = panels[dockID].visible;
        // Both flags come from the old visibility and the old pin is ignored: {true, false}
        // becomes {false, false}, and the next toggle gives {true, true}.
        panels[dockID] = {!visible, !visible};
        return true;
    }
    // Panels for the ids that `activeIDs` gives now; panels that stay keep their state.
    void applyNow() override
    {
        m_log->append(QStringLiteral("applyNow"));
        if (!activeIDs)
            return;
        // Built afresh so that ids no longer active drop out. With panels A (visible) and B, and
        // active ids A and C, A stays visible, C starts hidden and unpinned, and B is gone.
        QHash<QUuid, Panel> next;
        for (const QUuid& id : activeIDs())
            next.insert(id, panels.value(id));
        panels = next;
    }

    struct Panel
    {
        bool visible = false;
        bool pinned = false;
        bool operator==(const Panel&) const = default;
    };
    QHash<QUuid, Panel> panels;
    // Left unset, `applyNow` only logs and the panels a test put in by hand stay.
    std::function<QSet<QUuid>()> activeIDs;
    QList<QSet<QUuid>> temporarilyActive;

private:
    QStringList* m_log;
};

class FakeSettingsWindow final : public SettingsWindowPresenter
{
public:
    explicit FakeSettingsWindow(QStringList* log)
        : m_log(log)
    { }
    void showWindow() override
    {
        m_log->append(QStringLiteral("showWindow"));
        ++shows;
    }
    int shows = 0;

private:
    QStringList* m_log;
};

// Every service the application delegate needs, as fakes that do nothing of their own: for tests of what
// the program builds around the delegate.
class InertAppEnvironment
{
public:
    explicit InertAppEnvironment(UserDefaults& defaults)
        : m_launchAtLogin(std::make_unique<FakeLoginItem>(), defaults)
    { }

    // The command history is the program's own.
    AppDelegate::Environment make(InstanceBus* bus, AlertPresenter& alerts)
    {
        AppDelegate::Environment environment;
        environment.instanceBus = bus;
        // Pointers to members: this object must stay where it is while the environment is in use,
        // and environments from repeated calls share these services.
        environment.launchAtLogin = &m_launchAtLogin;
        environment.applicationState = &m_state;
        environment.systemDockPreferences = &m_dockPreferences;
        environment.alerts = &alerts;
        environment.makeStatusItem = [] { return std::make_unique<FakeStatusItem>(); };
        environment.makeUpdater
            = [](UpdaterUserDriverDelegate* delegate) { return std::make_unique<FakeUpdater>(delegate); };
        // Captures `this`, so each dock manager made later writes to the same log as the settings
        // window.
        environment.makeDockManager
            = [this](SettingsStore&) { return std::make_unique<FakeDockManager>(&m_log); };
        environment.makeSettingsWindow = [this](SettingsStore&, DockManagerHandle&) {
            return std::make_unique<FakeSettingsWindow>(&m_log);
        };
        environment.activateApplication = [] {};
        environment.setAccessoryActivationPolicy = [] {};
        environment.terminateApplication = [] {};
        environment.openAboutPanel = [](const AboutPanelOptions&) {};
        return environment;
    }

private:
    QStringList m_log; // what the fake dock manager and window were asked, unread
    FakeRunningApplications m_running;
    // Takes `m_running`, which therefore has to be declared before it.
    ApplicationStateService m_state {m_running};
    LaunchAtLoginService m_launchAtLogin;
    FakeSystemDockPreferences m_dockPreferences;
};

} // namespace lumarel
