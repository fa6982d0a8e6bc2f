#pragma once

#include "app/AppDelegate.h"
#include "app/SettingsWindowAdapter.h"
#include "dockview/MiniDockEditorDestination.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLockFile;

namespace lumarel {

class AppleScriptDebugService;
struct DragState;
class GrepSearchRunner;
class ShellScriptRunner;
class InstanceBus;
class ItemLauncher;
class NotificationCenter;
class SettingsStore;
class ScriptingBus;
class ScriptingHostAdapter;
class ScriptingService;
class ShortcutActions;
class StartAttempts;
class SystemDockPreferences;
class TerminationSignals;

// The application object: settles which copy runs, creates the one settings store and the delegate,
// and connects the quit path. A start with a `lumarel:` URL or a file forwards it to the running copy
// and ends; a plain start makes the running copy quit and loads the settings only after it has gone,
// so that its last save is not overwritten. One copy at a time holds the lock in the data folder: a start
// that cannot take it within its wait ends without reading the settings.
class LumarelApp : public QObject
{
    Q_OBJECT
public:
    static constexpr int otherInstanceQuitTimeoutMs = 10000;

    struct LaunchRequest
    {
        enum class Kind
        {
            plain,
            url,
            file,
            // Print `value` and end: --help and --version (exit 0), a wrong command line (exit 2), an
            // argument the program does not take, such as a URL of another scheme (exit 2).
            help,
            version,
            invalid,
            refused,
        };
        Kind kind = Kind::plain;
        // The URL as given, or the file's absolute path; for the printing kinds, the text to print.
        QString value;

        bool operator==(const LaunchRequest&) const = default;
    };

    // Null members mean the desktop's own.
    struct Services
    {
        std::function<std::unique_ptr<InstanceBus>()> makeInstanceBus;
        std::function<std::unique_ptr<SettingsStore>()> makeSettingsStore;
        std::function<AppDelegate::Environment(InstanceBus* bus)> makeEnvironment;
        std::function<void()> installDesktopIntegration;
        // The search subsystem's runner for search items, and the shell subsystem's for shell-script
        // items; both required.
        std::function<GrepSearchRunner*()> searchRunner;
        std::function<ShellScriptRunner*()> shellRunner;
        // The shell script editor's test runs and the search editor's runner and result windows.
        EditorSheetServices editorSheets;
        // The data folder: the lock that lets one copy at a time use the settings, and the start marker,
        // which sets the settings file aside after two runs in a row that crashed; empty: neither (tests).
        // The program passes its data folder.
        QString dataFolder;
        // How long a start waits for the running copy to quit and give up the lock.
        int instanceLockWaitMs = otherInstanceQuitTimeoutMs;
    };

    LumarelApp();
    explicit LumarelApp(Services services, QObject* parent = nullptr);
    ~LumarelApp() override;

    // Names, version and quit behaviour of the Qt application.
    static void setUpApplication();
    // The whole command line (the program name first): options, then what the first positional argument
    // carries.
    static LaunchRequest parseCommandLine(const QStringList& arguments, const QString& workingDirectory);
    // What the positional arguments carry (options already taken out).
    static LaunchRequest classifyArguments(const QStringList& arguments, const QString& workingDirectory);

    // Settles the instance question and, for the copy that runs, creates the store and the delegate and
    // queues the launch sequence. Returns the exit code when this process is to end at once.
    std::optional<int> start(const QStringList& arguments);
    // start() and then the event loop.
    int run();
    // The one way every quit takes (the tray, the bus, a newer copy, a termination signal): open prompts
    // are answered as cancelled, script runs end, and the event loop is left; nothing open can refuse.
    void quitProgram();

    AppDelegate* delegate() const { return m_delegate.get(); }
    SettingsStore* settingsStore() const { return m_store.get(); }
    InstanceBus* instanceBus() const { return m_bus.get(); }
    ShortcutActions* shortcutActions() const { return m_shortcutActions.get(); }
    ScriptingService* scriptingService() const { return m_scriptingService.get(); }
    // The one drag state that the panels, the editors and the settings window share (after start()).
    DragState& dragState() const;
    // The settings window with the program's services, as the delegate gets it (after start()).
    std::unique_ptr<SettingsWindowAdapter> makeSettingsWindow(
        SettingsStore& store, DockManagerHandle& dockManager);

private:
    // The services the program builds once and hands to the objects that use them.
    struct ProgramServices;

    AppDelegate::Environment desktopEnvironment(InstanceBus* bus);
    void buildProgramServices();
    void finishLaunching(const LaunchRequest& request);
    // Hands the bus a fresh copy of the Mini-Dock lists; after every change of the settings or the panels.
    void publishShortcutLists();
    // Brings up the settings window on that Mini-Dock's control panel or contents editor; nothing when the
    // Mini-Dock is gone or the delegate is not there yet.
    void showMiniDockInSettings(const QUuid& dockID, MiniDockEditorDestination destination);

    Services m_services;
    // Held from before the settings are read until the program ends; released last.
    std::unique_ptr<QLockFile> m_instanceLock;
    // The desktop's layers, made once the program knows it runs; they outlive everything that uses them.
    struct SystemDesktop;
    std::unique_ptr<SystemDesktop> m_systemDesktop;
    std::unique_ptr<InstanceBus> m_bus;
    std::unique_ptr<SystemDockPreferences> m_systemDockPreferences;
    // Before the store, whose saves it posts.
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<ProgramServices> m_programServices;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<TerminationSignals> m_terminationSignals;
    std::unique_ptr<AppleScriptDebugService> m_commandHistory;
    std::unique_ptr<ShortcutActions> m_shortcutActions;
    std::unique_ptr<ScriptingBus> m_scriptingBus;
    std::unique_ptr<ScriptingHostAdapter> m_scriptingHost;
    std::unique_ptr<ScriptingService> m_scriptingService;
    std::unique_ptr<StartAttempts> m_startAttempts;
    bool m_recordCrashes = false;
    bool m_quitRequested = false; // by quitProgram(), also before the main loop runs
};

} // namespace lumarel
