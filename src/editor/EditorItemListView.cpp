#include "editor/EditorItemListView.h"

#include "settings_ui/PaintedRowsAccessibility.h"

#include "docks/DragState.h"
#include "dockview/ItemDragSource.h"
#include "editor/DockEditorView.h"
#include "editor/EditorDropInfo.h"
#include "editor/EditorItemDropDelegate.h"
#include "editor/EditorItemListModel.h"
#include "editor/EditorItemRowDelegate.h"
#include "editor/EditorListAppendDropDelegate.h"
#include "editor/InlineRenameTextField.h"
#include "widgets/StoringControls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

namespace lumarel {

EditorItemListView::EditorItemListView(DockEditorView& editor, QWidget* coordinateSpace, QWidget* parent)
    : QListView(parent)
    , m_editor(editor)
    , m_coordinateSpace(coordinateSpace)
{
    // Screen readers get each row with its painted folder and menu buttons; attached before anything
    // (a name change) makes the default interface.
    PaintedRowsAccessibility rows;
    // A row's action starts its rename, as a double click on its title does.
    rows.pressRow = [this](int row) {
        if (const DockItem* item = m_model->itemAt(row))
            m_editor.beginInlineRename(*item);
    };
    rows.buttons = [this](int row) { return accessibleButtons(row); };
    PaintedRowsAccessibility::attach(this, std::move(rows));
    setAccessibleName(tr("Dock Items"));
    m_model = new EditorItemListModel(this);
    m_delegate = new EditorItemRowDelegate(editor, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are as wide as the viewport, whether or not the vertical scroll bar shows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(EditorItemRowDelegate::rowHeight / 2);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Our own drag and drop, not the model's: the mode first, since it switches drops off.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_renameField = new InlineRenameTextField(viewport());
    m_renameField->hide();
    bindStoringTextField(
        m_renameField, [this] { return m_editor.editingItemTitle(); },
        [this](const QString& text) { m_editor.setEditingItemTitle(text); });
    connect(
        m_renameField, &InlineRenameTextField::committed, this, [this] { m_editor.commitInlineRename(); });
    connect(
        m_renameField, &InlineRenameTextField::cancelled, this, [this] { m_editor.cancelInlineRename(); });
    connect(m_renameField, &InlineRenameTextField::selectAllOnAppearChanged, this,
        [this](bool value) { m_editor.setSelectAllInlineRenameOnAppear(value); });

    m_scrollAnimation = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(150);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);

    const auto changed = [this] {
        // A target may have become a folder (or stopped being one) meanwhile.
        m_delegate->forgetCaches();
        syncRenameField();
        scheduleFrameReport();
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_model, &QAbstractItemModel::modelReset, this, changed);
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { m_delegate->forgetCaches(); });
    connect(&m_editor, &DockEditorView::dragStateChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_editor, &DockEditorView::inlineRenameChanged, this, [this] {
        syncRenameField();
        viewport()->update();
    });
}

QList<PaintedRowsAccessibility::Button> EditorItemListView::accessibleButtons(int row)
{
    QList<PaintedRowsAccessibility::Button> buttons;
    const DockItem* item = m_model->itemAt(row);
    if (!item)
        return buttons;
    const QUuid id = item->id;
    const EditorItemRowDelegate::RowGeometry g = m_delegate->geometry(visualRect(m_model->index(row)), *item);
    if (!g.folderButton.isEmpty())
        buttons.append({EditorItemRowDelegate::folderButtonTitle(*item),
            EditorItemRowDelegate::folderButtonHelp(*item), g.folderButton, [this, id] {
                const int at = m_model->rowOf(id);
                if (const DockItem* current = at < 0 ? nullptr : m_model->itemAt(at))
                    m_editor.toggleAutoFolderMode(*current);
            }});
    buttons.append(
        {tr("Item Actions"), tr("Opens the menu of %1").arg(item->title), g.menuButton, [this, id] {
             const QRect button = accessibleMenuButtonRect(id);
             m_editor.requestRowMenu(id, viewport()->mapToGlobal(button.bottomLeft()));
         }});
    return buttons;
}

void EditorItemListView::contextMenuEvent(QContextMenuEvent* event)
{
    // The keyboard's way to the row menu button: the menu key (or Shift+F10) opens the current row's
    // menu under its button.
    const DockItem* item = event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()
        ? m_model->itemAt(currentIndex().row())
        : nullptr;
    if (!item) {
        QListView::contextMenuEvent(event);
        return;
    }
    m_editor.requestRowMenu(
        item->id, viewport()->mapToGlobal(accessibleMenuButtonRect(item->id).bottomLeft()));
    event->accept();
}

QRect EditorItemListView::accessibleMenuButtonRect(const QUuid& itemID) const
{
    const int row = m_model->rowOf(itemID);
    const DockItem* item = row < 0 ? nullptr : m_model->itemAt(row);
    return item ? m_delegate->geometry(visualRect(m_model->index(row)), *item).menuButton : QRect();
}

