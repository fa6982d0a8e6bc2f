#pragma once

#include "applescript/AppleScriptEditorView.h"
#include "editor/DockEditorAddCommands.h"
#include "editor/DockEditorItemCommands.h"
#include "shell/ShellScriptEditorView.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

class AppleScriptRunner;
class DockEditorView;
class FileDialogPresenter;
class GrepSearchItemEditor;
class GrepSearchResultWindowController;
class GrepSearchRunnerService;
class ShellScriptItemEditor;
class Workspace;

// What the program hands the editor's add commands and row menu.
struct DockEditorCommandServices
{
    // Required.
    FileDialogPresenter* fileDialogs = nullptr;
    Workspace* workspace = nullptr;
    std::function<void(const DockItem&)> openItem;
    // Finds the workflow as a click on it would, and opens it for editing; required.
    std::function<void(const DockItem&)> editInAutomator;
    // Saves a media item's file or clip where the user chooses; required. The export outlives the editor,
    // which another Mini-Dock's may replace while it runs.
    std::function<void(const DockItem&, std::function<void()> sourceReplaced)> exportMediaItem;
    // Required.
    std::function<QCoro::Task<std::optional<DockItem>>(DockItem)> reloadAppleScriptItem;
    // The AppleScript editor's runner (required) and script editor. An empty file chooser: the open panel
    // of `fileDialogs`.
    AppleScriptEditorServices appleScriptEditor;
    // The program's AppleScript runner, which fetches a new Shortcut item's icon (none: no icons).
    AppleScriptRunner* appleScript = nullptr;
    // The shell script editor's test runs and output windows (required). An empty folder chooser: the open
    // panel of `fileDialogs`.
    ShellScriptEditorServices shellScriptEditor;
    // The program's search runner and result windows, which outlive the editor; required.
    GrepSearchRunnerService* searchRunner = nullptr;
    GrepSearchResultWindowController* searchResultWindows = nullptr;
};

// Puts the "Add Items" row into an editor, answers its rows' menu requests, and opens the shell script
// and search editors for new and existing items. Lives as long as the editor (its child).
class DockEditorCommandWiring : public QObject
{
    Q_OBJECT
public:
    static DockEditorCommandWiring* install(DockEditorView& view, DockEditorCommandServices services);
    ~DockEditorCommandWiring() override;

    DockEditorAddCommands& addCommands() { return *m_addCommands; }
    DockEditorItemCommands& itemCommands() { return *m_itemCommands; }

private:
    DockEditorCommandWiring(DockEditorView& view, DockEditorCommandServices services);
    DockEditorCommandContext makeContext();
    GrepSearchItemEditor& searchEditor();
    void showRowMenu(const QUuid& itemID, const QPoint& globalPosition);
    // Opens the AppleScript editor for a new item (no `item`) or for `item`.
    AppleScriptEditorView* presentAppleScriptEditor(const std::optional<DockItem>& item);

    DockEditorView& m_view;
    DockEditorCommandServices m_services;
    std::unique_ptr<ShellScriptItemEditor> m_shellEditor;
    std::unique_ptr<GrepSearchItemEditor> m_searchEditor;
    DockEditorAddCommands* m_addCommands = nullptr;
    DockEditorItemCommands* m_itemCommands = nullptr;
};

} // namespace lumarel
