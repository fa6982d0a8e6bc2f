#pragma once

#include <QTreeView>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace lumarel {

class DockHierarchyModel;

// Where a drop over the outline lands: an insertion slot (a parent and the item in front of which the
// items go) or a folder row.
struct DockHierarchyDropTarget
{
    enum class Kind
    {
        none,
        slot,
        folder,
    };
    Kind kind = Kind::none;
    std::optional<QUuid> parentID; // slot: the receiving folder, none at the top level
    std::optional<QUuid> beforeID; // slot: none at the end of the level
    int depth = 0; // slot: where its line starts
    QUuid folderID; // folder
    int row = -1; // the row the slot stands in front of (model row count for the end slot), or the folder row

    bool operator==(const DockHierarchyDropTarget&) const = default;
};

// The Contents outline: a flat tree view whose rows the delegate indents. It starts drags of its rows,
// finds the insertion slot or folder row under a drop and draws their highlights; what a drag carries and
// what a drop does belong to the editor, through the hooks.
class DockHierarchyOutlineView : public QTreeView
{
    Q_OBJECT
public:
    struct Hooks
    {
        // The drag data of a drag that starts on the row with this id; null starts nothing.
        std::function<std::unique_ptr<QMimeData>(const QUuid& rowID)> makeDragData;
        // The drag has ended, wherever it went.
        std::function<void()> dragEnded;
        // Whether a drag carrying `data` may drop here; `inProcess`: it started in this program and runs now.
        std::function<bool(const QMimeData* data, bool inProcess)> accepts;
        // Whether the drag moves (else copies) while it hovers.
        std::function<bool(Qt::KeyboardModifiers modifiers)> proposesMove;
        // The drop; true when it was taken.
        std::function<bool(const QMimeData* data, const DockHierarchyDropTarget& target,
            Qt::KeyboardModifiers modifiers, bool inProcess)>
            drop;
    };

    // Height of the band around a row boundary that counts as the insertion slot there.
    static constexpr int slotBand = 9;

    explicit DockHierarchyOutlineView(QWidget* parent = nullptr);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    DockHierarchyModel* hierarchyModel() const;

    // The slot or folder row under `pos` (viewport coordinates).
    DockHierarchyDropTarget dropTargetAt(const QPoint& pos) const;
    // The line of a slot, in viewport coordinates.
    QRect slotRect(const DockHierarchyDropTarget& target) const;

    std::optional<QString> targetedInsertionKey() const { return m_targetedInsertionKey; }
    std::optional<QUuid> targetedFolderID() const { return m_targetedFolderID; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

Q_SIGNALS:
    // Right or Left on a folder row.
    void expansionRequested(const QUuid& folderID, bool expand);
    // A left click on a row ended.
    void rowClicked(const QUuid& rowID, Qt::KeyboardModifiers modifiers);

private:
    void setHighlight(const DockHierarchyDropTarget& target);

    Hooks m_hooks;
    std::optional<QString> m_targetedInsertionKey;
    std::optional<QUuid> m_targetedFolderID;
    DockHierarchyDropTarget m_highlighted;
};

} // namespace lumarel
