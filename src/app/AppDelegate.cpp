#include "app/AppDelegate.h"

#include "app/AppPairing.h"
#include "app/LaunchAtLoginService.h"
#include "app/StatusDockMenuItem.h"
#include "dockview/ApplicationStateService.h"
#include "launcher/AppleScriptCommandHistory.h"
#include "model/ActiveDocks.h"
#include "platform/AlertPresenter.h"
#include "platform/InstanceBus.h"
#include "platform/RegularFile.h"
#include "platform/RequiredService.h"
#include "platform/StatusItem.h"
#include "platform/SystemDockPreferences.h"
#include "platform/SystemLog.h"
#include "store/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <utility>

namespace lumarel {

namespace {

AppDelegate*& currentDelegate()
{
    static AppDelegate* delegate = nullptr;
    return delegate;
}

} // namespace

AppDelegate::AppDelegate(SettingsStore& store, Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_settingsStore(&store)
{
    constexpr const char* owner = "The application delegate";
    requireService(m_environment.instanceBus, owner, "instance bus");
    requireService(m_environment.launchAtLogin, owner, "launch at login");
    requireService(m_environment.applicationState, owner, "application state");
    requireService(m_environment.systemDockPreferences, owner, "system dock preferences");
    requireService(m_environment.alerts, owner, "alert");
    requireService(m_environment.commandHistory, owner, "command history");
    requireService(m_environment.makeStatusItem, owner, "status item");
    requireService(m_environment.makeUpdater, owner, "updater");
    requireService(m_environment.makeDockManager, owner, "dock manager");
    requireService(m_environment.makeSettingsWindow, owner, "settings window");
    requireService(m_environment.activateApplication, owner, "activation");
    requireService(m_environment.setAccessoryActivationPolicy, owner, "activation policy");
    requireService(m_environment.terminateApplication, owner, "termination");
    requireService(m_environment.openAboutPanel, owner, "About panel");
    m_systemDockDetectionTimer.setInterval(systemDockDetectionIntervalMs);
    connect(&m_systemDockDetectionTimer, &QTimer::timeout, this, [this] {
        // Each tick defers the detection to its own turn of the event loop.
        QTimer::singleShot(0, this, &AppDelegate::detectSystemDockEdge);
    });

    ShortcutURLHandler::Services urlServices;
    urlServices.history = m_environment.commandHistory;
    urlServices.settingsStore = [this] { return settingsStore(); };
    urlServices.dockManager = [this] { return dockManager(); };
    urlServices.settingsWindow = [this] { return settingsWindowController(); };
    urlServices.activateApplication = [this] { activate(); };
    m_shortcutURLHandler = std::make_unique<ShortcutURLHandler>(std::move(urlServices));
}

AppDelegate::~AppDelegate()
{
    stopSystemDockDetection();
    if (currentDelegate() == this)
        currentDelegate() = nullptr;
}

AppDelegate* AppDelegate::current()
{
    return currentDelegate();
}

SettingsStore* AppDelegate::settingsStore() const
{
    return m_settingsStore;
}

AlertPresenter& AppDelegate::alerts() const
{
    return *m_environment.alerts;
}

void AppDelegate::activate()
{
    m_environment.activateApplication();
}

// ---- Launch and quit

void AppDelegate::didFinishLaunching()
{
    terminateOtherInstances();

    if (!m_settingsStore)
        return;
    // The tray icon comes first: it is what tells the user the program has started, and the Mini-Docks'
    // panels take a while to build. Its menu lists them once they exist.
    QPointer<AppDelegate> self(this);
    StatusItemController::Callbacks callbacks;
    callbacks.onShowDock = [self] {
        if (self)
            self->showMiniDocksFromMenu();
    };
    callbacks.onHideDock = [self] {
        if (self)
            self->hideMiniDocksFromMenu();
    };
    callbacks.onOpenSettings = [self] {
        if (self)
            self->openSettingsFromMenu();
    };
    callbacks.onQuit = [self] {
        if (self)
            self->quitFromMenu();
    };
    callbacks.onToggleDock = [self](const QUuid& id) {
        if (self)
            self->toggleMiniDockFromMenu(id);
    };
    callbacks.onShowAbout = [] {
        if (AppDelegate* delegate = AppDelegate::current())
            delegate->showAboutLumarel();
    };
    callbacks.onCheckForUpdates = [] {
        if (AppDelegate* delegate = AppDelegate::current())
            delegate->checkForUpdates();
    };
    m_statusItemController
        = std::make_unique<StatusItemController>(m_environment.makeStatusItem(), std::move(callbacks));
    m_statusItemController->setUpdateAvailable(m_isUpdateAvailable);

    SettingsStore* store = m_settingsStore;
    configure(*store);
    if (const QString refusal = store->settingsFileRefusal(); !refusal.isEmpty()) {
        alerts().presentWarning(tr("Settings Can't Be Saved"), refusal);
    }

    startSystemDockDetection();
    m_environment.launchAtLogin->syncInitialState();
    currentDelegate() = this;
    m_environment.setAccessoryActivationPolicy();

    if (!m_updaterController) {
        m_updaterController = m_environment.makeUpdater(this);
        m_updaterController->startUpdater();
    }

    for (const QMetaObject::Connection& connection : std::as_const(m_urlHandlers))
        disconnect(connection);
    m_urlHandlers.clear();
    m_urlHandlers.append(
        connect(m_environment.instanceBus, &InstanceBus::urlReceived, this, &AppDelegate::handleGetURLEvent));
    m_urlHandlers.append(connect(
        m_environment.instanceBus, &InstanceBus::fileReceived, this, &AppDelegate::importSettingsFile));
    m_urlHandlers.append(
        connect(m_environment.instanceBus, &InstanceBus::quitRequested, this, &AppDelegate::quitFromMenu));

    refreshStatusMenuDocks();
}

void AppDelegate::terminateOtherInstances()
{
    // The copy started last survives: older copies run their own quit handling.
    if (m_environment.instanceBus->isOtherInstanceRunning())
        m_environment.instanceBus->terminateOtherInstance(0);
}

void AppDelegate::configure(SettingsStore& store)
{
    m_settingsStore = &store;
    if (!m_dockManager)
        m_dockManager = m_environment.makeDockManager(store);
    if (!m_settingsWindowController)
        m_settingsWindowController = m_environment.makeSettingsWindow(store, *m_dockManager);

    for (const QMetaObject::Connection& connection : std::as_const(m_cancellables))
        disconnect(connection);
    m_cancellables.clear();

    // Both subscriptions deliver on a later turn of the event loop, the current values once as well.
    auto settingsDelivery = [this] {
        refreshStatusMenuDocks();
        evaluateAppPairing();
    };
    m_cancellables.append(connect(&store, &SettingsStore::settingsChanged, this,
        [this, settingsDelivery](const AppSettings&) { QTimer::singleShot(0, this, settingsDelivery); }));
    QTimer::singleShot(0, this, settingsDelivery);

    ApplicationStateService* state = m_environment.applicationState;
    auto stateDelivery = [this] { QTimer::singleShot(0, this, [this] { evaluateAppPairing(); }); };
    m_cancellables.append(
        connect(state, &ApplicationStateService::runningBundleIdentifiersChanged, this, stateDelivery));
    m_cancellables.append(
        connect(state, &ApplicationStateService::runningApplicationPathsChanged, this, stateDelivery));
    m_cancellables.append(
        connect(state, &ApplicationStateService::frontmostBundleIdentifierChanged, this, stateDelivery));
    m_cancellables.append(
        connect(state, &ApplicationStateService::frontmostApplicationPathChanged, this, stateDelivery));
    stateDelivery();

    refreshStatusMenuDocks();
    evaluateAppPairing();
}

void AppDelegate::applicationWillTerminate()
{
    stopSystemDockDetection();
    if (m_settingsStore) {
        // A change still waiting for the save delay would otherwise be lost with the process.
        m_settingsStore->flush();
        m_settingsStore->createAutomaticBackup(QStringLiteral("Application quit"));
    }
    // The command history writes behind; what it still holds is written now.
    m_environment.commandHistory->flushHistory();
    // Only now may a newer copy load the settings.
    m_environment.instanceBus->unregisterInstance();
}

// ---- Status menu

void AppDelegate::refreshStatusMenuDocks()
{
    if (!m_settingsStore)
        return;
    const QList<StatusDockMenuItem> items = StatusDockMenuItem::makeList(m_settingsStore->settings());
    if (!m_statusItemController)
        return;
    m_statusItemController->setDockItems(items);
    m_statusItemController->rebuildMenu();
}

void AppDelegate::showMiniDocksFromMenu()
{
    if (m_dockManager)
        m_dockManager->showAllPanelsPinnedOpen();
}

void AppDelegate::hideMiniDocksFromMenu()
{
    if (m_dockManager)
        m_dockManager->hideAllDocks();
}

void AppDelegate::openSettingsFromMenu()
{
    activate();
    if (m_settingsWindowController)
        m_settingsWindowController->showWindow();
}

void AppDelegate::quitFromMenu()
{
    m_environment.terminateApplication();
}

void AppDelegate::toggleMiniDockFromMenu(const QUuid& dockID)
{
    if (m_settingsStore)
        m_settingsStore->toggleMiniDockEnabled(dockID);
}

void AppDelegate::openSettingsSoon()
{
    // After the posting call has returned.
    QTimer::singleShot(0, this, [this] {
        activate();
        if (m_settingsWindowController)
            m_settingsWindowController->showWindow();
    });
}

void AppDelegate::showImportFailed(const QString& path, const QString& informativeText)
{
    // Alerts are seen only by whoever sits at the screen; the log keeps every failure.
    SystemLog::log(QStringLiteral("Lumarel import failed: %1: %2").arg(path, informativeText));
    alerts().presentWarning(tr("Import Failed"), informativeText);
}

QCoro::Task<> AppDelegate::importSettingsFile(QString path)
{
    if (!m_settingsStore) {
        showImportFailed(path, tr("Lumarel could not import the file because SettingsStore is unavailable."));
        co_return;
    }
    QPointer<AppDelegate> self(this);
    SettingsStore::ImportFile file = co_await SettingsStore::readImportFile(path);
    if (!self)
        co_return;
    if (!file.read) {
        showImportFailed(path,
            tr("The file “%1” couldn’t be opened: %2.").arg(QFileInfo(path).fileName(), file.read.reason));
        co_return;
    }
    if (!m_settingsStore) {
        showImportFailed(path, tr("Lumarel could not import the file because SettingsStore is unavailable."));
        co_return;
    }
    if (!*file.content) {
        showImportFailed(path, file.content->error().message);
        co_return;
    }
    SettingsStore::ImportContent content = std::move(*file.content).value();
    if (content.dockCount()) {
        finishImport(path, std::move(content));
        co_return;
    }
    // A whole settings record replaces every Mini-Dock: ask first, and keep the current settings in a
    // backup that pruning never removes.
    Alert confirm;
    confirm.style = Alert::Style::warning;
    confirm.messageText = tr("Replace All Settings?");
    confirm.informativeText
        = tr("“%1” holds a complete set of Lumarel settings. Opening it replaces all your Mini-Docks and "
             "settings. A protected backup of your current settings is kept so that you can restore them.")
              .arg(QFileInfo(path).fileName());
    confirm.buttons = {tr("Replace Settings"), tr("Cancel")};
    alerts().present(confirm, [self, path, content = std::move(content)](int answer) {
        if (!self || answer != 0 || !self->m_settingsStore)
            return;
        const StoreResult<SettingsBackupInfo> backup
            = self->m_settingsStore->createProtectedBackup(QStringLiteral("Before opening a settings file"));
        if (!backup) {
            self->showImportFailed(path,
                tr("The current settings couldn't be backed up, so nothing was imported. %1")
                    .arg(backup.error().message));
            return;
        }
        self->finishImport(path, content);
    });
}

void AppDelegate::finishImport(const QString& path, SettingsStore::ImportContent content)
{
    const StoreResult<std::optional<int>> imported = m_settingsStore->importContent(std::move(content));
    if (!imported) {
        showImportFailed(path, imported.error().message);
        return;
    }
    activate();
    if (m_settingsWindowController)
        m_settingsWindowController->showWindow();
}

void AppDelegate::handleGetURLEvent(const QString& url)
{
    if (m_environment.handleURL)
        m_environment.handleURL(url);
    else
        m_shortcutURLHandler->handleShortcutURL(url);
}

ShortcutURLHandler::Outcome AppDelegate::showMiniDocks()
{
    return m_shortcutURLHandler->showMiniDocks();
}

ShortcutURLHandler::Outcome AppDelegate::hideMiniDocks()
{
    return m_shortcutURLHandler->hideMiniDocks();
}

// ---- System Dock edge and app pairing

void AppDelegate::startSystemDockDetection()
{
    detectSystemDockEdge();
    SystemDockPreferences* preferences = m_environment.systemDockPreferences;
    const auto changed = [this] {
        // A burst of window events asks once, on its own turn of the event loop.
        if (std::exchange(m_systemDockDetectionQueued, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_systemDockDetectionQueued = false;
            detectSystemDockEdge();
        });
    };
    if (!m_followingSystemDockChanges && preferences->watchChanges(changed)) {
        m_followingSystemDockChanges = true;
        SystemLog::log(QStringLiteral("Lumarel follows the desktop's dock through window events"));
        return;
    }
    if (m_followingSystemDockChanges)
        return;
    SystemLog::log(QStringLiteral("Lumarel looks for the desktop's dock every %1 s: the desktop does not "
                                  "report its changes")
                       .arg(systemDockDetectionIntervalMs / 1000));
    m_systemDockDetectionTimer.start();
}

void AppDelegate::stopSystemDockDetection()
{
    m_systemDockDetectionTimer.stop();
    if (std::exchange(m_followingSystemDockChanges, false))
        m_environment.systemDockPreferences->watchChanges(nullptr);
}

void AppDelegate::detectSystemDockEdge()
{
    if (!m_settingsStore)
        return;
    const std::optional<ScreenEdge> edge = systemDockScreenEdge(*m_environment.systemDockPreferences);
    // No dock window reserving an edge: keep none free, but leave the stored edge as it is.
    m_settingsStore->setSystemDockReservesEdge(edge.has_value());
    if (!edge || *edge == m_settingsStore->settings().reservedSystemDockEdge)
        return;
    // The assignment normalises the Mini-Docks' edges unless the store is moving one itself.
    m_settingsStore->setReservedSystemDockEdge(*edge);
}

QSet<QUuid> AppDelegate::evaluateAppPairing()
{
    if (!m_settingsStore) {
        if (m_dockManager)
            m_dockManager->setTemporarilyActiveDockIDs({});
        return {};
    }
    RunningApplicationState state;
    const ApplicationStateService* service = m_environment.applicationState;
    state.runningBundleIdentifiers = service->runningBundleIdentifiers();
    state.runningApplicationPaths = service->runningApplicationPaths();
    state.frontmostBundleIdentifier = service->frontmostBundleIdentifier();
    state.frontmostApplicationPath = service->frontmostApplicationPath();
    const QSet<QUuid> active = AppPairing::activeDockIDs(m_settingsStore->settings(), state);
    if (m_dockManager)
        m_dockManager->setTemporarilyActiveDockIDs(active);
    return active;
}

// ---- About and updates

void AppDelegate::showAboutLumarel()
{
    showAboutPanel();
}

void AppDelegate::showAboutPanel()
{
    const AboutPanelOptions options = AboutPanel::currentOptions();
    QTimer::singleShot(0, this, [this, options] { openAboutPanel(options); });
}

void AppDelegate::openAboutPanel(const AboutPanelOptions& options)
{
    activate();
    m_environment.openAboutPanel(options);
}

void AppDelegate::checkForUpdates()
{
    resetUpdateMenuTitle();
    if (m_updaterController)
        m_updaterController->checkForUpdates();
}

void AppDelegate::markUpdateAvailable(bool handleShowingUpdate, const UpdateInfo& update, bool userInitiated)
{
    Q_UNUSED(update);
    if (handleShowingUpdate || userInitiated)
        return;
    m_isUpdateAvailable = true;
    if (m_statusItemController)
        m_statusItemController->setUpdateAvailable(true);
}

void AppDelegate::resetUpdateMenuTitle()
{
    m_isUpdateAvailable = false;
    if (m_statusItemController)
        m_statusItemController->setUpdateAvailable(false);
}

bool AppDelegate::standardUserDriverShouldHandleShowingScheduledUpdate(
    const UpdateInfo& update, bool immediateFocus)
{
    Q_UNUSED(update);
    Q_UNUSED(immediateFocus);
    return false;
}

void AppDelegate::standardUserDriverWillHandleShowingUpdate(
    bool handleShowingUpdate, const UpdateInfo& update, bool userInitiated)
{
    markUpdateAvailable(handleShowingUpdate, update, userInitiated);
}

void AppDelegate::standardUserDriverDidReceiveUserAttention(const UpdateInfo& update)
{
    Q_UNUSED(update);
    resetUpdateMenuTitle();
}

void AppDelegate::standardUserDriverWillFinishUpdateSession()
{
    resetUpdateMenuTitle();
}

} // namespace lumarel
