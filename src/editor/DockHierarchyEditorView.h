#pragma once

#include "editor/DockHierarchyDragPayload.h"
#include "editor/DockHierarchyOutlineView.h"
#include "editor/DockHierarchyTree.h"
#include "model/LumarelConfig.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace lumarel {

class DockHierarchyModel;
class DockHierarchyRowDelegate;
struct DragState;
class SettingsStore;

// The "Mini-Dock Contents" sheet: one Mini-Dock's items as an outline of nested folders, edited in place.
// It keeps no copy of the Mini-Dock: every read looks it up by id in the store's live record, and every
// change writes the Mini-Dock's whole item list back with one SettingsStore::setItems. Opened
// window-modal with open(); "Done" closes it.
class DockHierarchyEditorView : public QDialog
{
    Q_OBJECT
public:
    DockHierarchyEditorView(SettingsStore& store, DragState& drag, const LumarelConfig& dock,
        const QSet<QUuid>& initialSelection, std::function<void()> onShowControlPanel,
        QWidget* parent = nullptr);
    ~DockHierarchyEditorView() override;

    QUuid dockID() const { return m_dockID; }
    // The edited Mini-Dock in the live record, or nothing once it is gone.
    std::optional<LumarelConfig> dock() const;
    QList<DockHierarchyRow> visibleRows() const;
    QList<QUuid> outermostSelectedItemIDs() const;

    // ---- State
    const QSet<QUuid>& expandedFolderIDs() const { return m_expandedFolderIDs; }
    const QSet<QUuid>& selectedItemIDs() const { return m_selectedItemIDs; }
    void setSelectedItemIDs(const QSet<QUuid>& ids);
    std::optional<QString> statusMessage() const { return m_statusMessage; }
    bool isCreatingFolder() const { return m_isCreatingFolder; }
    QString newFolderName() const { return m_newFolderName; }
    void setNewFolderName(const QString& name) { m_newFolderName = name; }
    std::optional<QUuid> newFolderParentID() const { return m_newFolderParentID; }
    std::optional<DockItem> itemToRename() const { return m_itemToRename; }
    QString renameText() const { return m_renameText; }
    void setRenameText(const QString& text) { m_renameText = text; }
    const QList<QUuid>& activeDraggedItemIDs() const { return m_activeDraggedItemIDs; }
    std::optional<QString> targetedInsertionKey() const;
    std::optional<QUuid> targetedFolderID() const;

    // ---- Expansion
    void syncExpandedFolders();
    void expandAllFolders();
    void collapseAllFolders();
    void toggleFolderExpansion(const QUuid& folderID);
    // The end of a single click on a row, after the list's own selection handling.
    void handleRowClick(const QUuid& rowID, Qt::KeyboardModifiers modifiers);
    bool hierarchyDragIsEnding() const { return m_hierarchyDragIsEnding; }

    // ---- Drag and drop
    // The data of a drag that starts on the row; records it in the internal drag record.
    std::unique_ptr<QMimeData> makeDragData(const QUuid& rowID);
    void endHierarchyDrag();
    // A drop on a slot (parent, before) or, with no before and the folder as parent, on a folder row.
    // `inProcess`: the drag started in this program and is still running, so the drag record may be trusted.
    bool handleHierarchyDrop(const QMimeData* data, const std::optional<QUuid>& parentID,
        const std::optional<QUuid>& beforeID, Qt::KeyboardModifiers modifiers, bool inProcess);
    bool handleFolderDrop(
        const QMimeData* data, const QUuid& folderID, Qt::KeyboardModifiers modifiers, bool inProcess);
    // Whether a drag carrying `data` can drop here at all.
    bool acceptsDrag(const QMimeData* data, bool inProcess) const;

    // ---- Tree operations
    void moveOrCopyItems(const DockHierarchyDragPayload& payload, const std::optional<QUuid>& parentID,
        const std::optional<QUuid>& beforeID);
    void addFinderItems(
        const QList<QUrl>& urls, const std::optional<QUuid>& parentID, const std::optional<QUuid>& beforeID);
    void createFolder();
    void commitRename();
    void cancelRename();
    void deleteSelectedItems();
    void deleteItem(const QUuid& itemID);
    void beginRename(const DockItem& item);
    void beginNewFolder();
    void beginNewFolderInside(const QUuid& folderID);
    void createMiniDockFromFolder(const DockItem& folder);
    void copyFolderToMiniDock(const DockItem& folder, const QUuid& targetDockID);

    // The row's context menu (the caller owns it).
    QMenu* makeRowMenu(const DockHierarchyRow& row, QWidget* parent);

    // ---- Parts, for tests and accessibility checks
    DockHierarchyOutlineView* outline() const { return m_outline; }
    DockHierarchyModel* model() const { return m_model; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* selectionCountLabel() const { return m_countLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* doneButton() const { return m_doneButton; }
    QPushButton* controlPanelButton() const { return m_controlPanelButton; }
    QPushButton* newFolderButton() const { return m_newFolderButton; }
    // The New Folder or Rename Item alert while one is open.
    QDialog* openAlert() const { return m_alert; }
    // The alert's name field and its message.
    QLineEdit* alertField() const;
    QString folderAlertMessage() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildRows();
    void applySelectionToView();
    void onViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void updateActionBar();
    void setStatusMessage(const QString& message);
    void scrollToFirstSelectedRow();
    void writeItems(const QUuid& dockID, const QList<DockItem>& items);
    std::optional<LumarelConfig> storedDock(const QUuid& id) const;
    void openNameAlert(const QString& title, const QString& message, const QString& placeholder,
        const QString& text, const QString& acceptTitle, std::function<void(const QString&)> accepted,
        std::function<void(const QString&)> textChanged, std::function<void()> finished);
    void showRowMenu(const QPoint& pos);

    SettingsStore& m_store;
    DragState& m_drag;
    QUuid m_dockID;
    std::function<void()> m_onShowControlPanel;
    QSet<QUuid> m_expandedFolderIDs;
    QSet<QUuid> m_selectedItemIDs;
    bool m_isCreatingFolder = false;
    QString m_newFolderName = QStringLiteral("New Folder");
    std::optional<QUuid> m_newFolderParentID;
    std::optional<DockItem> m_itemToRename;
    QString m_renameText;
    std::optional<QString> m_statusMessage;
    QList<QUuid> m_activeDraggedItemIDs;
    bool m_hierarchyDragIsEnding = false;
    // Only to notice that the tree changed; every read goes to the store.
    std::optional<QList<DockItem>> m_observedItems;
    bool m_didScroll = false;
    bool m_applyingSelection = false;

    DockHierarchyOutlineView* m_outline = nullptr;
    DockHierarchyModel* m_model = nullptr;
    DockHierarchyRowDelegate* m_delegate = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_controlPanelButton = nullptr;
    QPushButton* m_newFolderButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_doneButton = nullptr;
    QPointer<QDialog> m_alert;
};

} // namespace lumarel
