#pragma once

#include "app/AboutPanel.h"
#include "app/DockManagerHandle.h"
#include "app/SettingsWindowPresenter.h"
#include "app/ShortcutURLHandler.h"
#include "app/StatusItemController.h"
#include "platform/Updater.h"
#include "store/SettingsStore.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace lumarel {

class AlertPresenter;
class AppleScriptCommandHistory;
class ApplicationStateService;
class InstanceBus;
class LaunchAtLoginService;
class SettingsStore;
class StatusItem;
class SystemDockPreferences;

// The application delegate: runs the launch sequence, keeps the reserved system-Dock edge and app
// pairing current, answers the status menu, imports settings files handed to the program, drives the
// About panel and the updater, and writes the quit backup. Main thread only.
class AppDelegate : public QObject, public UpdaterUserDriverDelegate
{
    Q_OBJECT
public:
    static constexpr int systemDockDetectionIntervalMs = 2000;

    // What the delegate uses of the desktop and of the other subsystems; tests supply fakes. Every one
    // is required, except `handleURL`.
    struct Environment
    {
        InstanceBus* instanceBus = nullptr;
        LaunchAtLoginService* launchAtLogin = nullptr;
        ApplicationStateService* applicationState = nullptr;
        // A desktop without a dock gives one that finds none.
        SystemDockPreferences* systemDockPreferences = nullptr;
        AlertPresenter* alerts = nullptr;
        // Where URL requests and the show-all and hide-all commands are recorded.
        AppleScriptCommandHistory* commandHistory = nullptr;
        std::function<std::unique_ptr<StatusItem>()> makeStatusItem;
        std::function<std::unique_ptr<Updater>(UpdaterUserDriverDelegate* delegate)> makeUpdater;
        std::function<std::unique_ptr<DockManagerHandle>(SettingsStore& store)> makeDockManager;
        std::function<std::unique_ptr<SettingsWindowPresenter>(
            SettingsStore& store, DockManagerHandle& dockManager)>
            makeSettingsWindow;
        // Brings the program to the front.
        std::function<void()> activateApplication;
        // Keeps the program out of the task bar: it lives in the status area only.
        std::function<void()> setAccessoryActivationPolicy;
        // Asks the program to quit; the quit path then runs `applicationWillTerminate`.
        std::function<void()> terminateApplication;
        std::function<void(const AboutPanelOptions& options)> openAboutPanel;
        // Replaces the program's own URL commands (tests of the launch sequence); empty: those commands.
        std::function<void(const QString& url)> handleURL;
    };

    // `store` is the one the program created; held weakly.
    AppDelegate(SettingsStore& store, Environment environment, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The running delegate, from launch step 6 on.
    static AppDelegate* current();

    SettingsStore* settingsStore() const;

    // ---- Launch and quit

    void didFinishLaunching();
    void terminateOtherInstances();
    void configure(SettingsStore& store);
    // Saves a change still waiting for its delay, then writes the "Application quit" backup.
    void applicationWillTerminate();

    // ---- Status menu

    void refreshStatusMenuDocks();
    void showMiniDocksFromMenu();
    void hideMiniDocksFromMenu();
    void openSettingsFromMenu();
    void quitFromMenu();
    void toggleMiniDockFromMenu(const QUuid& dockID);
    // The settings window in front, once the asking call has returned: a panel's menu or Lumarel's own
    // item in a Mini-Dock asks for it.
    void openSettingsSoon();
    // Brings the program to the front (scripting asks for it).
    void activateApplication() { activate(); }

    // A settings or Mini-Dock export that the user opened with the program. A whole settings record
    // replaces everything only after the user agrees and a protected backup has been written. The file is
    // read and checked on a worker thread; the task ends once the import is done or has failed (an answer
    // still to come from the confirmation finishes it later).
    QCoro::Task<> importSettingsFile(QString path);
    // A `lumarel:` URL sent to the program.
    void handleGetURLEvent(const QString& url);
    // The automation back end's show-all and hide-all commands, with their history entries.
    ShortcutURLHandler::Outcome showMiniDocks();
    ShortcutURLHandler::Outcome hideMiniDocks();

    // ---- System Dock edge and app pairing

    void startSystemDockDetection();
    void detectSystemDockEdge();
    QSet<QUuid> evaluateAppPairing();

    // ---- About and updates

    void showAboutLumarel();
    void showAboutPanel();
    void openAboutPanel(const AboutPanelOptions& options);
    void checkForUpdates();
    void markUpdateAvailable(bool handleShowingUpdate, const UpdateInfo& update, bool userInitiated);
    void resetUpdateMenuTitle();
    bool isUpdateAvailable() const { return m_isUpdateAvailable; }

    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    bool standardUserDriverShouldHandleShowingScheduledUpdate(
        const UpdateInfo& update, bool immediateFocus) override;
    void standardUserDriverWillHandleShowingUpdate(
        bool handleShowingUpdate, const UpdateInfo& update, bool userInitiated) override;
    void standardUserDriverDidReceiveUserAttention(const UpdateInfo& update) override;
    void standardUserDriverWillFinishUpdateSession() override;

    // ---- Parts, for the other subsystems and tests

    StatusItemController* statusItemController() const { return m_statusItemController.get(); }
    DockManagerHandle* dockManager() const { return m_dockManager.get(); }
    SettingsWindowPresenter* settingsWindowController() const { return m_settingsWindowController.get(); }
    Updater* updaterController() const { return m_updaterController.get(); }
    ShortcutURLHandler& shortcutURLHandler() const { return *m_shortcutURLHandler; }
    bool isSystemDockDetectionRunning() const
    {
        return m_systemDockDetectionTimer.isActive() || m_followingSystemDockChanges;
    }
    // Whether the dock edge is looked at every few seconds because the desktop cannot report changes.
    bool isSystemDockDetectionPolling() const { return m_systemDockDetectionTimer.isActive(); }

private:
    AlertPresenter& alerts() const;
    void showImportFailed(const QString& path, const QString& informativeText);
    void finishImport(const QString& path, SettingsStore::ImportContent content);
    void activate();
    void stopSystemDockDetection();

    Environment m_environment;
    std::unique_ptr<Updater> m_updaterController;
    bool m_isUpdateAvailable = false;
    std::unique_ptr<StatusItemController> m_statusItemController;
    std::unique_ptr<DockManagerHandle> m_dockManager;
    std::unique_ptr<SettingsWindowPresenter> m_settingsWindowController;
    QPointer<SettingsStore> m_settingsStore;
    // A store the delegate had to create itself.
    QList<QMetaObject::Connection> m_cancellables;
    QList<QMetaObject::Connection> m_urlHandlers;
    QTimer m_systemDockDetectionTimer;
    bool m_followingSystemDockChanges = false;
    bool m_systemDockDetectionQueued = false;
    std::unique_ptr<ShortcutURLHandler> m_shortcutURLHandler;
};

} // namespace lumarel
