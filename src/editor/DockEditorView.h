#pragma once

#include "editor/ControlPanelSheet.h"
#include "editor/MiniDockControlBindings.h"
#include "launcher/Shortcuts.h"
#include "model/BuiltInContent.h"
#include "model/DockItem.h"
#include "model/Enums.h"
#include "model/LumarelConfig.h"
#include "search/GrepSearchEditorDefaults.h"

#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QHBoxLayout;
class QMimeData;
class QVBoxLayout;

namespace lumarel {

class AlertPresenter;

struct DragState;
class EditorDropZone;
class EditorItemListView;
struct EditorDropInfo;
class ItemProvider;
class MediaItemServices;
class MiniDockEditorRequestBinding;
class SettingsStore;
class UserDefaults;
class ValidatingSelectAllTextField;
using ItemProviderPtr = std::shared_ptr<ItemProvider>;

// What the editor uses of the rest of the program; required unless said otherwise.
struct DockEditorServices
{
    // The program's drag state, shared with the panels and the settings view's Mini-Dock list.
    DragState& drag;
    SettingsStore* settingsStore = nullptr;
    AlertPresenter* alerts = nullptr;
    UserDefaults* userDefaults = nullptr;
    // Opens a web address in the default browser.
    std::function<void(const QUrl& url)> openURL;
    // Asks the user what a dropped text becomes (mail-to, URL or clipping item); nothing when cancelled.
    // Hands the item to `made` once its name is asked; nothing when cancelled.
    std::function<void(const QString& text, std::function<void(std::optional<DockItem>)> made)>
        makeDockItemFromDroppedText;
    // The dock manager's editing preview while the Control Panel is open.
    EditingPreviewFunction setEditingDock;
    // The visible height of the screen under the pointer, for auto-sized icons; nothing without screens.
    std::function<std::optional<double>()> visibleHeight;
    // Desktop-file ids of the running applications, offered first for app pairing.
    std::function<QSet<QString>()> runningApplicationIDs;
    // Plays and stops the media item sheet's previews.
    MediaItemServices* mediaServices = nullptr;
};

// The editor of one Mini-Dock in the settings window's middle column. It edits a working copy
// (`editableDock`) that follows the store, makes one store call per change, and draws its item list
// from the store's current copy. Selecting another Mini-Dock builds a fresh editor.
class DockEditorView : public QWidget
{
    Q_OBJECT
public:
    // The addresses of the web-link row.
    static inline const QString webPageAddress = BuiltInContent::productWebPageURL();
    static inline const QString documentationAddress
        = BuiltInContent::productWebPageURL() + QStringLiteral("/documentation.html");
    static inline const QString supportAddress
        = BuiltInContent::productWebPageURL() + QStringLiteral("/support.html");

    // The AppleScript editor sheet's fields.
    struct AppleScriptEditorFields
    {
        std::optional<DockItem> editingAppleScriptItem;
        QString appleScriptEditorName;
        QString appleScriptEditorSource;
        // Keeps its first value for the editor's lifetime.
        QUuid appleScriptEditorSessionID = QUuid::createUuid();
        bool runScriptAsApplet = false;
    };

    // The shell script editor sheet's fields.
    struct ShellScriptEditorFields
    {
        std::optional<DockItem> editingShellScriptItem;
        QString shellScriptEditorName;
        QString shellScriptEditorSource;
        QString shellScriptEditorDescription;
        QString shellScriptEditorIconName = QStringLiteral("terminal");
        ShellScriptInterpreter shellScriptEditorInterpreter = ShellScriptInterpreter::bash;
        ShellScriptInputMode shellScriptEditorInputMode = ShellScriptInputMode::none;
        QString shellScriptEditorFixedArguments;
        QString shellScriptEditorWorkingDirectory;
        QString shellScriptEditorEnvironment;
        bool shellScriptEditorRunInTerminal = false;
        bool shellScriptEditorRequiresConfirmation = false;
    };

    DockEditorView(const LumarelConfig& dock, MiniDockEditorRequestBinding* miniDockEditorRequest,
        std::function<void(const QRectF&)> onDockItemListFrameChange,
        std::function<void(const QUuid&, const std::optional<QRectF>&)> onDockItemRowFrameChange,
        DockEditorServices services, QWidget* coordinateSpace = nullptr, QWidget* parent = nullptr);
    ~DockEditorView() override;

