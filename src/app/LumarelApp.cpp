#include "app/LumarelApp.h"
#include "app/AppInfo.h"

#include "app/DesktopIntegration.h"
#include "app/DiagnosticsReport.h"
#include "app/DockManagerAdapter.h"
#include "app/LaunchAtLoginService.h"
#include "app/ScriptingHostAdapter.h"
#include "app/SettingsWindowAdapter.h"
#include "app/ShortcutActions.h"
#include "app/WindowIcon.h"
#include "applescript/AppleScriptDebugService.h"
#include "applescript/AppleScriptFileReloader.h"
#include "applescript/AppleScriptRunnerService.h"
#include "applescript/ScriptEditorCopies.h"
#include "docks/DialogDockItemNamePresenter.h"
#include "docks/DockManager.h"
#include "docks/DragState.h"
#include "docks/MouseUpMonitors.h"
#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationCatalog.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/DockViewsSetup.h"
#include "dockview/ItemContextMenuServices.h"
#include "dockview/MediaItemMenuHooks.h"
#include "launcher/AppleScriptHistorySuppression.h"
#include "launcher/AppleScriptRunner.h"
#include "launcher/GrepSearchRunner.h"
#include "launcher/ItemLauncher.h"
#include "launcher/LauncherItemActivity.h"
#include "launcher/LauncherItemServices.h"
#include "launcher/MenuActionTargetStorage.h"
#include "launcher/ScriptExecutionStateService.h"
#include "launcher/ShellScriptRunner.h"
#include "launcher/TextPromptPresenter.h"
#include "launcher/WebsiteChangeMonitor.h"
#include "media/MediaExportService.h"
#include "media/MediaItemServices.h"
#include "model/ActiveDocks.h"
#include "platform/AlertPresenter.h"
#include "platform/ApplicationTerminator.h"
#include "platform/Applications.h"
#include "platform/Clock.h"
#include "platform/CompositorWatch.h"
#include "platform/DataPaths.h"
#include "platform/DesktopServices.h"
#include "platform/FaviconFetcher.h"
#include "platform/FileDialogPresenter.h"
#include "platform/InstanceBus.h"
#include "platform/LoginItem.h"
#include "platform/NotificationCenter.h"
#include "platform/PointerState.h"
#include "platform/ProgramActivation.h"
#include "platform/RequiredService.h"
#include "platform/RunningApplications.h"
#include "platform/ScreenGeometry.h"
#include "platform/ShownDialogs.h"
#include "platform/Speech.h"
#include "platform/StatusItem.h"
#include "platform/SystemLog.h"
#include "platform/TerminationSignals.h"
#include "platform/TextInsertion.h"
#include "platform/ToolPaths.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "platform/linux/X11SystemDockPreferences.h"
#include "scripting/ScriptingBus.h"
#include "scripting/ScriptingService.h"
#include "settings_ui/MiniDockEditorRequest.h"
#include "store/SettingsStore.h"
#include "store/StartAttempts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace lumarel {

namespace {

void appendItems(const QList<DockItem>& items, QList<DockItem>& into)
{
    for (const DockItem& item : items) {
        into.append(item);
        if (item.childItems)
            appendItems(*item.childItems, into);
    }
}

QList<DockItem> allItems(const AppSettings& settings)
{
    QList<DockItem> items;
    for (const LumarelConfig& dock : settings.docks)
        appendItems(dock.items, items);
    return items;
}

} // namespace

