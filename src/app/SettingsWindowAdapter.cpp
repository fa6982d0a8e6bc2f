#include "app/SettingsWindowAdapter.h"

#include "app/AboutPanel.h"
#include "app/DiagnosticsReport.h"
#include "app/DockManagerHandle.h"
#include "app/LaunchAtLoginService.h"
#include "app/LaunchAtLoginStateAdapter.h"
#include "docks/AppleScriptFileReloadService.h"
#include "docks/DroppedText.h"
#include "editor/DockEditorCommandWiring.h"
#include "editor/DockEditorView.h"
#include "launcher/AppleScriptCommandHistory.h"
#include "launcher/ItemLauncher.h"
#include "launcher/LauncherService.h"
#include "platform/AlertPresenter.h"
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

namespace lumarel {

SettingsWindowAdapter::SettingsWindowAdapter(SettingsStore& store, DockManagerHandle* dockManager,
    AppleScriptCommandHistory* history, std::shared_ptr<LauncherService> launcher, MediaItemServices* media,
    AppleScriptFileReloadService* reloadService, EditorSheetServices sheets)
{
    SettingsViewServices services;
    services.settingsStore = &store;
    services.userDefaults = &UserDefaults::standard();
    services.alerts = &AlertPresenter::desktop();
    services.notifications = &NotificationCenter::shared();
    if (dockManager) {
        services.revealDockTemporarily = [dockManager](const QUuid& id, double seconds) {
            dockManager->revealDockTemporarily(id, seconds);
        };
    }
    services.versionText = QCoreApplication::applicationVersion();

    m_panels = TransferPanelPresenter::createStandard();
    m_sharing = std::make_unique<MiniDockSharing>(&store, Workspace::desktop(), *m_panels);
    m_launchAtLogin
        = std::make_unique<LaunchAtLoginStateAdapter>(LaunchAtLoginService::shared(), Workspace::desktop());
    const DiagnosticsEnvironment environment = DiagnosticsEnvironment::current();
    services.workspace = &Workspace::desktop();
    services.panels = m_panels.get();
    services.sharing = m_sharing.get();
    services.launchAtLogin = m_launchAtLogin.get();
    static AppleScriptCommandHistory none;
    services.appleScriptHistory = history ? history : &none;
    services.makeDiagnosticsReport
        = [](const AppSettings& settings) { return makeDiagnosticsReport(settings); };
    services.shortVersion = environment.shortVersion;
    services.build = environment.bundleVersion;
    services.systemVersion = environment.operatingSystem;
    services.supportEmail = AboutPanel::supportEmail;
    std::shared_ptr<FileDialogPresenter> fileDialogs = FileDialogPresenter::createStandard();
    services.makeDockEditor = [&store, fileDialogs, launcher, media, dockManager, reloadService, sheets](
                                  const DockEditorContext& context, QWidget* parent) -> QWidget* {
        DockEditorServices editorServices;
        editorServices.settingsStore = &store;
        editorServices.alerts = &AlertPresenter::desktop();
        editorServices.userDefaults = &UserDefaults::standard();
        editorServices.openURL = [](const QUrl& url) { Workspace::desktop().openURL(url); };
        editorServices.makeDockItemFromDroppedText
            = [](const QString& text) { return makeDockItemFromDroppedText(text); };
        if (dockManager) {
            editorServices.setEditingDock = [dockManager](const std::optional<QUuid>& id, bool show) {
                dockManager->setEditingDock(id, show);
            };
        }
        editorServices.visibleHeight = [] {
            return EffectiveConfigEnvironment::current(PointerState::desktop(), ScreenGeometry::desktop())
                .visibleHeight();
        };
        editorServices.runningApplicationIDs = [] {
            QSet<QString> ids;
            for (const RunningApplication& application : RunningApplications::desktop().runningApplications())
                if (application.bundleIdentifier)
                    ids.insert(*application.bundleIdentifier);
            return ids;
        };
        editorServices.mediaServices = media;
        auto* editor = new DockEditorView(context.dock, context.miniDockEditorRequest,
            context.onDockItemListFrameChange, context.onDockItemRowFrameChange, std::move(editorServices),
            context.coordinateSpace, parent);
        // The "Add Items" row, the row menu and the item sheets.
        DockEditorCommandServices commands;
        commands.fileDialogs = fileDialogs.get();
        commands.workspace = &Workspace::desktop();
        commands.openItem = [launcher](const DockItem& item) {
            if (launcher)
                launcher->open(item);
            else
                ItemLauncher().open(item);
        };
        commands.reloadAppleScriptItem = [reloadService](const DockItem& item) -> std::optional<DockItem> {
            if (!reloadService)
                return std::nullopt;
            return reloadService->reloadItem(item);
        };
        commands.shellScriptEditor = sheets.shellScriptEditor;
        commands.searchRunner = sheets.searchRunner;
        commands.searchResultWindows = sheets.searchResultWindows;
        DockEditorCommandWiring::install(*editor, std::move(commands));
        return editor;
    };
    m_controller = std::make_unique<SettingsWindowController>(std::move(services));
}

SettingsWindowAdapter::~SettingsWindowAdapter() = default;

void SettingsWindowAdapter::showWindow()
{
    m_controller->showWindow();
}

} // namespace lumarel