    // ---- inputs and working copy
    SettingsStore& settingsStore() const { return *m_services.settingsStore; }
    const DockEditorServices& services() const { return m_services; }
    DragState& drag() const { return m_services.drag; }
    const LumarelConfig& editableDock() const { return m_editableDock; }
    // Replaces the working copy (and what shows it).
    void setEditableDock(const LumarelConfig& dock);
    // The store's current copy of the edited Mini-Dock.
    std::optional<LumarelConfig> storedEditedDock() const;
    // The items the list shows: the stored copy's, else the working copy's.
    QList<DockItem> listedItems() const;

    // ---- view state
    bool didInitialize() const { return m_didInitialize; }
    bool isEditingContinuousControl() const { return m_isEditingContinuousControl; }
    void setIsEditingContinuousControl(bool value) { m_isEditingContinuousControl = value; }
    bool selectNameOnAppear() const { return m_selectNameOnAppear; }
    void setSelectNameOnAppear(bool value);
    bool showDuplicateNameAlert() const { return m_showDuplicateNameAlert; }
    void setShowDuplicateNameAlert(bool value);
    const std::optional<QUuid>& draggedEditorItemID() const { return m_draggedEditorItemID; }
    void setDraggedEditorItemID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& dropTargetEditorItemID() const { return m_dropTargetEditorItemID; }
    void setDropTargetEditorItemID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& editingItemID() const { return m_editingItemID; }
    const QString& editingItemTitle() const { return m_editingItemTitle; }
    void setEditingItemTitle(const QString& title);
    bool selectAllInlineRenameOnAppear() const { return m_selectAllInlineRenameOnAppear; }
    void setSelectAllInlineRenameOnAppear(bool value);
    bool scrollToBottomAfterNextItemAdd() const { return m_scrollToBottomAfterNextItemAdd; }
    void setScrollToBottomAfterNextItemAdd(bool value) { m_scrollToBottomAfterNextItemAdd = value; }
    bool isShowingMiniDockSettings() const { return m_isShowingMiniDockSettings; }
    void setIsShowingMiniDockSettings(bool value);
    bool isShowingHierarchyEditor() const { return m_isShowingHierarchyEditor; }
    void setIsShowingHierarchyEditor(bool value);
    const QSet<QUuid>& hierarchyEditorInitialSelection() const { return m_hierarchyEditorInitialSelection; }
    QUuid hierarchyEditorSessionID() const { return m_hierarchyEditorSessionID; }
    bool didSaveNewMiniDockDefaults() const { return m_didSaveNewMiniDockDefaults; }
    void setDidSaveNewMiniDockDefaults(bool value) { m_didSaveNewMiniDockDefaults = value; }
    const std::optional<QString>& appPairingErrorMessage() const { return m_appPairingErrorMessage; }
    // Setting a message shows the "App Pairing" alert; its "OK" clears the message again.
    void setAppPairingErrorMessage(const std::optional<QString>& message);
    bool isShowingAppPairingAlert() const { return m_appPairingErrorMessage.has_value(); }
    void setIsShowingAppPairingAlert(bool value);
    bool isShowingAppleScriptEditor() const { return m_isShowingAppleScriptEditor; }
    void setIsShowingAppleScriptEditor(bool value);
    bool isShowingShellScriptEditor() const { return m_isShowingShellScriptEditor; }
    void setIsShowingShellScriptEditor(bool value);
    bool isShowingGrepSearchEditor() const { return m_isShowingGrepSearchEditor; }
    void setIsShowingGrepSearchEditor(bool value);
    const std::optional<DockItem>& editingMediaItem() const { return m_editingMediaItem; }
    void setEditingMediaItem(const std::optional<DockItem>& item);
    const QList<UserShortcut>& availableShortcuts() const { return m_availableShortcuts; }
    void setAvailableShortcuts(const QList<UserShortcut>& shortcuts) { m_availableShortcuts = shortcuts; }
    bool isShowingAddShortcutsSheet() const { return m_isShowingAddShortcutsSheet; }
    void setIsShowingAddShortcutsSheet(bool value);