// The desktop's own layers: the one place the program makes them.
struct LumarelApp::SystemDesktop
{
    std::unique_ptr<Clock> clock = Clock::createSystem();
    std::unique_ptr<ScreenGeometry> screens = ScreenGeometry::createSystem();
    std::unique_ptr<PointerState> pointer = PointerState::createSystem(*screens, *clock);
    std::unique_ptr<CompositorWatch> compositor = CompositorWatch::createSystem();
    std::unique_ptr<UserDefaults> userDefaults = UserDefaults::createStandard();
    std::unique_ptr<RunningApplications> runningApplications = RunningApplications::createSystem();
    std::unique_ptr<ApplicationTerminator> terminator = ApplicationTerminator::createSystem();
    std::unique_ptr<Speech> speech = Speech::createSystem();
    std::unique_ptr<Workspace> workspace = Workspace::createSystem();
    std::unique_ptr<Applications> applications = Applications::createSystem();
    std::unique_ptr<AlertPresenter> alerts = AlertPresenter::createSystem();
    DesktopServices services {*workspace, *applications, *runningApplications, *terminator, *alerts, *pointer,
        *screens, *speech, *userDefaults, *clock};
};

namespace {

// The package's configuration, filled once: the helper beside the program, the execution log, and what
// the log records about the program.
vantrel::ScriptRunnerHostConfiguration appleScriptHostConfiguration()
{
    return AppleScriptRunnerService::hostConfiguration(ToolPaths::pathFor(ToolPaths::vosquin),
        QUrl::fromLocalFile(DataPaths::executionLogFile()),
        {std::nullopt, QStringLiteral("com.orlendt.lumarel"), productVersion(),
            QStringLiteral(LUMAREL_BUILD)});
}

} // namespace

struct LumarelApp::ProgramServices
{
    explicit ProgramServices(DesktopServices desktop)
        : desktop(desktop)
        , historySuppression(desktop.clock, desktop.userDefaults)
        , speech(desktop.speech)
        , applicationState(desktop.runningApplications)
        , launchAtLogin(LoginItem::createMainApp(), desktop.userDefaults)
        , appleScript(desktop.clock,
              {DataPaths::privateTemp(), ToolPaths::pathFor(ToolPaths::osascript),
                  ToolPaths::pathFor(ToolPaths::osacompile), ToolPaths::pathFor(ToolPaths::osadecompile),
                  DataPaths::scriptAppletsFolder()},
              appleScriptHostConfiguration())
    { }

    DesktopServices desktop;
    AppleScriptHistorySuppression historySuppression;
    AccessibilitySpeechService speech;
    ApplicationStateService applicationState;
    ScriptExecutionStateService scriptState;
    // The targets of the item menus and folder menus while they are shown.
    MenuActionTargetStorage menuTargets;
    DesktopApplicationCatalog applicationCatalog;
    LaunchAtLoginService launchAtLogin;
    DialogDockItemNamePresenter namePresenter;
    std::unique_ptr<TextPromptPresenter> prompts = TextPromptPresenter::createDialogs();
    // AppleScript items run in the Vosquin helper, one process per run, or through the osa tools.
    AppleScriptRunnerService appleScript;
    // Script items read again from their files; its open panel asks where a moved script went.
    std::unique_ptr<FileDialogPresenter> scriptFileDialogs = FileDialogPresenter::createStandard();
    AppleScriptFileReloader appleScriptReload {desktop.alerts, *scriptFileDialogs, appleScript};
    // The desktop's item services (folder menus, clippings, Shortcuts, the web-page monitor) and media
    // playback.
    std::unique_ptr<FileDialogPresenter> fileDialogs;
    std::unique_ptr<MediaItemServices> media;
    std::unique_ptr<TextInsertion> textInsertion;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<WebsiteChangeMonitor> monitor;
    std::unique_ptr<LauncherItemServices> desktopItems;
    std::shared_ptr<ItemLauncher> launcher;
    std::unique_ptr<LauncherItemActivityState> activity;
    std::unique_ptr<LauncherItemActions> itemActions;
    std::unique_ptr<ItemContextMenuServices> menuServices;
    std::unique_ptr<MouseUpMonitors> mouseUpMonitors = MouseUpMonitors::makeDesktop(desktop.pointer);
    // The one drag state of the program: panels, editors and the settings window all see the same drag.
    DragState drag;
    // The scripts handed to the desktop's text editor; copies left by an earlier run go at once.
    ScriptEditorCopies scriptEditorCopies {desktop.applications, ScriptEditorCopies::defaultFolder()};
};

