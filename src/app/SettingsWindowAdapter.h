#pragma once

#include "app/SettingsWindowPresenter.h"
#include "shell/ShellScriptEditorView.h"

#include <memory>

namespace lumarel {

class AppleScriptCommandHistory;
class AppleScriptFileReloadService;

class DockManagerHandle;
class GrepSearchResultWindowController;
class GrepSearchRunnerService;
class LauncherService;
class LaunchAtLoginState;
class MediaItemServices;
class MiniDockSharing;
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
};

// The settings window behind the shell's presenter, with the program's services handed to it.
class SettingsWindowAdapter final : public SettingsWindowPresenter
{
public:
    // `dockManager` may be null (no panels to reveal); `media` too (media previews do nothing).
    // `history`: the AppleScript command history the status column shows; null: an empty one.
    // `launcher` opens items from the editor's row menu; null: a launcher over the desktop alone.
    // `reloadService` reloads AppleScript items from their files; null: they are not reloaded.
    SettingsWindowAdapter(SettingsStore& store, DockManagerHandle* dockManager,
        AppleScriptCommandHistory* history = nullptr, std::shared_ptr<LauncherService> launcher = {},
        MediaItemServices* media = nullptr, AppleScriptFileReloadService* reloadService = nullptr,
        EditorSheetServices sheets = {});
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