    AppleScriptEditorFields& appleScriptEditor() { return m_appleScriptEditor; }
    ShellScriptEditorFields& shellScriptEditor() { return m_shellScriptEditor; }
    // The Search editor's eighteen working values, one for one in their order.
    GrepSearchEditorDefaults& grepSearchEditorFields() { return m_grepSearchEditorFields; }
    std::optional<DockItem>& editingGrepSearchItem() { return m_editingGrepSearchItem; }

    // ---- actions
    // Opens the Control Panel sheet, closing the Contents editor first.
    void showControlPanel();
    // The control row's "Mini-Dock Control Panel…": clears the defaults confirmation, then opens the sheet.
    void openControlPanel();
    MiniDockControlBindings& controlBindings() const { return *m_controlBindings; }
    ControlPanelSheet* controlPanelSheet() const { return m_controlPanel; }
    // Opens the Contents editor with those items selected, closing the Control Panel first.
    void openContentsEditor(const QSet<QUuid>& selecting);
    // Takes the pending request of the settings window once and opens what it asks for.
    void handlePendingEditorRequest();
    // The name field's commit.
    void renameMiniDock(const QString& text);
    // A modal warning with one "OK".
    void showAlert(const QString& title, const QString& message);
    void openWebPage(const QString& address);

    // ---- item rows
    // Opens the inline rename of an item's title (the double-click and the row menu's "Rename").
    void beginInlineRename(const DockItem& item);
    // Return, Tab or Backtab in the rename field: the trimmed title onto the store's current item.
    void commitInlineRename();
    // Escape: the rename ends and nothing is stored.
    void cancelInlineRename();
    // Switches a folder between a Finder-style folder and an Auto Folder.
    void toggleAutoFolderMode(const DockItem& item);
    // The row's menu button was pressed; the row menu answers `rowMenuRequested`.
    void requestRowMenu(const QUuid& itemID, const QPoint& globalPosition);

    // ---- drag and drop
    // A row drag begins: records it and returns the drag's data (the id as our type and as text).
    std::unique_ptr<QMimeData> beginEditorRowDrag(const QUuid& itemID);
    // A row drag ended, dropped or not: its states and record are cleared.
    void endEditorRowDrag(const QUuid& itemID);
    // This Mini-Dock's id when it holds the item at top level.
    std::optional<QUuid> dockIDHoldingDraggedItem(const QUuid& draggedID) const;
    // Moves or copies the dragged Dock Items before `beforeItemID` (none: at the end).
    void transferDraggedItemsIntoEditor(
        const QUuid& draggedID, const std::optional<QUuid>& beforeItemID, bool optionHeld);
    // Whether the list area or the drop zone takes a drag with this data.
    bool acceptsDrop(const QMimeData& data, const EditorDropInfo& info) const;
    // A drop on the list area or the drop zone: Dock Items of ours, files, links or text.
    bool handleEditorDrop(const QMimeData& data, const EditorDropInfo& info);
    // The external part of a drop: web links and text become an item after the user confirms it,
    // files become items at once. False when none of the providers fits.
    bool handleEditorProviderDrop(const QList<ItemProviderPtr>& providers);

    // ---- frames in the settings view's coordinates
    void reportListFrame(const QRectF& frame);
    void reportRowFrame(const QUuid& itemID, const std::optional<QRectF>& frame);

    // Search defaults: the remembered record of the last new Search item, or the built-in one.
    GrepSearchEditorDefaults loadLastSearchDefaults() const;
    // Remembers the Search editor's values as they stand (an empty file-type set as all text files).
    void rememberSearchEditorDefaults();
    void saveGrepSearchEditorDefaults(const GrepSearchEditorDefaults& defaults);
    // Fills the Search editor's values from the remembered record (true) or the built-in one (false).
    void prepareGrepSearchEditor(bool useLastDefaults);