LumarelApp::LumarelApp()
    : LumarelApp(Services {})
{ }

LumarelApp::LumarelApp(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

LumarelApp::~LumarelApp()
{
    if (m_bus) {
        m_bus->setActions(nullptr);
        m_bus->setLists(nullptr);
    }
    // Requests still arriving wait instead of reaching a service that is going.
    if (m_scriptingBus)
        m_scriptingBus->setService(nullptr);
    m_scriptingBus.reset();
    m_scriptingService.reset();
    m_scriptingHost.reset();
    m_shortcutActions.reset();
    // The delegate holds the store weakly; it goes first.
    m_delegate.reset();
    m_programServices.reset();
    m_store.reset();
}

void LumarelApp::buildProgramServices()
{
    m_programServices = std::make_unique<ProgramServices>(m_systemDesktop->services);
    ProgramServices& services = *m_programServices;
    const DesktopServices& desktop = services.desktop;
    // The program's runners, each wired once here: a missing one stops the start.
    GrepSearchRunner* search = requireService(
        m_services.searchRunner ? m_services.searchRunner() : nullptr, "The program", "search runner");
    ShellScriptRunner* shell = requireService(
        m_services.shellRunner ? m_services.shellRunner() : nullptr, "The program", "shell runner");
    // The editor's sheets run on the same subsystems.
    const EditorSheetServices& sheets = m_services.editorSheets;
    requireService(sheets.shellScriptEditor.runner, "The program", "shell script editor's runner");
    requireService(sheets.shellScriptEditor.windows, "The program", "shell output window");
    requireService(sheets.searchRunner, "The program", "search editor's runner");
    requireService(sheets.searchResultWindows, "The program", "search result window");
    // The launcher lives in the program's services, which go after the delegate.
    const auto openSettings = [this] {
        if (m_delegate)
            m_delegate->openSettingsSoon();
    };
    ItemContextMenuServices::Hooks menuHooks;
    menuHooks.showMiniDockInSettings = [this](const QUuid& dockID, MiniDockEditorDestination destination) {
        showMiniDockInSettings(dockID, destination);
    };
    ItemLauncherServices launcher;
    launcher.clock = &desktop.clock;
    launcher.userDefaults = &desktop.userDefaults;
    launcher.workspace = &desktop.workspace;
    launcher.applications = &desktop.applications;
    launcher.alerts = &desktop.alerts;
    launcher.prompts = services.prompts.get();
    launcher.appleScript = &services.appleScript;
    launcher.openSettings = openSettings;
    services.fileDialogs = FileDialogPresenter::createStandard();
    services.media = std::make_unique<MediaItemServices>(
        MediaItemServices::Services {&desktop.workspace, &desktop.alerts, services.fileDialogs.get(), {}});
    MediaItemServices* media = services.media.get();
    connectMediaItemServices(*media, menuHooks);
    // A clip is made as soon as its range is known, so that a drag out of a panel finds it ready.
    const auto prepareClips
        = [media](const AppSettings& settings) { media->exporter().prepareDragClips(allItems(settings)); };
    connect(m_store.get(), &SettingsStore::settingsChanged, media, prepareClips);
    prepareClips(m_store->settings());
    launcher.media = media;

    services.textInsertion = TextInsertion::createSystem();
    services.network = std::make_unique<QNetworkAccessManager>();
    services.monitor = std::make_unique<WebsiteChangeMonitor>(desktop.userDefaults, *services.network);
    services.monitor->attach(m_store.get());
    services.desktopItems = std::make_unique<LauncherItemServices>(LauncherItemServices::Services {
        *services.textInsertion, desktop.alerts, desktop.workspace, desktop.applications,
        desktop.userDefaults, services.menuTargets, QGuiApplication::clipboard(), services.monitor.get(),
        ShortcutsTool(), {}, {}, [&services](const DockItem& item) { services.launcher->open(item); },
        [&services](const DockItem& item) { services.launcher->openFile(item); }, &services.appleScript,
        shell});
    launcher.items = services.desktopItems.get();
    WebsiteChangeMonitor* monitor = services.monitor.get();
    menuHooks.toggleWebsiteMonitoring
        = [monitor](const DockItem& item) { monitor->setMonitoringEnabled(item); };
    launcher.historySuppression = &services.historySuppression;
    launcher.commandHistory = m_commandHistory.get();
    launcher.search = search;
    launcher.shell = shell;
    launcher.scriptState = &services.scriptState;
    launcher.store = m_store.get();
    services.launcher = std::make_shared<ItemLauncher>(launcher);
    services.activity
        = std::make_unique<LauncherItemActivityState>(services.scriptState, services.monitor.get());
    services.itemActions = std::make_unique<LauncherItemActions>(*services.launcher);
    services.menuServices = std::make_unique<ItemContextMenuServices>(
        desktop, services.applicationCatalog, services.menuTargets, std::move(menuHooks));
}

void LumarelApp::setUpApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Lumarel"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("orlendt.com"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMAREL_VERSION));
    // Every window's icon, and the one the tools' panels show.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(renderedWindowIcon(QStringLiteral(":/icons/lumarel.svg")));
    // No display name is set: the window system would append it to every window title ("Lumarel
    // Settings — Lumarel"); the program's name still stands in wherever a display name is asked for.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orlendt.lumarel"));
}