QRect EditorItemListView::rowRect(const QUuid& itemID) const
{
    const int row = m_model->rowOf(itemID);
    return row < 0 ? QRect() : visualRect(m_model->index(row));
}

const DockItem* EditorItemListView::itemAtPoint(const QPoint& point, QRect* rect) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return nullptr;
    if (rect)
        *rect = visualRect(index);
    return m_model->itemAt(index.row());
}

// ---- scrolling and frames

void EditorItemListView::scrollToEnd()
{
    // The end anchor: the list's last pixel at the bottom edge.
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(verticalScrollBar()->value());
    m_scrollAnimation->setEndValue(verticalScrollBar()->maximum());
    m_scrollAnimation->start();
}

void EditorItemListView::scheduleFrameReport()
{
    if (m_frameReportScheduled)
        return;
    m_frameReportScheduled = true;
    const QPointer<EditorItemListView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_frameReportScheduled = false;
        self->reportFrames();
    });
}

void EditorItemListView::reportFrames()
{
    QWidget* space = m_coordinateSpace ? m_coordinateSpace.data() : window();
    if (!isVisible()) {
        for (auto it = m_reportedRowFrames.cbegin(); it != m_reportedRowFrames.cend(); ++it)
            m_editor.reportRowFrame(it.key(), std::nullopt);
        m_reportedRowFrames.clear();
        return;
    }
    const QRectF listFrame(mapTo(space, QPoint(0, 0)), QSizeF(size()));
    if (m_reportedListFrame != listFrame) {
        m_reportedListFrame = listFrame;
        m_editor.reportListFrame(listFrame);
    }
    QHash<QUuid, QRectF> frames;
    const QRect visible = viewport()->rect();
    const QModelIndex first = indexAt(visible.topLeft());
    const int firstRow = first.isValid() ? first.row() : 0;
    for (int row = firstRow; row < m_model->rowCount(); ++row) {
        const QRect rect = visualRect(m_model->index(row));
        if (rect.top() > visible.bottom())
            break;
        if (!rect.intersects(visible))
            continue;
        frames.insert(
            m_model->itemAt(row)->id, QRectF(viewport()->mapTo(space, rect.topLeft()), QSizeF(rect.size())));
    }
    for (auto it = m_reportedRowFrames.cbegin(); it != m_reportedRowFrames.cend(); ++it) {
        if (!frames.contains(it.key()))
            m_editor.reportRowFrame(it.key(), std::nullopt);
    }
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        const auto old = m_reportedRowFrames.constFind(it.key());
        if (old == m_reportedRowFrames.cend() || *old != *it)
            m_editor.reportRowFrame(it.key(), *it);
    }
    m_reportedRowFrames = frames;
}

void EditorItemListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // A list view lays its rows out again only when its height changes; the width changes when the
    // vertical scroll bar comes or goes, and the rows must follow or the bar covers their buttons.
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
    syncRenameField();
    scheduleFrameReport();
}

void EditorItemListView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    m_delegate->forgetCaches();
    scheduleFrameReport();
}

void EditorItemListView::hideEvent(QHideEvent* event)
{
    QListView::hideEvent(event);
    scheduleFrameReport();
}

void EditorItemListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    syncRenameField();
    scheduleFrameReport();
}

void EditorItemListView::updateGeometries()
{
    QListView::updateGeometries();
    syncRenameField();
}

// ---- inline rename

void EditorItemListView::syncRenameField()
{
    if (!m_renameField)
        return;
    const std::optional<QUuid>& editing = m_editor.editingItemID();
    if (!editing) {
        if (m_renameField->isVisible()) {
            const bool hadFocus = m_renameField->hasFocus();
            m_renameField->hide();
            if (hadFocus)
                setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    m_renameField->setBoundText(m_editor.editingItemTitle());
    const int row = m_model->rowOf(*editing);
    const DockItem* item = m_model->itemAt(row);
    if (!item) {
        // The item left the list; the rename stays open until it is ended.
        m_renameField->hide();
        return;
    }
    const EditorItemRowDelegate::RowGeometry g = m_delegate->geometry(visualRect(m_model->index(row)), *item);
    m_renameField->setGeometry(QRect(g.title.left(), g.title.center().y() - 11,
        std::max(80, g.menuButton.left() - 8 - g.title.left()), 22));
    if (m_editor.selectAllInlineRenameOnAppear())
        m_renameField->setSelectAllOnAppear(true);
    m_renameField->show();
}

// ---- mouse

void EditorItemListView::mousePressEvent(QMouseEvent* event)
{
    m_pressedItemID.reset();
    QRect rect;
    const DockItem* item = itemAtPoint(event->position().toPoint(), &rect);
    if (!item || event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    const EditorItemRowDelegate::RowGeometry g = m_delegate->geometry(rect, *item);
    const QPoint point = event->position().toPoint();
    if (!g.folderButton.isEmpty() && g.folderButton.contains(point)) {
        m_editor.toggleAutoFolderMode(*item);
        return;
    }
    if (g.menuButton.contains(point)) {
        m_editor.requestRowMenu(item->id, viewport()->mapToGlobal(g.menuButton.bottomLeft()));
        return;
    }
    m_pressedItemID = item->id;
    m_pressPosition = point;
}

void EditorItemListView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedItemID && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPosition).manhattanLength()
            >= QApplication::startDragDistance()) {
        const int row = m_model->rowOf(*m_pressedItemID);
        m_pressedItemID.reset();
        if (const DockItem* item = m_model->itemAt(row)) {
            const DockItem copy = *item;
            startRowDrag(copy);
        }
        return;
    }
    QListView::mouseMoveEvent(event);
}

