/*
 * Builds the settings window's controller out of the program's services. The constructor first
 * fills one set of services for the window, adding a few helpers that the adapter owns itself, and
 * puts into it a factory that builds a dock editor with its commands whenever it is called. Most
 * services are lent as pointers or references, so they must outlive the adapter and its editors.
 * The controller is made last, from the finished set, and showing the window is left to it.
 */
#include "app/SettingsWindowAdapter.h"

#include "app/AboutPanel.h"
#include "app/DiagnosticsReport.h"
#include "app/DockManagerHandle.h"
#include "app/LaunchAtLoginService.h"
#include "app/LaunchAtLoginStateAdapter.h"
#include "applescript/AppleScriptDebugService.h"
#include "applescript/AppleScriptEditorView.h"
#include "applescript/ScriptEditorCopies.h"
#include "docks/DragState.h"
#include "docks/DroppedText.h"
#include "editor/DockEditorCommandWiring.h"
#include "editor/DockEditorView.h"
#include "launcher/AppleScriptFileReloadService.h"
#include "launcher/DockItemActions.h"
#include "launcher/LauncherService.h"
#include "media/MediaExportService.h"
#include "media/MediaItemServices.h"
#include "platform/AlertPresenter.h"
#include "platform/DataPaths.h"
#include "platform/FileDialogPresenter.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "settings_ui/MiniDockSharing.h"
#include "settings_ui/SettingsWindowController.h"
#include "settings_ui/TransferPanelPresenter.h"

#include "docks/EffectiveConfiguration.h"
#include "platform/PointerState.h"
#include "platform/RunningApplications.h"
#include "platform/ScreenGeometry.h"

#include <QCoreApplication>
#include <QDir>