LumarelApp::LaunchRequest LumarelApp::parseCommandLine(
    const QStringList& arguments, const QString& workingDirectory)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Mini-Docks at the screen edges. Started with a lumarel:// URL or a .lumarel file, hands it to "
           "the running copy."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("url-or-file"),
        tr("A lumarel:// URL, or a .lumarel file to import."), QStringLiteral("[url-or-file]"));
    if (!parser.parse(arguments))
        return {
            LaunchRequest::Kind::invalid, parser.errorText() + QStringLiteral("\n\n") + parser.helpText()};
    if (parser.isSet(help))
        return {LaunchRequest::Kind::help, parser.helpText()};
    if (parser.isSet(version))
        return {LaunchRequest::Kind::version,
            QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                + QLatin1Char('\n')};
    return classifyArguments(parser.positionalArguments(), workingDirectory);
}

LumarelApp::LaunchRequest LumarelApp::classifyArguments(
    const QStringList& arguments, const QString& workingDirectory)
{
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QUrl url(argument);
        if (url.scheme().compare(QLatin1String("lumarel"), Qt::CaseInsensitive) == 0)
            return {LaunchRequest::Kind::url, argument};
        if (url.isLocalFile())
            return {LaunchRequest::Kind::file, QDir::cleanPath(url.toLocalFile())};
        // A name beginning with ":" is a file in the working folder, never one of Qt's resources.
        const QString path = QDir::cleanPath(argument.startsWith(QLatin1Char(':'))
                ? workingDirectory + QLatin1Char('/') + argument
                : QDir(workingDirectory).absoluteFilePath(argument));
        // A URL of another scheme is no request of ours: refused before any running copy is asked.
        if (!QFileInfo::exists(path) && url.scheme().size() > 1)
            return {LaunchRequest::Kind::refused,
                tr("lumarel: %1 is not a lumarel:// URL or a .lumarel file; nothing was started.\n"
                   "Try 'lumarel --help'.\n")
                    .arg(argument)};
        return {LaunchRequest::Kind::file, path};
    }
    return {};
}