    // ---- parts, for the wiring of the other editor pieces and for tests
    QWidget* editorHeaderRow() const { return m_headerRow; }
    QWidget* miniDockNameRow() const { return m_nameRow; }
    ValidatingSelectAllTextField* nameField() const { return m_nameField; }
    QWidget* webLinksRow() const { return m_webLinksRow; }
    // The item-count line over the item list.
    QVBoxLayout* contentsColumnTop() const { return m_contentsColumnTop; }
    // The footer's row of Control Panel, Active and Edge controls.
    QHBoxLayout* controlRow() const { return m_controlRow; }
    // The footer's row of "Add Items" menus.
    QHBoxLayout* addItemsRow() const { return m_addItemsRow; }
    QLabel* reservedEdgeWarning() const { return m_reservedEdgeWarning; }
    QWidget* itemsColumn() const { return m_itemsColumn; }
    EditorItemListView* itemList() const { return m_itemList; }
    EditorDropZone* editorDropZone() const { return m_dropZone; }

Q_SIGNALS:
    void editableDockChanged();
    void sheetStateChanged();
    void dragStateChanged();
    void inlineRenameChanged();
    // The menu of an item row is asked for at that place.
    void rowMenuRequested(const QUuid& itemID, const QPoint& globalPosition);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildBody();
    QWidget* buildHeaderRow();
    QWidget* buildNameRow();
    QWidget* buildItemsColumn();
    QWidget* buildWebLinksRow();
    void settingsDidChange();
    void refreshFromEditableDock();
    void refreshItemList();
    void endInlineRename();
    void textDropCompleted(const std::optional<QString>& text);
    void presentSheets();
    void presentDuplicateNameAlert();
    void presentAppPairingAlert();

    DockEditorServices m_services;
    QPointer<MiniDockEditorRequestBinding> m_miniDockEditorRequest;
    std::function<void(const QRectF&)> m_onDockItemListFrameChange;
    std::function<void(const QUuid&, const std::optional<QRectF>&)> m_onDockItemRowFrameChange;
    QPointer<QWidget> m_coordinateSpace;
    LumarelConfig m_editableDock;
    // Writes of the Control Panel and the control row into `m_editableDock`.
    MiniDockControlBindings* m_controlBindings = nullptr;
    QPointer<ControlPanelSheet> m_controlPanel;

    bool m_didInitialize = false;
    bool m_isEditingContinuousControl = false;
    bool m_selectNameOnAppear = false;
    bool m_showDuplicateNameAlert = false;
    std::optional<QUuid> m_draggedEditorItemID;
    std::optional<QUuid> m_dropTargetEditorItemID;
    std::optional<QUuid> m_editingItemID;
    QString m_editingItemTitle;
    bool m_selectAllInlineRenameOnAppear = false;
    bool m_scrollToBottomAfterNextItemAdd = false;
    bool m_isShowingMiniDockSettings = false;
    bool m_isShowingHierarchyEditor = false;
    QSet<QUuid> m_hierarchyEditorInitialSelection;
    QUuid m_hierarchyEditorSessionID = QUuid::createUuid();
    bool m_didSaveNewMiniDockDefaults = false;
    std::optional<QString> m_appPairingErrorMessage;
    bool m_isShowingAppleScriptEditor = false;
    AppleScriptEditorFields m_appleScriptEditor;
    bool m_isShowingShellScriptEditor = false;
    ShellScriptEditorFields m_shellScriptEditor;
    bool m_isShowingGrepSearchEditor = false;
    std::optional<DockItem> m_editingGrepSearchItem;
    GrepSearchEditorDefaults m_grepSearchEditorFields;
    std::optional<DockItem> m_editingMediaItem;
    QList<UserShortcut> m_availableShortcuts;
    bool m_isShowingAddShortcutsSheet = false;

    QWidget* m_headerRow = nullptr;
    QWidget* m_nameRow = nullptr;
    ValidatingSelectAllTextField* m_nameField = nullptr;
    QWidget* m_itemsColumn = nullptr;
    QVBoxLayout* m_contentsColumnTop = nullptr;
    QVBoxLayout* m_itemListBlock = nullptr;
    QHBoxLayout* m_controlRow = nullptr;
    QHBoxLayout* m_addItemsRow = nullptr;
    QLabel* m_reservedEdgeWarning = nullptr;
    EditorItemListView* m_itemList = nullptr;
    EditorDropZone* m_dropZone = nullptr;
    int m_listedItemCount = -1;
    QWidget* m_webLinksRow = nullptr;
    // Typed into the name field and not yet committed: a reload keeps it.
    bool m_nameEditPending = false;
    bool m_presentingDuplicateNameAlert = false;
    bool m_presentingAppPairingAlert = false;
};

} // namespace lumarel