void EditorItemListView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressedItemID.reset();
    QListView::mouseReleaseEvent(event);
}

void EditorItemListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QRect rect;
    const DockItem* item = itemAtPoint(event->position().toPoint(), &rect);
    // Only the title line starts a rename; the icon and the kind text do not.
    if (item && event->button() == Qt::LeftButton
        && m_delegate->geometry(rect, *item).title.contains(event->position().toPoint())) {
        const DockItem copy = *item;
        m_editor.beginInlineRename(copy);
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

bool EditorItemListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QRect rect;
        if (const DockItem* item = itemAtPoint(help->pos(), &rect)) {
            const EditorItemRowDelegate::RowGeometry g = m_delegate->geometry(rect, *item);
            if (!g.folderButton.isEmpty() && g.folderButton.contains(help->pos())) {
                QToolTip::showText(
                    help->globalPos(), EditorItemRowDelegate::folderButtonHelp(*item), viewport());
                return true;
            }
        }
    }
    return QListView::viewportEvent(event);
}

// ---- drag and drop

void EditorItemListView::startRowDrag(const DockItem& item)
{
    // The program's, which outlives this view and its editor.
    DragState& dragState = m_editor.drag();
    std::unique_ptr<QMimeData> data = m_editor.beginEditorRowDrag(item.id);
    dragState.pasteboard.dragEntered(*data);
    const qreal ratio = devicePixelRatioF();
    const QPixmap preview = ItemDragSource::dragPreview(item, m_editor.editableDock(), ratio);
    const QPointer<EditorItemListView> self(this);
    // The editor may go while the drag runs: another Mini-Dock's may take its place.
    ItemDragSource::execDrag(std::move(data), preview, ratio);
    dragState.pasteboard.dragEnded();
    // The drag is over, dropped or not: nothing may take its record for a running drag later.
    if (self)
        self->m_editor.endEditorRowDrag(item.id);
    else
        clearInternalItemDrag(dragState.record);
}

void EditorItemListView::clearRowTarget()
{
    if (!m_rowTarget)
        return;
    EditorItemDropDelegate(*m_rowTarget, m_editor, {}).dropExited();
    m_rowTarget.reset();
}

void EditorItemListView::handleDrag(QDropEvent* event, bool drop)
{
    const EditorDropInfo info = EditorDropInfo::of(*event);
    const QPoint point = event->position().toPoint();
    const DockItem* item = itemAtPoint(point);
    if (item) {
        EditorItemDropDelegate target(
            item->id, m_editor, [this](const QUuid& dragged, const QUuid& before, bool option) {
                m_editor.transferDraggedItemsIntoEditor(dragged, before, option);
            });
        if (target.validateDrop(info)) {
            if (m_rowTarget != item->id) {
                clearRowTarget();
                m_rowTarget = item->id;
                target.dropEntered(info);
            }
            const std::optional<Qt::DropAction> action = target.dropUpdated(info);
            if (drop) {
                m_rowTarget.reset();
                if (!target.performDrop(info)) {
                    event->ignore();
                    return;
                }
            }
            event->setDropAction(action.value_or(Qt::CopyAction));
            event->accept();
            return;
        }
    }
    clearRowTarget();
    EditorListAppendDropDelegate end(m_editor, [this](const QUuid& dragged, bool option) {
        m_editor.transferDraggedItemsIntoEditor(dragged, std::nullopt, option);
    });
    if (end.validateDrop(info)) {
        const std::optional<Qt::DropAction> action = end.dropUpdated(info);
        if (drop && !end.performDrop(info)) {
            event->ignore();
            return;
        }
        event->setDropAction(action.value_or(Qt::CopyAction));
        event->accept();
        return;
    }
    // Files, links and text: the list as a whole adds them.
    const bool taken = drop ? m_editor.handleEditorDrop(*event->mimeData(), info)
                            : m_editor.acceptsDrop(*event->mimeData(), info);
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}

void EditorItemListView::dragEnterEvent(QDragEnterEvent* event)
{
    handleDrag(event, false);
}

void EditorItemListView::dragMoveEvent(QDragMoveEvent* event)
{
    handleDrag(event, false);
}

void EditorItemListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    clearRowTarget();
    QListView::dragLeaveEvent(event);
}

void EditorItemListView::dropEvent(QDropEvent* event)
{
    handleDrag(event, true);
    clearRowTarget();
}

} // namespace lumarel