AppDelegate::Environment LumarelApp::desktopEnvironment(InstanceBus* bus)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_systemDockPreferences = std::make_unique<X11SystemDockPreferences>();
    else
        m_systemDockPreferences = std::make_unique<NoSystemDockPreferences>();

    AppDelegate::Environment environment;
    environment.instanceBus = bus;
    environment.systemDockPreferences = m_systemDockPreferences.get();
    environment.alerts = &m_programServices->desktop.alerts;
    environment.launchAtLogin = &m_programServices->launchAtLogin;
    environment.applicationState = &m_programServices->applicationState;
    environment.makeStatusItem = [] { return StatusItem::createSystemStatusItem(); };
    environment.makeUpdater
        = [](UpdaterUserDriverDelegate* delegate) { return Updater::createStandard(delegate); };
    environment.makeDockManager = [this](SettingsStore& store) -> std::unique_ptr<DockManagerHandle> {
        DockManagerServices services {{m_programServices->drag}};
        services.launcher = m_programServices->launcher;
        services.itemActions = m_programServices->itemActions.get();
        services.reloadService = &m_programServices->appleScriptReload;
        services.namePresenter = &m_programServices->namePresenter;
        services.alerts = &m_programServices->desktop.alerts;
        services.panel.websiteMonitor = m_programServices->monitor.get();
        services.panel.pointer = &m_programServices->desktop.pointer;
        services.panel.screens = &m_programServices->desktop.screens;
        services.panel.clock = &m_programServices->desktop.clock;
        services.panel.mouseUpMonitors = m_programServices->mouseUpMonitors.get();
        services.panel.compositor = m_systemDesktop->compositor.get();
        DockItemView::Services views;
        views.applicationState = &m_programServices->applicationState;
        views.activity = m_programServices->activity.get();
        views.speech = &m_programServices->speech;
        views.pointer = &m_programServices->desktop.pointer;
        views.applications = &m_programServices->desktop.applications;
        views.applicationCatalog = &m_programServices->applicationCatalog;
        views.clock = &m_programServices->desktop.clock;
        views.mediaDragURL = mediaDragURLs(*m_programServices->media);
        views.compositor = m_systemDesktop->compositor.get();
        services.panel.makeContentView
            = dockContentViewFactory(views, *m_programServices->menuServices, m_programServices->drag);
        services.openSettings = [this] {
            if (m_delegate)
                m_delegate->openSettingsSoon();
        };
        services.panelsChanged = [this] { publishShortcutLists(); };
        return std::make_unique<DockManagerAdapter>(store, std::move(services));
    };
    environment.makeSettingsWindow = [this](SettingsStore& store, DockManagerHandle& dockManager)
        -> std::unique_ptr<SettingsWindowPresenter> { return makeSettingsWindow(store, dockManager); };
    // A tray program: closing its last window does not end it, and it has no task-bar entry.
    environment.activateApplication = activateProgram;
    environment.setAccessoryActivationPolicy = [] { QApplication::setQuitOnLastWindowClosed(false); };
    // After the request that asked for it has been answered (a bus call gets its reply first).
    environment.terminateApplication = [this] { QTimer::singleShot(0, this, &LumarelApp::quitProgram); };
    environment.openAboutPanel = AboutPanel::open;
    return environment;
}

DragState& LumarelApp::dragState() const
{
    return m_programServices->drag;
}

std::unique_ptr<SettingsWindowAdapter> LumarelApp::makeSettingsWindow(
    SettingsStore& store, DockManagerHandle& dockManager)
{
    EditorSheetServices sheets = m_services.editorSheets;
    sheets.appleScript = &m_programServices->appleScript;
    return std::make_unique<SettingsWindowAdapter>(store, dockManager,
        SettingsWindowAdapter::Services {m_programServices->desktop, *m_commandHistory,
            m_programServices->launcher, *m_programServices->media, m_programServices->appleScriptReload,
            m_programServices->launchAtLogin, m_programServices->namePresenter, sheets,
            &m_programServices->appleScript, m_programServices->scriptEditorCopies, *m_notifications,
            m_programServices->drag, *m_programServices->itemActions});
}

