#pragma once

#include "app/SettingsWindowPresenter.h"
#include "platform/DesktopServices.h"
#include "shell/ShellScriptEditorView.h"

#include <memory>

namespace lumarel {

class AppleScriptDebugService;
class AppleScriptRunner;
class DockItemNamePresenter;
class AppleScriptFileReloadService;
class AppleScriptRunnerService;
class LaunchAtLoginService;
class ScriptEditorCopies;

class DockItemActions;
class DockManagerHandle;
class GrepSearchResultWindowController;
class GrepSearchRunnerService;
class LauncherService;
class LaunchAtLoginState;
class MediaItemServices;
class MiniDockSharing;
struct DragState;
class NotificationCenter;
class SettingsStore;
class SettingsWindowController;
class TransferPanelPresenter;

// The shell and search subsystems' runners and windows, for the editor's sheets. They outlive every
// editor, so closing one cancels no search and closes no result window.
struct EditorSheetServices
{
    ShellScriptEditorServices shellScriptEditor;
    GrepSearchRunnerService* searchRunner = nullptr;
    GrepSearchResultWindowController* searchResultWindows = nullptr;
    // Runs the script that fetches a new Shortcut item's icon.
    AppleScriptRunner* appleScript = nullptr;
};

// The settings window behind the shell's presenter, with the program's services handed to it.
class SettingsWindowAdapter final : public SettingsWindowPresenter
{
public:
    struct Services
    {
        DesktopServices desktop;
        // The AppleScript command history the status column and the support report show.
        AppleScriptDebugService& commandHistory;
        // Opens items from the editor's row menu; required.
        std::shared_ptr<LauncherService> launcher;
        // Plays the media item sheet's previews.
        MediaItemServices& media;
        // Reloads AppleScript items from their files.
        AppleScriptFileReloadService& reloadService;
        LaunchAtLoginService& launchAtLogin;
        // Asks for the name of an item made from dropped text.
        DockItemNamePresenter& namePresenter;
        // The shell script editor's test runs and the search editor's runner and result windows; required
        // once an editor opens.
        EditorSheetServices sheets;
        // The AppleScript editor's compile checks, test runs and applets; required once an editor opens.
        AppleScriptRunnerService* appleScriptRunner = nullptr;
        // Where the AppleScript editor's "Open in Script Editor…" sends its scripts.
        ScriptEditorCopies& scriptEditorCopies;
        // Where the window hears of saves, scripting changes and requests to select a Mini-Dock.
        NotificationCenter& notifications;
        // The program's drag state, the one the panels use.
        DragState& drag;
        // The row menu's "Edit in Automator", as the panels' item menus do it.
        DockItemActions& itemActions;
    };

    SettingsWindowAdapter(SettingsStore& store, DockManagerHandle& dockManager, Services services);
    ~SettingsWindowAdapter() override;

    void showWindow() override;
    SettingsWindowController& controller() const { return *m_controller; }

private:
    std::unique_ptr<TransferPanelPresenter> m_panels;
    std::unique_ptr<MiniDockSharing> m_sharing;
    std::unique_ptr<LaunchAtLoginState> m_launchAtLogin;
    std::unique_ptr<SettingsWindowController> m_controller;
};

} // namespace lumarel