namespace lumarel {

SettingsWindowAdapter::SettingsWindowAdapter(
    SettingsStore& store, DockManagerHandle& docks, Services programServices)
{
    // Held as a pointer so that the closures below can keep it by value after the constructor has
    // returned.
    DockManagerHandle* dockManager = &docks;
    // The editor's open command calls the launcher without a test, so an empty pointer ends the
    // program here and not when an item is first opened.
    if (!programServices.launcher)
        qFatal("The settings window was built without the item launcher");
    const DesktopServices desktop = programServices.desktop;
    DragState& drag = programServices.drag;
    SettingsViewServices services {drag};
    services.settingsStore = &store;
    services.userDefaults = &desktop.userDefaults;
    services.alerts = &desktop.alerts;
    services.clock = &desktop.clock;
    services.notifications = &programServices.notifications;
    services.revealDockTemporarily
        = [dockManager](const QUuid& id, double seconds) { dockManager->revealDockTemporarily(id, seconds); };
    services.versionText = QCoreApplication::applicationVersion();

    // The adapter owns this helper and the next two; the window's services get plain pointers to
    // them.
    m_panels = TransferPanelPresenter::createStandard();
    m_sharing = std::make_unique<MiniDockSharing>(&store, desktop.workspace);
    m_launchAtLogin
        = std::make_unique<LaunchAtLoginStateAdapter>(programServices.launchAtLogin, desktop.workspace);
    // A snapshot taken once, at construction. The pointers added to it let a later report reach
    // the live services.
    DiagnosticsEnvironment environment = DiagnosticsEnvironment::current();
    environment.launchAtLogin = &programServices.launchAtLogin;
    environment.commandHistory = &programServices.commandHistory;
    environment.userDefaults = &desktop.userDefaults;
    services.workspace = &desktop.workspace;
    services.panels = m_panels.get();
    services.sharing = m_sharing.get();
    services.launchAtLogin = m_launchAtLogin.get();
    services.appleScriptHistory = &programServices.commandHistory;
    // The closure copies the environment, so the pointers above have to be set before this line;
    // one set later would be missing from the reports.
    services.makeDiagnosticsReport
        = [environment](const AppSettings& settings) { return makeDiagnosticsReport(settings, environment); };
    // These texts come from the same snapshot that the reports are given.
    services.shortVersion = environment.shortVersion;
    services.build = environment.bundleVersion;
    services.systemVersion = environment.operatingSystem;
    services.supportEmail = AboutPanel::supportEmail;
    // Shared so that the factory keeps it alive: the commands of each editor borrow it through a
    // plain pointer.
    std::shared_ptr<FileDialogPresenter> fileDialogs = FileDialogPresenter::createStandard();
    std::shared_ptr<LauncherService> launcher = programServices.launcher;
    MediaItemServices* media = &programServices.media;
    AppleScriptFileReloadService* reloadService = &programServices.reloadService;
    const EditorSheetServices sheets = programServices.sheets;
    AppleScriptRunnerService* appleScriptRunner = programServices.appleScriptRunner;
    DockItemNamePresenter* namePresenter = &programServices.namePresenter;
    ScriptEditorCopies* scriptEditorCopies = &programServices.scriptEditorCopies;
    DockItemActions* itemActions = &programServices.itemActions;
    // Runs after the constructor has returned, so it may not refer to the constructor's locals.
    // The pointers and service bundles are captured by copy. The store and the drag state are
    // references already, and capturing them by reference binds to the program's own objects.
    services.makeDockEditor = [&store, desktop, fileDialogs, launcher, media, dockManager, reloadService,
                                  sheets, namePresenter, appleScriptRunner, scriptEditorCopies, itemActions,
                                  &drag](const DockEditorContext& context, QWidget* parent) -> QWidget* {
        DockEditorServices editorServices {drag};
        editorServices.settingsStore = &store;
        editorServices.alerts = &desktop.alerts;
        editorServices.userDefaults = &desktop.userDefaults;
        // The captured bundle is const, yet it yields a mutable pointer because its member is a
        // reference. The pointer therefore leads to the program's workspace and does not depend on
        // this copy of the bundle.
        Workspace* workspace = &desktop.workspace;
        editorServices.openURL = [workspace](const QUrl& url) { workspace->openURL(url); };
        // The item comes back through the callback and not as a return value, because a name may
        // have to be asked for first; an empty optional stands for no item.
        editorServices.makeDockItemFromDroppedText
            = [namePresenter, &drag](const QString& text, std::function<void(std::optional<DockItem>)> made) {
                  makeDockItemFromDroppedText(text, *namePresenter, drag.record, std::move(made));
              };
        editorServices.setEditingDock = [dockManager](const std::optional<QUuid>& id, bool show) {
            dockManager->setEditingDock(id, show);
        };
        PointerState* pointer = &desktop.pointer;
        ScreenGeometry* screens = &desktop.screens;
        // Worked out at each call from the pointer and the screens of that moment; a height stored
        // here would go stale when either changes.
        editorServices.visibleHeight = [pointer, screens] {
            return EffectiveConfigEnvironment::current(*pointer, *screens).visibleHeight();
        };
        RunningApplications* running = &desktop.runningApplications;
        // Applications without a bundle identifier are left out, and the set merges equal ones, so
        // two running copies of one application give a single entry.
        editorServices.runningApplicationIDs = [running] {
            QSet<QString> ids;
            for (const RunningApplication& application : running->runningApplications())
                if (application.bundleIdentifier)
                    ids.insert(*application.bundleIdentifier);
            return ids;
        };
        editorServices.mediaServices = media;
        // Created with plain new because the parent takes ownership, as Qt does with child
        // widgets. The services are moved in, so each of them must be set before this line.
        auto* editor = new DockEditorView(context.dock, context.miniDockEditorRequest,
            context.onDockItemListFrameChange, context.onDockItemRowFrameChange, std::move(editorServices),
            context.coordinateSpace, parent);
        // The "Add Items" row, the row menu and the item sheets.
        DockEditorCommandServices commands;
        commands.fileDialogs = fileDialogs.get();
        commands.workspace = workspace;
        // The sheet's own alerts, defaults and clock are the window's unless the program chose others.
        commands.shellScriptEditor = sheets.shellScriptEditor;
        // Each gap is filled by itself, so a program that chose only its own clock still gets the
        // window's alerts and defaults. The change is made to this editor's copy and leaves the
        // captured sheets as they were for the next editor.
        if (!commands.shellScriptEditor.alerts)
            commands.shellScriptEditor.alerts = &desktop.alerts;
        if (!commands.shellScriptEditor.userDefaults)
            commands.shellScriptEditor.userDefaults = &desktop.userDefaults;
        if (!commands.shellScriptEditor.clock)
            commands.shellScriptEditor.clock = &desktop.clock;
        // Holds a share of the launcher, which keeps it alive for as long as the command exists.
        commands.openItem = [launcher](const DockItem& item) { launcher->open(item); };
        commands.editInAutomator
            = [itemActions](const DockItem& item) { itemActions->editInAutomator(item); };
        commands.exportMediaItem = [media](const DockItem& item, std::function<void()> sourceReplaced) {
            media->exporter().exportWithSavePanel(item, std::move(sourceReplaced));
        };
        commands.reloadAppleScriptItem
            = [reloadService](DockItem item) { return reloadService->reloadItem(std::move(item)); };
        commands.appleScriptEditor.runner = appleScriptRunner;
        commands.appleScriptEditor.openScriptEditorURL
            = [scriptEditorCopies](const QUrl& url) { return scriptEditorCopies->open(url); };
        commands.searchRunner = sheets.searchRunner;
        commands.searchResultWindows = sheets.searchResultWindows;
        commands.appleScript = sheets.appleScript;
        // Needs the finished editor to attach to and takes the commands over, so it follows every
        // assignment above.
        DockEditorCommandWiring::install(*editor, std::move(commands));
        return editor;
    };
    // Comes last because the services are moved into the controller, and nothing added to them
    // afterwards would reach it.
    m_controller = std::make_unique<SettingsWindowController>(std::move(services));
}

// Defined where the owned types are complete, which the header's declarations are not. Members are
// destroyed in reverse order of declaration, so the controller goes first, while the panels,
// sharing and login state it was given still exist. Keep it the last member.
SettingsWindowAdapter::~SettingsWindowAdapter() = default;

void SettingsWindowAdapter::showWindow()
{
    m_controller->showWindow();
}

} // namespace lumarel