std::optional<int> LumarelApp::start(const QStringList& arguments)
{
    // Settled before anything reaches a running copy: --version must not make it quit.
    const LaunchRequest request = parseCommandLine(arguments, QDir::currentPath());
    switch (request.kind) {
    case LaunchRequest::Kind::help:
    case LaunchRequest::Kind::version:
        std::fputs(qPrintable(request.value), stdout);
        std::fflush(stdout);
        return 0;
    case LaunchRequest::Kind::invalid:
    case LaunchRequest::Kind::refused:
        std::fputs(qPrintable(request.value), stderr);
        return 2;
    case LaunchRequest::Kind::plain:
    case LaunchRequest::Kind::url:
    case LaunchRequest::Kind::file:
        break;
    }

    m_bus = m_services.makeInstanceBus ? m_services.makeInstanceBus() : InstanceBus::createSessionBus();
    if (request.kind != LaunchRequest::Kind::plain && m_bus->isOtherInstanceRunning()) {
        const bool delivered = request.kind == LaunchRequest::Kind::url ? m_bus->forwardURL(request.value)
                                                                        : m_bus->forwardFile(request.value);
        if (!delivered)
            SystemLog::log(
                QStringLiteral("Lumarel could not hand %1 to the running copy").arg(request.value));
        return delivered ? 0 : 1;
    }
    const QDeadlineTimer wait(m_services.instanceLockWaitMs);
    if (m_bus->isOtherInstanceRunning()) {
        // Its quit writes its pending save and its quit backup; the settings are read after that.
        const bool otherQuit = m_bus->terminateOtherInstance(m_services.instanceLockWaitMs);
        // This copy was asked to quit while it waited (a termination signal): it ends before it reads
        // or holds anything.
        if (m_quitRequested)
            return 0;
        if (!otherQuit)
            SystemLog::log(QStringLiteral("Lumarel: the running copy did not quit in time"));
    }
    // Two copies writing one settings file lose each other's changes: a start that cannot have the lock
    // ends here, before it reads anything.
    if (!m_services.dataFolder.isEmpty()) {
        QDir().mkpath(m_services.dataFolder);
        m_instanceLock = std::make_unique<QLockFile>(
            QDir(m_services.dataFolder).filePath(QStringLiteral("lumarel.lock")));
        // Only a lock whose process has ended is stale; a copy that has run for days still holds it.
        m_instanceLock->setStaleLockTime(0);
        if (!m_instanceLock->tryLock(int(std::max<qint64>(wait.remainingTime(), 0)))) {
            qint64 pid = 0;
            QString host, application;
            m_instanceLock->getLockInfo(&pid, &host, &application);
            SystemLog::log(m_instanceLock->error() == QLockFile::LockFailedError
                    ? QStringLiteral("Lumarel is already running (process %1) and did not quit when asked; "
                                     "this start ends so that two copies never use the same settings.")
                          .arg(pid)
                    : QStringLiteral("Lumarel could not take its lock in %1; this start ends.")
                          .arg(m_services.dataFolder));
            m_instanceLock.reset();
            return 1;
        }
    }
    // Exported before the name is taken, so that a script that starts the program by calling it finds the
    // object; its calls wait until launching has finished.
    m_scriptingBus = std::make_unique<ScriptingBus>(QDBusConnection::sessionBus());
    m_scriptingBus->registerObject();
    m_bus->registerInstance();
    m_systemDesktop = std::make_unique<SystemDesktop>();

    // Counted before the settings are read: a settings file that made the last runs crash is set aside.
    // Crashes are recorded from here on, so that one while the settings are read or applied counts too.
    StartAttempts::Recovery recovery = StartAttempts::Recovery::none;
    if (!m_services.dataFolder.isEmpty()) {
        m_startAttempts = std::make_unique<StartAttempts>(m_services.dataFolder);
        recovery = m_startAttempts->begin(m_systemDesktop->services.clock.now());
        if (m_recordCrashes)
            m_startAttempts->recordCrashes();
    }

    if (m_services.makeSettingsStore) {
        m_store = m_services.makeSettingsStore();
    } else {
        SettingsStore::Options options;
        // The folder the lock guards; without one, the desktop's data folder.
        options.dataFolder = m_services.dataFolder;
        options.userDefaults = &m_systemDesktop->services.userDefaults;
        options.clock = &m_systemDesktop->services.clock;
        options.recoverFromBackups = recovery != StartAttempts::Recovery::useFactorySettings;
        // The desktop entry is installed only at the end of this start: the program's own items name it
        // already, or the next start would change them.
        options.applicationPath
            = DesktopIntegration(QCoreApplication::applicationFilePath()).installedDesktopEntryPath();
        // Known before the settings load, so that a desktop without a dock keeps every edge usable.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            X11SystemDockPreferences preferences;
            options.systemDockReservesEdge = systemDockScreenEdge(preferences).has_value();
        }
        m_store = std::make_unique<SettingsStore>(options);
        // Shared by every fetch the store starts; a fetch keeps what it uses, so it may end after the store.
        auto favicons = std::make_shared<FaviconFetcher>();
        m_store->setFaviconFetch(
            [favicons](const QString& target) { return favicons->fetchFavicon(target); });
    }
    m_notifications = std::make_unique<NotificationCenter>();
    connect(m_store.get(), &SettingsStore::savedNow, m_notifications.get(),
        [center = m_notifications.get()] { center->post(SettingsStore::settingsDidChangeNotification); });
    // The item launcher records its script runs in the same history as the URL commands.
    m_commandHistory = std::make_unique<AppleScriptDebugService>(
        m_systemDesktop->services.userDefaults, m_systemDesktop->services.clock);
    buildProgramServices();
    // This copy holds the lock now: what a killed one left behind is nobody's.
    if (m_instanceLock)
        m_programServices->appleScript.removeLeftovers();

    AppDelegate::Environment environment = m_services.makeEnvironment
        ? m_services.makeEnvironment(m_bus.get())
        : desktopEnvironment(m_bus.get());
    // The one history, which the item launcher records its script runs in too.
    environment.commandHistory = m_commandHistory.get();
    m_delegate = std::make_unique<AppDelegate>(*m_store, std::move(environment));
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate.get(), &AppDelegate::applicationWillTerminate);

    // The actions offered on the bus open their URLs through the same handler as every other sender, on
    // a later turn of the event loop.
    ShortcutActions::Services actionServices;
    QPointer<AppDelegate> delegate(m_delegate.get());
    actionServices.openURL = [delegate](const QUrl& url) {
        if (!delegate)
            return false;
        const QString text = url.toString(QUrl::FullyEncoded);
        QTimer::singleShot(0, delegate, [delegate, text] {
            if (delegate)
                delegate->handleGetURLEvent(text);
        });
        return true;
    };
    actionServices.settingsStore = [delegate] { return delegate ? delegate->settingsStore() : nullptr; };
    actionServices.dockManager = [delegate] { return delegate ? delegate->dockManager() : nullptr; };
    m_shortcutActions = std::make_unique<ShortcutActions>(std::move(actionServices));
    m_bus->setActions(m_shortcutActions.get());
    // The list calls are answered on the bus thread from the copy made here, never waiting for this one.
    publishShortcutLists();
    connect(m_store.get(), &SettingsStore::settingsChanged, this, [this] { publishShortcutLists(); });

    QTimer::singleShot(0, this, [this, request] { finishLaunching(request); });
    return std::nullopt;
}

