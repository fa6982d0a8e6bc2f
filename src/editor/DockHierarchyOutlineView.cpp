/*
 * Shows the rows and turns mouse, keyboard and drag input into calls on m_hooks or signals,
 * without changing the tree itself. While a drag hovers, dropTargetAt maps the pointer to a slot
 * between rows or to a folder row, setHighlight remembers that target, and paintEvent draws it
 * over the rows. A drop works out its target afresh from its own position and hands it to the drop
 * hook. Hooks may be unset; each is tested before it is called.
 */
#include "editor/DockHierarchyOutlineView.h"

#include "dockview/ItemDragSource.h"
#include "editor/DockHierarchyModel.h"
#include "editor/DockHierarchyRowDelegate.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace lumarel {

DockHierarchyOutlineView::DockHierarchyOutlineView(QWidget* parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // The model is flat, so QTreeView has nothing to expand; expansion is requested through
    // signals and shows up as a new set of rows.
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Qt's own indicator stays off because paintEvent draws the target.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

DockHierarchyModel* DockHierarchyOutlineView::hierarchyModel() const
{
    return qobject_cast<DockHierarchyModel*>(model());
}

// Splits a row into three zones: a top band of slotBand pixels for the slot before it, a bottom
// band for the slot after it, and a middle that targets the row itself if it is a folder. The
// middle of any other row yields the default target.
DockHierarchyDropTarget DockHierarchyOutlineView::dropTargetAt(const QPoint& pos) const
{
    DockHierarchyDropTarget target;
    const DockHierarchyModel* rows = hierarchyModel();
    if (!rows)
        return target;
    // A slot takes parent and depth from the row that follows it. Below the last child of an open
    // folder, the slot therefore belongs to the next row's level, not to that folder. Past the
    // last row there is nothing to copy, so parentID and beforeID keep their defaults.
    const auto slotInFrontOf = [&](int row) {
        DockHierarchyDropTarget slot;
        slot.kind = DockHierarchyDropTarget::Kind::slot;
        slot.row = row;
        if (const DockHierarchyRow* visible = rows->rowAt(row)) {
            slot.parentID = visible->parentID;
            slot.beforeID = visible->item.id;
            slot.depth = visible->depth;
        }
        return slot;
    };
    const QModelIndex index = indexAt(pos);
    // Empty space below the rows counts as the slot at the very end.
    if (!index.isValid())
        return slotInFrontOf(int(rows->rows().size()));
    const QRect rect = visualRect(index);
    if (pos.y() < rect.top() + slotBand)
        return slotInFrontOf(index.row());
    // QRect::bottom() is the last pixel inside the rectangle, hence the + 1: a row with top 40 and
    // height 30 has bottom 69 and ends at 70. The bottom band of row 2 and the top band of row 3
    // both give slot 3.
    if (pos.y() >= rect.bottom() + 1 - slotBand)
        return slotInFrontOf(index.row() + 1);
    const DockHierarchyRow* row = rows->rowAt(index.row());
    if (row && row->item.kind == DockItemKind::folder) {
        target.kind = DockHierarchyDropTarget::Kind::folder;
        target.folderID = row->item.id;
        target.row = index.row();
    }
    return target;
}

QRect DockHierarchyOutlineView::slotRect(const DockHierarchyDropTarget& target) const
{
    const DockHierarchyModel* rows = hierarchyModel();
    if (!rows || target.kind != DockHierarchyDropTarget::Kind::slot)
        return {};
    // Stays 0 for an empty list, which puts the bar at the top edge.
    int y = 0;
    if (target.row < rows->rowCount()) {
        y = visualRect(rows->index(target.row, 0)).top();
    } else if (rows->rowCount() > 0) {
        y = visualRect(rows->index(rows->rowCount() - 1, 0)).bottom() + 1;
    }
    // Depth 2 gives a left edge of 62. The bar is 4 pixels high and straddles the row boundary:
    // for y = 60 it covers 58 to 61. std::max keeps the width from going negative in a narrow
    // viewport.
    const int left = target.depth * 22 + 18;
    return QRect(left, y - 2, std::max(0, viewport()->width() - left), 4);
}

// Replaces Qt's own drag, which would build the data from the model. The hook gets the current
// row's id and can call the drag off by returning null.
void DockHierarchyOutlineView::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !m_hooks.makeDragData)
        return;
    std::unique_ptr<QMimeData> data
        = m_hooks.makeDragData(index.data(DockHierarchyModel::ItemIDRole).toUuid());
    if (!data)
        return;
    // The sheet may go while the drag runs; it then ends the drag's record itself.
    const QPointer<DockHierarchyOutlineView> self(this);
    ItemDragSource::execDrag(std::move(data));
    // dragEnded runs however the drag finished, dropped or cancelled. m_hooks is a member, so self
    // has to be tested before it is read.
    if (self && m_hooks.dragEnded)
        m_hooks.dragEnded();
}

void DockHierarchyOutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    // source() is non-null just when the drag started in this application; that becomes the hook's
    // in-process flag.
    if (!m_hooks.accepts || !m_hooks.accepts(event->mimeData(), event->source() != nullptr)) {
        event->ignore();
        return;
    }
    // Qt sends move events only after the enter event was accepted. The call below then settles
    // the answer and highlight for the first position.
    event->acceptProposedAction();
    dragMoveEvent(event);
}

void DockHierarchyOutlineView::dragMoveEvent(QDragMoveEvent* event)
{
    const DockHierarchyDropTarget target = dropTargetAt(event->position().toPoint());
    setHighlight(target);
    if (target.kind == DockHierarchyDropTarget::Kind::none
        || !(m_hooks.accepts && m_hooks.accepts(event->mimeData(), event->source() != nullptr))) {
        // The one-pixel rectangle limits the answer to this spot. With a larger one Qt could skip
        // move events inside it, and the target would not follow the pointer from band to band.
        event->ignore(QRect(event->position().toPoint(), QSize(1, 1)));
        return;
    }
    // Without a proposesMove hook the drag is offered as a copy.
    const bool move = m_hooks.proposesMove && m_hooks.proposesMove(event->modifiers());
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept(QRect(event->position().toPoint(), QSize(1, 1)));
}

void DockHierarchyOutlineView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHighlight({});
    event->accept();
}

void DockHierarchyOutlineView::dropEvent(QDropEvent* event)
{
    // The target is a local copy, so clearing the highlight first does not affect the drop, and
    // the bar is gone before the hook changes any rows.
    const DockHierarchyDropTarget target = dropTargetAt(event->position().toPoint());
    setHighlight({});
    const bool taken = target.kind != DockHierarchyDropTarget::Kind::none && m_hooks.drop
        && m_hooks.drop(event->mimeData(), target, event->modifiers(), event->source() != nullptr);
    if (!taken) {
        event->ignore();
        return;
    }
    // The editor has done the whole move: no drag source may remove anything afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DockHierarchyOutlineView::setHighlight(const DockHierarchyDropTarget& target)
{
    // Move events arrive for small pointer steps; an unchanged target needs no repaint.
    if (target == m_highlighted)
        return;
    m_highlighted = target;
    // Both are cleared first, so at most one of the two is set at any time.
    m_targetedInsertionKey.reset();
    m_targetedFolderID.reset();
    if (target.kind == DockHierarchyDropTarget::Kind::slot)
        m_targetedInsertionKey = DockHierarchyTree::insertionKey(target.parentID, target.beforeID);
    else if (target.kind == DockHierarchyDropTarget::Kind::folder)
        m_targetedFolderID = target.folderID;
    viewport()->update();
}

void DockHierarchyOutlineView::paintEvent(QPaintEvent* event)
{
    // The rows go first, so that the highlight lies on top of them.
    QTreeView::paintEvent(event);
    if (m_highlighted.kind == DockHierarchyDropTarget::Kind::none)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = palette().color(QPalette::Highlight);
    if (m_highlighted.kind == DockHierarchyDropTarget::Kind::slot) {
        painter.fillRect(slotRect(m_highlighted), accent);
        return;
    }
    const DockHierarchyModel* rows = hierarchyModel();
    // The rows may have been replaced since the target was stored, leaving its row number past the
    // end.
    if (!rows || m_highlighted.row >= rows->rowCount())
        return;
    accent.setAlphaF(0.14);
    QPainterPath path;
    path.addRoundedRect(QRectF(visualRect(rows->index(m_highlighted.row, 0))), 6, 6);
    painter.fillPath(path, accent);
}

// On a folder, Right asks to expand and Left to collapse, even if it is already in that state, and
// the key goes no further. Other rows and keys get QTreeView's handling.
void DockHierarchyOutlineView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    if (index.isValid() && index.data(DockHierarchyModel::IsFolderRole).toBool()
        && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left)) {
        Q_EMIT expansionRequested(
            index.data(DockHierarchyModel::ItemIDRole).toUuid(), event->key() == Qt::Key_Right);
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace lumarel

namespace lumarel {

void DockHierarchyOutlineView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base class runs before rowClicked is emitted, so receivers see the selection as this
    // click left it.
    QTreeView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    // The chevron is a button of its own: it expands or collapses and leaves the selection alone.
    const bool hasChevron = index.data(DockHierarchyModel::IsFolderRole).toBool()
        && index.data(DockHierarchyModel::ChildCountRole).toInt() > 0;
    // An empty folder has no chevron, so a click at that spot counts as an ordinary row click.
    if (hasChevron
        && DockHierarchyRowDelegate::disclosureRect(
            visualRect(index), index.data(DockHierarchyModel::DepthRole).toInt())
               .contains(event->position().toPoint()))
        return;
    Q_EMIT rowClicked(index.data(DockHierarchyModel::ItemIDRole).toUuid(), event->modifiers());
}

} // namespace lumarel