void LumarelApp::showMiniDockInSettings(const QUuid& dockID, MiniDockEditorDestination destination)
{
    if (!m_delegate)
        return;
    const QList<LumarelConfig>& docks = m_store->settings().docks;
    if (std::none_of(
            docks.cbegin(), docks.cend(), [&](const LumarelConfig& dock) { return dock.id == dockID; }))
        return;
    // The window and its view exist before the post, so the view receives it.
    m_delegate->openSettingsFromMenu();
    m_notifications->post(SettingsNotifications::selectMiniDockInSettings,
        {{SettingsNotifications::dockIDKey, QVariant::fromValue(dockID)},
            {SettingsNotifications::editorDestinationKey, rawValue(destination)}});
}

void LumarelApp::publishShortcutLists()
{
    if (m_bus && m_shortcutActions)
        m_bus->setLists(m_shortcutActions->lists());
}

void LumarelApp::finishLaunching(const LaunchRequest& request)
{
    m_delegate->didFinishLaunching();
    publishShortcutLists();
    ScriptingHostAdapter::Services scripting;
    scripting.launcher = m_programServices->launcher;
    scripting.appleScript = &m_programServices->appleScript;
    scripting.launchAtLogin = &m_programServices->launchAtLogin;
    scripting.userDefaults = &m_programServices->desktop.userDefaults;
    DiagnosticsEnvironment environment = DiagnosticsEnvironment::current();
    environment.launchAtLogin = &m_programServices->launchAtLogin;
    environment.commandHistory = m_commandHistory.get();
    environment.userDefaults = &m_programServices->desktop.userDefaults;
    scripting.makeDiagnosticsReport
        = [environment](const AppSettings& settings) { return makeDiagnosticsReport(settings, environment); };
    scripting.scriptsDirectory = DataPaths::scriptAppletsFolder();
    scripting.screens = &m_programServices->desktop.screens;
    scripting.workspace = &m_programServices->desktop.workspace;
    scripting.clock = &m_programServices->desktop.clock;
    m_scriptingHost = std::make_unique<ScriptingHostAdapter>(*m_delegate, std::move(scripting));
    m_scriptingService
        = std::make_unique<ScriptingService>(*m_scriptingHost, *m_commandHistory, *m_notifications);
    m_scriptingBus->setService(m_scriptingService.get());
    // Once the tray icon is up: nothing the running copy does needs these files, and writing them the
    // first time (and updating the desktop's caches) takes longer than the rest of the start.
    if (m_services.installDesktopIntegration)
        m_services.installDesktopIntegration();
    else
        DesktopIntegration(QCoreApplication::applicationFilePath()).install();
    SystemLog::log(QStringLiteral("Lumarel %1 started").arg(QCoreApplication::applicationVersion()));
    switch (request.kind) {
    case LaunchRequest::Kind::plain:
    case LaunchRequest::Kind::help: // these end in start()
    case LaunchRequest::Kind::version:
    case LaunchRequest::Kind::invalid:
    case LaunchRequest::Kind::refused:
        break;
    case LaunchRequest::Kind::url:
        m_delegate->handleGetURLEvent(request.value);
        break;
    case LaunchRequest::Kind::file: {
        // Runs on by itself: the file is read and checked on a worker thread.
        QCoro::Task<> task = m_delegate->importSettingsFile(request.value);
        Q_UNUSED(task);
        break;
    }
    }
}

void LumarelApp::quitProgram()
{
    m_quitRequested = true;
    // What waits on an open prompt learns it was cancelled, as if the user had closed it.
    cancelOpenDialogs();
    // The helpers and what they started go before anything that may take a while.
    if (m_programServices)
        m_programServices->appleScript.endAllRuns();
    // Not quit(): that first asks every window to close, and one that refuses (the settings window only
    // hides, a panel's close means Cancel) would cancel the quit. The quit handling runs on aboutToQuit.
    // Before the main loop, only the loops that run now end: the main loop would forget the request, so
    // run() asks again once it runs.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

int LumarelApp::run()
{
    useFullIconTheme();
    // SIGTERM and friends take the same path as the Quit command.
    m_terminationSignals = std::make_unique<TerminationSignals>();
    connect(m_terminationSignals.get(), &TerminationSignals::terminationRequested, this,
        &LumarelApp::quitProgram);
    // The program's own process: its crashes count (in-process tests leave the handler alone).
    m_recordCrashes = true;
    if (const std::optional<int> exitCode = start(QCoreApplication::arguments()))
        return *exitCode;
    if (m_quitRequested)
        QMetaObject::invokeMethod(this, &LumarelApp::quitProgram, Qt::QueuedConnection);
    const int status = QCoreApplication::exec();
    SystemLog::log(QStringLiteral("Lumarel quit"));
    return status;
}

} // namespace lumarel
