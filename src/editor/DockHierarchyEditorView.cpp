/*
 * Shows the items of one Mini-Dock as an outline in a dialog and edits them through the settings
 * store. Operations look the dock up by id when they run, change a copy of its item tree, write
 * that back with writeItems and then update selection and rows. Changes in the store come back
 * through refresh. Selection and expansion are kept here as sets of ids, so they also cover items
 * whose rows are not shown. Drags share one record in DragState, filled when a drag starts and
 * cleared when it ends.
 */
#include "editor/DockHierarchyEditorView.h"

#include "docks/DragState.h"
#include "editor/DockHierarchyModel.h"
#include "editor/DockHierarchyRowDelegate.h"
#include "launcher/SymbolImages.h"
#include "model/DockItemTree.h"
#include "model/SettingsCoding.h"
#include "platform/ShownText.h"
#include "settings_ui/PaintedRowsAccessibility.h"
#include "store/SettingsStore.h"
#include "widgets/PopupAccessibility.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lumarel {

namespace {

// The symbol is drawn once, in the button text colour and pixel ratio the widget has now, so an
// icon made earlier does not follow a later palette change.
QIcon symbolIcon(const QString& name, const QWidget* widget)
{
    const QColor color = widget->palette().color(QPalette::ButtonText);
    return QIcon(SymbolImages::pixmap(name, QSizeF(16, 16), color, widget->devicePixelRatioF()));
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QString trimmedName(const QString& text)
{
    // QString::trimmed removes white space and line breaks alike.
    return text.trimmed();
}

// Only a count of exactly 1 takes the first text, which is shown without a number; 0 takes the
// second, so 0 with "%1 items moved." gives "0 items moved."
QString countedItems(int count, const char* oneText, const char* manyText)
{
    return count == 1 ? DockHierarchyEditorView::tr(oneText)
                      : DockHierarchyEditorView::tr(manyText).arg(count);
}

} // namespace

// The store and the drag state are held by reference and must outlive the dialog. The given dock
// is read just for its id and for its folders, which all start expanded; after that the dock is
// read from the store.
DockHierarchyEditorView::DockHierarchyEditorView(SettingsStore& store, DragState& drag,
    const LumarelConfig& dock, const QSet<QUuid>& initialSelection, std::function<void()> onShowControlPanel,
    QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_drag(drag)
    , m_dockID(dock.id)
    , m_onShowControlPanel(std::move(onShowControlPanel))
    , m_selectedItemIDs(initialSelection)
{
    const QList<QUuid> folders = DockHierarchyTree::allFolderIDs(dock.items);
    m_expandedFolderIDs = QSet<QUuid>(folders.cbegin(), folders.cend());

    setWindowTitle(tr("Mini-Dock Contents"));
    setAccessibleName(tr("Mini-Dock Contents"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(680, 520);
    resize(760, 640);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: title block, then the expansion buttons.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(18, 18, 18, 18);
    header->setSpacing(12);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(3);
    auto* title = new QLabel(tr("Mini-Dock Contents"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);
    m_subtitle = new QLabel(this);
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    auto* expandAll
        = new QPushButton(symbolIcon(QStringLiteral("chevron.down.2"), this), tr("Expand All"), this);
    auto* collapseAll
        = new QPushButton(symbolIcon(QStringLiteral("chevron.up.2"), this), tr("Collapse All"), this);
    for (QPushButton* button : {expandAll, collapseAll}) {
        // Push buttons in a dialog are auto-default and would take Enter while they have the
        // focus; with this off, Enter stays with Done.
        button->setAutoDefault(false);
        QFont small = button->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        button->setFont(small);
        header->addWidget(button);
    }
    connect(expandAll, &QPushButton::clicked, this, &DockHierarchyEditorView::expandAllFolders);
    connect(collapseAll, &QPushButton::clicked, this, &DockHierarchyEditorView::collapseAllFolders);
    root->addLayout(header);
    root->addWidget(divider(this));

    // The outline.
    m_model = new DockHierarchyModel(this);
    m_outline = new DockHierarchyOutlineView(this);
    // Screen readers get rows that select as a click does and folders that expand and collapse as their
    // disclosure does; attached before anything (a name change) makes the default interface.
    PaintedRowsAccessibility rows;
    rows.pressRow = [this](int row) {
        if (const DockHierarchyRow* shown = m_model->rowAt(row))
            handleRowClick(shown->item.id, Qt::NoModifier);
    };
    // There are three answers: nothing for a row that is missing or is no folder, true for an open
    // folder and false for a closed one.
    rows.isExpanded = [this](int row) -> std::optional<bool> {
        const DockHierarchyRow* shown = m_model->rowAt(row);
        if (!shown || shown->item.kind != DockItemKind::folder)
            return std::nullopt;
        return m_expandedFolderIDs.contains(shown->item.id);
    };
    rows.toggleExpanded = [this](int row) {
        if (const DockHierarchyRow* shown = m_model->rowAt(row))
            toggleFolderExpansion(shown->item.id);
    };
    PaintedRowsAccessibility::attach(m_outline, std::move(rows));
    m_outline->setAccessibleName(tr("Mini-Dock Contents"));
    m_outline->setFrameShape(QFrame::NoFrame);
    m_outline->setModel(m_model);
    m_delegate = new DockHierarchyRowDelegate(m_outline);
    m_outline->setItemDelegate(m_delegate);
    connect(m_delegate, &DockHierarchyRowDelegate::disclosureToggled, this,
        &DockHierarchyEditorView::toggleFolderExpansion);
    connect(
        m_outline, &DockHierarchyOutlineView::expansionRequested, this, [this](const QUuid& id, bool expand) {
            // The outline asks for a state, while toggleFolderExpansion only flips it. Asking to
            // expand a folder that is already open must therefore do nothing, or it would close.
            if (expand != m_expandedFolderIDs.contains(id))
                toggleFolderExpansion(id);
        });
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the earlier one would hear nothing.
    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &DockHierarchyEditorView::onViewSelectionChanged);
    connect(m_outline, &DockHierarchyOutlineView::rowClicked, this, &DockHierarchyEditorView::handleRowClick);
    connect(m_outline, &QWidget::customContextMenuRequested, this, &DockHierarchyEditorView::showRowMenu);
    DockHierarchyOutlineView::Hooks hooks;
    hooks.makeDragData = [this](const QUuid& id) { return makeDragData(id); };
    hooks.dragEnded = [this] {
        // After the drag the record describes no running drag: no later drop may take it for one.
        clearInternalItemDrag(m_drag.record);
        m_activeDraggedItemIDs.clear();
    };
    hooks.accepts = [this](const QMimeData* data, bool inProcess) { return acceptsDrag(data, inProcess); };
    // This answers only what is proposed while the drag hovers. Whether the items are moved or
    // copied is settled in moveOrCopyItems, from the Alt state stored at the drop.
    hooks.proposesMove = [this](Qt::KeyboardModifiers modifiers) {
        return m_drag.record.draggedItemID && modifiers.testFlag(Qt::AltModifier);
    };
    // A drop on a folder names just that folder, while a drop between rows names the parent and
    // the item to stand before, and either of those can be empty.
    hooks.drop = [this](const QMimeData* data, const DockHierarchyDropTarget& target,
                     Qt::KeyboardModifiers modifiers, bool inProcess) {
        if (target.kind == DockHierarchyDropTarget::Kind::folder)
            return handleFolderDrop(data, target.folderID, modifiers, inProcess);
        return handleHierarchyDrop(data, target.parentID, target.beforeID, modifiers, inProcess);
    };
    m_outline->setHooks(std::move(hooks));
    root->addWidget(m_outline, 1);
    root->addWidget(divider(this));

    // The action bar.
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(18, 18, 18, 18);
    bar->setSpacing(10);
    m_controlPanelButton
        = new QPushButton(symbolIcon(QStringLiteral("gearshape"), this), tr("Control Panel"), this);
    m_newFolderButton
        = new QPushButton(symbolIcon(QStringLiteral("folder.badge.plus"), this), tr("New Folder"), this);
    m_deleteButton = new QPushButton(symbolIcon(QStringLiteral("trash"), this), tr("Delete"), this);
    m_doneButton = new QPushButton(tr("Done"), this);
    for (QPushButton* button : {m_controlPanelButton, m_newFolderButton, m_deleteButton})
        button->setAutoDefault(false);
    m_doneButton->setDefault(true);
    m_countLabel = new QLabel(this);
    m_statusLabel = new QLabel(this);
    for (QLabel* label : {m_countLabel, m_statusLabel}) {
        QFont caption = label->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        label->setFont(caption);
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    // One line: a long message is cut, never wrapped, and never pushes Done off the edge.
    m_statusLabel->setWordWrap(false);
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Messages contain folder and dock names. With the default format a name that looks like
    // markup would be rendered instead of shown as typed.
    m_statusLabel->setTextFormat(Qt::PlainText);
    // Hidden until setStatusMessage shows it with the first message.
    m_statusLabel->hide();
    bar->addWidget(m_controlPanelButton);
    bar->addWidget(m_newFolderButton);
    bar->addWidget(m_deleteButton);
    bar->addWidget(m_countLabel);
    bar->addWidget(m_statusLabel, 1);
    bar->addStretch(0);
    bar->addWidget(m_doneButton);
    root->addLayout(bar);
    connect(m_controlPanelButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a dialog made without this callback has a
        // button that does nothing.
        if (m_onShowControlPanel)
            m_onShowControlPanel();
    });
    connect(m_newFolderButton, &QPushButton::clicked, this, &DockHierarchyEditorView::beginNewFolder);
    connect(m_deleteButton, &QPushButton::clicked, this, &DockHierarchyEditorView::deleteSelectedItems);
    connect(m_doneButton, &QPushButton::clicked, this, &QDialog::accept);

    // This also hears the changes made by the dialog's own writes. With the dialog as context
    // object, the connection ends when the dialog is destroyed.
    connect(&m_store, &SettingsStore::settingsChanged, this, [this] { refresh(); });
    refresh();
}

// The drag record belongs to the shared state and stays after the dialog is gone. It is cleared
// only while this dialog still holds dragged ids, so a drag started elsewhere keeps its record.
DockHierarchyEditorView::~DockHierarchyEditorView()
{
    // Gone while its drag runs: the record describes no drag of a sheet that is there.
    if (!m_activeDraggedItemIDs.isEmpty())
        clearInternalItemDrag(m_drag.record);
}

// ---- The live record

std::optional<LumarelConfig> DockHierarchyEditorView::storedDock(const QUuid& id) const
{
    // Returns a copy, which callers can go on using after a write has changed the store. An id
    // that is not there gives nothing, for example when the dock was removed while the dialog is
    // open.
    for (const LumarelConfig& candidate : m_store.settings().docks) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

// Looked up again on each call instead of being kept, so edits start from the stored state.
// Callers have to handle the empty result.
std::optional<LumarelConfig> DockHierarchyEditorView::dock() const
{
    return storedDock(m_dockID);
}

// A dock that is gone gives no rows, which leaves the outline empty instead of showing old items.
QList<DockHierarchyRow> DockHierarchyEditorView::visibleRows() const
{
    const std::optional<LumarelConfig> current = dock();
    if (!current)
        return {};
    return DockHierarchyTree::makeRows(current->items, m_expandedFolderIDs);
}

// Drags, folder creation and deletion work on this list and not on the raw selection set, which
// has no order and can hold a folder together with items inside it.
QList<QUuid> DockHierarchyEditorView::outermostSelectedItemIDs() const
{
    const std::optional<LumarelConfig> current = dock();
    if (!current)
        return {};
    return DockHierarchyTree::collectTopmostSelectedIDs(current->items, m_selectedItemIDs);
}

void DockHierarchyEditorView::refresh()
{
    // Runs once at construction, again when first shown and after each settings change, so it must
    // cope with the dock being gone: the subtitle then falls back to a general name.
    const std::optional<LumarelConfig> current = dock();
    m_subtitle->setText(current ? shownText(current->name) : tr("Mini-Dock"));
    const std::optional<QList<DockItem>> items
        = current ? std::optional<QList<DockItem>>(current->items) : std::nullopt;
    // Only a real change of the items resets the expansion, and it opens every folder. Other
    // settings changes keep the folders as the user left them. On the first call there is nothing
    // to compare with, so the set from the constructor stays.
    if (items && m_observedItems && !(*items == *m_observedItems))
        syncExpandedFolders();
    // Stored after the comparison above; stored earlier, the items would always equal themselves
    // and new folders would not be opened.
    m_observedItems = items;
    rebuildRows();
}

// The model gets its rows first, because applySelectionToView asks the model for the row of each
// selected id. Call this after a change to m_expandedFolderIDs, since nothing else passes that set
// on to the model.
void DockHierarchyEditorView::rebuildRows()
{
    const std::optional<LumarelConfig> current = dock();
    std::optional<QUuid> firstTopLevel;
    if (current && !current->items.isEmpty())
        firstTopLevel = current->items.first().id;
    m_model->setRows(visibleRows(), m_expandedFolderIDs, firstTopLevel);
    applySelectionToView();
    updateActionBar();
}

// ---- Selection

void DockHierarchyEditorView::setSelectedItemIDs(const QSet<QUuid>& ids)
{
    // Replaced before the two calls below, which both read it. Ids without a visible row stay in
    // the set: with two ids, one of them in a collapsed folder, one row is highlighted and the
    // label says "2 selected".
    m_selectedItemIDs = ids;
    applySelectionToView();
    updateActionBar();
}

// Carries the id set over to the list's selection, skipping ids that have no row at present. They
// are highlighted again once their folder is expanded and the rows are rebuilt.
void DockHierarchyEditorView::applySelectionToView()
{
    QItemSelection selection;
    for (const QUuid& id : std::as_const(m_selectedItemIDs)) {
        const int row = m_model->rowOf(id);
        if (row >= 0)
            selection.select(m_model->index(row, 0), m_model->index(row, 0));
    }
    // select() emits selectionChanged before it returns. The flag lets onViewSelectionChanged tell
    // this change from one made by the user, so it is not written back into the set it came from.
    m_applyingSelection = true;
    m_outline->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_applyingSelection = false;
}

// Qt reports only the difference between the old and the new selection, and the set is adjusted by
// just that. With A visible and B hidden in a collapsed folder, Ctrl+click on C adds C and keeps
// both A and B.
void DockHierarchyEditorView::onViewSelectionChanged(
    const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_applyingSelection)
        return;
    // Rows of collapsed folders keep their selection: only what the view changed is applied.
    for (const QModelIndex& index : deselected.indexes())
        m_selectedItemIDs.remove(index.data(DockHierarchyModel::ItemIDRole).toUuid());
    for (const QModelIndex& index : selected.indexes())
        m_selectedItemIDs.insert(index.data(DockHierarchyModel::ItemIDRole).toUuid());
    updateActionBar();
}

void DockHierarchyEditorView::handleRowClick(const QUuid& rowID, Qt::KeyboardModifiers modifiers)
{
    // makeDragData sets this flag when a drag starts. A click that arrives while it is set is
    // swallowed once, so that it does not reduce a dragged multiple selection to a single row.
    if (m_hierarchyDragIsEnding) {
        m_hierarchyDragIsEnding = false;
        return;
    }
    // Shift extends and Ctrl toggles through the list's own selection; a plain click selects the row
    // alone, also dropping selected rows hidden in collapsed folders.
    if (modifiers.testFlag(Qt::ShiftModifier) || modifiers.testFlag(Qt::ControlModifier))
        return;
    setSelectedItemIDs({rowID});
}

void DockHierarchyEditorView::updateActionBar()
{
    // Counts the whole set, including items hidden in collapsed folders, because Delete acts on
    // those too.
    m_countLabel->setText(tr("%1 selected").arg(m_selectedItemIDs.size()));
    m_deleteButton->setEnabled(!m_selectedItemIDs.isEmpty());
}

void DockHierarchyEditorView::setStatusMessage(const QString& message)
{
    m_statusMessage = message;
    m_statusLabel->setText(message);
    // The label may cut a long message, so the full text is also available as tooltip and
    // accessible name.
    m_statusLabel->setToolTip(message);
    m_statusLabel->setAccessibleName(message);
    m_statusLabel->show();
}

// ---- Expansion

void DockHierarchyEditorView::syncExpandedFolders()
{
    const std::optional<LumarelConfig> current = dock();
    if (!current)
        return;
    // Replaces the set instead of adding to it: ids of folders that no longer exist drop out, and
    // folders the user had collapsed open again.
    const QList<QUuid> folders = DockHierarchyTree::allFolderIDs(current->items);
    m_expandedFolderIDs = QSet<QUuid>(folders.cbegin(), folders.cend());
}

void DockHierarchyEditorView::expandAllFolders()
{
    if (!dock())
        return;
    syncExpandedFolders();
    rebuildRows();
}

void DockHierarchyEditorView::collapseAllFolders()
{
    // Selected items inside the folders lose their rows but stay selected, as the selection set is
    // not touched.
    m_expandedFolderIDs.clear();
    rebuildRows();
}

void DockHierarchyEditorView::toggleFolderExpansion(const QUuid& folderID)
{
    // remove() returns true when the id was in the set, so an open folder is closed by this call
    // alone, and only a closed one reaches the insert.
    if (!m_expandedFolderIDs.remove(folderID))
        m_expandedFolderIDs.insert(folderID);
    rebuildRows();
}

void DockHierarchyEditorView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for instance after being hidden. Only the first time
    // scrolls, so later ones keep the user's position.
    if (m_didScroll)
        return;
    m_didScroll = true;
    refresh();
    // A zero timer runs after control returns to the event loop, when the show event has been
    // handled, so the scroll does not happen in the middle of showing the dialog.
    QTimer::singleShot(0, this, &DockHierarchyEditorView::scrollToFirstSelectedRow);
}

// Goes through the rows from the top, because the selection set has no order of its own. If all
// selected items are hidden in collapsed folders, the outline stays where it is.
void DockHierarchyEditorView::scrollToFirstSelectedRow()
{
    const QList<DockHierarchyRow>& rows = m_model->rows();
    for (int row = 0; row < rows.size(); ++row) {
        if (m_selectedItemIDs.contains(rows[row].item.id)) {
            m_outline->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

// ---- Drag source

std::unique_ptr<QMimeData> DockHierarchyEditorView::makeDragData(const QUuid& rowID)
{
    QList<QUuid> dragged;
    // Dragging a selected row takes the whole selection along. Dragging an unselected row selects
    // it alone first, so what is highlighted is what is dragged.
    if (m_selectedItemIDs.contains(rowID)) {
        dragged = outermostSelectedItemIDs();
    } else {
        setSelectedItemIDs({rowID});
        dragged = {rowID};
    }
    // The list can be empty when the selected items are no longer in the dock. Then no drag is
    // recorded, and first() is not called on an empty list.
    if (!dragged.isEmpty()) {
        const std::optional<LumarelConfig> current = dock();
        // Filled for a palette only, with the ids of its top-level items; what lies inside their
        // folders is not listed.
        QList<QUuid> paletteItems;
        if (current && current->isPalette) {
            for (const DockItem& item : current->items)
                paletteItems.append(item.id);
        }
        beginInternalItemDrag(m_drag.record, dragged.first(), m_dockID, paletteItems);
    }
    // The record names just the first dragged item. The full list is kept here, so that a drop
    // recognised by the record alone can still take all of them.
    m_activeDraggedItemIDs = dragged;
    m_hierarchyDragIsEnding = true;
    return DockHierarchyDragPayload {m_dockID, dragged}.makeMimeData();
}

// Clears the record and the ids at once, but lets go of the click flag 100 ms later, so a click
// that comes right after the drop is still swallowed by handleRowClick. The timer is bound to the
// dialog and does not fire after its destruction.
void DockHierarchyEditorView::endHierarchyDrag()
{
    clearInternalItemDrag(m_drag.record);
    m_activeDraggedItemIDs.clear();
    QTimer::singleShot(100, this, [this] { m_hierarchyDragIsEnding = false; });
}

std::optional<QString> DockHierarchyEditorView::targetedInsertionKey() const
{
    return m_outline->targetedInsertionKey();
}

std::optional<QUuid> DockHierarchyEditorView::targetedFolderID() const
{
    return m_outline->targetedFolderID();
}

// ---- Drop reading

namespace {

// The drag record describes this drag: it was started in this program, is still running, and what it
// carries names the recorded item. A record left behind by an ended drag never matches a later drop.
bool recordDescribesDrag(const InternalItemDragRecord& record, const QMimeData* data, bool inProcess)
{
    // A drag from another program can carry text that happens to look like an item id, so
    // inProcess is required before anything in the data is compared.
    if (!inProcess || !data || !record.draggedItemID || !record.sourceDockID)
        return false;
    // When the drag carries the internal type, that id alone decides, compared without regard to
    // case because UUID text may be written either way. Plain text counts just for drags without
    // that type.
    if (carriesInternalType(data)) {
        const QString carried = QString::fromUtf8(data->data(internalDragTypeIdentifier)).trimmed();
        return carried.compare(uuidText(*record.draggedItemID), Qt::CaseInsensitive) == 0;
    }
    return isInternalItemDragActive(
        record, false, data->hasText() ? std::optional<QString>(data->text()) : std::nullopt);
}

// Web addresses and other URLs that are not local files are left out. Null data gives an empty
// list too, so callers need only test for emptiness.
QList<QUrl> fileURLs(const QMimeData* data)
{
    QList<QUrl> urls;
    if (!data || !data->hasUrls())
        return urls;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            urls.append(url);
    }
    return urls;
}

} // namespace

// Names the same three kinds of data that handleHierarchyDrop reads: the hierarchy type, a
// recorded drag and local files. Keep the two in step, or the outline would offer a drop that is
// then refused.
bool DockHierarchyEditorView::acceptsDrag(const QMimeData* data, bool inProcess) const
{
    if (!data)
        return false;
    return data->hasFormat(DockHierarchyDragPayload::hierarchyItemsType)
        || recordDescribesDrag(m_drag.record, data, inProcess) || !fileURLs(data).isEmpty();
}

bool DockHierarchyEditorView::handleFolderDrop(
    const QMimeData* data, const QUuid& folderID, Qt::KeyboardModifiers modifiers, bool inProcess)
{
    // No item to stand before is given, so the place is determined by the folder alone.
    return handleHierarchyDrop(data, folderID, std::nullopt, modifiers, inProcess);
}

bool DockHierarchyEditorView::handleHierarchyDrop(const QMimeData* data, const std::optional<QUuid>& parentID,
    const std::optional<QUuid>& beforeID, Qt::KeyboardModifiers modifiers, bool inProcess)
{
    if (!data)
        return false;
    // Stored before any transfer, because moveOrCopyItems reads it from the record to choose
    // between move and copy.
    setOptionHeldAtDrop(m_drag.record, modifiers);
    // Tested before the record, since a drag from this outline also carries the single internal id
    // and would match there as well. Only this payload names every dragged item and the dock it
    // came from.
    if (data->hasFormat(DockHierarchyDragPayload::hierarchyItemsType)) {
        if (const std::optional<DockHierarchyDragPayload> payload
            = DockHierarchyDragPayload::decode(data->data(DockHierarchyDragPayload::hierarchyItemsType)))
            moveOrCopyItems(*payload, parentID, beforeID);
        return true;
    }
    if (recordDescribesDrag(m_drag.record, data, inProcess)) {
        // A reference into the shared state, which endHierarchyDrag clears. The payload must
        // therefore be complete before moveOrCopyItems is called, as that can end the drag itself.
        const InternalItemDragRecord& record = m_drag.record;
        DockHierarchyDragPayload payload;
        payload.sourceDockID = *record.sourceDockID;
        // This editor's own ids only while they belong to the recorded drag.
        if (!m_activeDraggedItemIDs.isEmpty() && m_activeDraggedItemIDs.contains(*record.draggedItemID))
            payload.itemIDs = m_activeDraggedItemIDs;
        else
            payload.itemIDs = draggedItemIDsForDrop(record, m_dockID);
        moveOrCopyItems(payload, parentID, beforeID);
        // moveOrCopyItems returns from a refused transfer without ending the drag, so it is ended
        // here whatever the outcome was.
        endHierarchyDrag();
        return true;
    }
    const QList<QUrl> urls = fileURLs(data);
    if (urls.isEmpty())
        return false;
    // The same file may be listed twice under different spellings: /tmp/a and /tmp/./a both become
    // /tmp/a, and the first URL is kept in its place. Symbolic links are not resolved, so a link
    // and its target count as two files.
    QSet<QString> seen;
    QList<QUrl> unique;
    for (const QUrl& url : urls) {
        const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
        if (seen.contains(path))
            continue;
        seen.insert(path);
        unique.append(url);
    }
    addFinderItems(unique, parentID, beforeID);
    return true;
}

// ---- Tree operations

void DockHierarchyEditorView::writeItems(const QUuid& dockID, const QList<DockItem>& items)
{
    // Edited item trees go to the store through this call alone. The settingsChanged that follows
    // a change leads to refresh, which can reopen all folders, so callers set their selection and
    // expansion after the write.
    m_store.setItems(dockID, items);
}

void DockHierarchyEditorView::moveOrCopyItems(const DockHierarchyDragPayload& payload,
    const std::optional<QUuid>& parentID, const std::optional<QUuid>& beforeID)
{
    if (payload.itemIDs.isEmpty())
        return;
    // The source dock comes from the payload and may have been removed since the drag began. Both
    // docks must exist before anything is computed.
    const std::optional<LumarelConfig> source = storedDock(payload.sourceDockID);
    const std::optional<LumarelConfig> target = dock();
    if (!source || !target)
        return;
    const bool sameMiniDock = payload.sourceDockID == m_dockID;
    // A drop within the Mini-Dock moves; from another Mini-Dock (a palette too) it copies, unless Alt
    // was held at the drop.
    const bool move = sameMiniDock || m_drag.record.optionHeldAtDrop;

    // Works out the result from the items of both docks without storing it. Nothing is written
    // until the outcome is known to be transferred, so a refusal leaves both docks as they were.
    const DockHierarchyTransfer transfer = DockHierarchyTree::transferItems(
        payload.itemIDs, source->items, target->items, sameMiniDock, move, parentID, beforeID);
    switch (transfer.outcome) {
    case DockHierarchyTransfer::Outcome::folderIntoItself:
        setStatusMessage(tr("A folder cannot be moved into itself."));
        return;
    case DockHierarchyTransfer::Outcome::destinationRefused:
        setStatusMessage(tr("The destination cannot accept these items."));
        return;
    case DockHierarchyTransfer::Outcome::unchanged:
        // Nothing to write: no item of the payload is there, or the items were dropped where they stand.
        if (transfer.insertedIDs.isEmpty())
            setStatusMessage(transfer.moved ? tr("0 items moved.") : tr("0 items copied."));
        else
            setSelectedItemIDs(QSet<QUuid>(transfer.insertedIDs.cbegin(), transfer.insertedIDs.cend()));
        endHierarchyDrag();
        return;
    case DockHierarchyTransfer::Outcome::transferred:
        break;
    }

    // The source has to be written separately only when items leave another dock. For a move
    // within this dock, targetItems already holds the whole result, and writing sourceItems as
    // well would be a second version of the same tree.
    if (!sameMiniDock && transfer.moved)
        writeItems(payload.sourceDockID, transfer.sourceItems);
    writeItems(m_dockID, transfer.targetItems);
    // Opens the folder that was dropped into, so the items selected next have visible rows.
    if (parentID)
        m_expandedFolderIDs.insert(*parentID);
    setSelectedItemIDs(QSet<QUuid>(transfer.insertedIDs.cbegin(), transfer.insertedIDs.cend()));
    // Needed after the selection is set, because the expansion may just have changed and the model
    // does not know it yet.
    rebuildRows();
    const int count = int(transfer.insertedIDs.size());
    if (transfer.moved)
        setStatusMessage(countedItems(count, "1 item moved.", "%1 items moved."));
    else
        setStatusMessage(countedItems(count, "1 item copied.", "%1 items copied."));
    endHierarchyDrag();
}

void DockHierarchyEditorView::addFinderItems(
    const QList<QUrl>& urls, const std::optional<QUuid>& parentID, const std::optional<QUuid>& beforeID)
{
    const std::optional<LumarelConfig> current = dock();
    if (!current)
        return;
    QList<DockItem> added;
    // Path segments such as "." and ".." are resolved first, so the item is made from the plain
    // form of the path.
    for (const QUrl& url : urls)
        added.append(SettingsStore::makeItemFromURL(url.adjusted(QUrl::NormalizePathSegments)));
    QList<DockItem> items = current->items;
    // Inserts into the local copy. If the place is refused, the function returns before the write
    // and the dock is unchanged.
    if (!DockHierarchyTree::insertItems(added, items, parentID, beforeID)) {
        setStatusMessage(tr("The destination cannot accept these Finder items."));
        return;
    }
    writeItems(m_dockID, items);
    // The new items are selected by the ids they got when they were made, which lets the user see
    // or undo by Delete exactly what was added.
    QSet<QUuid> ids;
    for (const DockItem& item : added)
        ids.insert(item.id);
    if (parentID)
        m_expandedFolderIDs.insert(*parentID);
    setSelectedItemIDs(ids);
    rebuildRows();
    setStatusMessage(countedItems(int(added.size()), "Finder item added.", "%1 Finder items added."));
}

void DockHierarchyEditorView::createFolder()
{
    // A name of nothing but white space ends here, with no folder made and no message.
    const QString name = trimmedName(m_newFolderName);
    if (name.isEmpty())
        return;
    const std::optional<LumarelConfig> current = dock();
    if (!current)
        return;
    QList<DockItem> items = current->items;
    const QList<QUuid> roots = outermostSelectedItemIDs();
    QList<DockItem> children;
    // find returns a pointer into the list, so each item is copied before the loop below removes
    // anything. Doing both in one loop would take items out of the tree while later ones are still
    // being looked up.
    for (const QUuid& id : roots) {
        if (const DockItem* found = DockItemTree::find(id, std::as_const(items)))
            children.append(*found);
    }
    for (const QUuid& id : roots)
        DockItemTree::remove(id, items);
    // The new folder takes the copies as its children, so the selected items move into it and keep
    // their ids. Without a selection it is empty.
    const DockItem folder = DockHierarchyTree::makeFolder(name, children);
    // The parent folder may have gone while the alert was open: then nothing is made.
    if (!DockHierarchyTree::insertItems({folder}, items, m_newFolderParentID, std::nullopt))
        return;
    writeItems(m_dockID, items);
    // The new folder and its parent are opened, so that the moved items stay in view.
    m_expandedFolderIDs.insert(folder.id);
    if (m_newFolderParentID)
        m_expandedFolderIDs.insert(*m_newFolderParentID);
    setSelectedItemIDs({folder.id});
    rebuildRows();
    if (children.isEmpty())
        setStatusMessage(tr("Folder created."));
    else
        setStatusMessage(tr("Folder created with %1 items.").arg(children.size()));
}

void DockHierarchyEditorView::commitRename()
{
    // The title is applied to the items as stored now, found by id. The copy in m_itemToRename may
    // be older and is not written back, so other changes made while the alert was open are kept.
    const std::optional<LumarelConfig> current = dock();
    if (!m_itemToRename || !current)
        return;
    const QString title = trimmedName(m_renameText);
    if (title.isEmpty())
        return;
    QList<DockItem> items = current->items;
    DockHierarchyTree::renameItem(m_itemToRename->id, items, title);
    writeItems(m_dockID, items);
    m_itemToRename.reset();
}

void DockHierarchyEditorView::cancelRename()
{
    m_itemToRename.reset();
}

void DockHierarchyEditorView::deleteSelectedItems()
{
    const std::optional<LumarelConfig> current = dock();
    if (!current)
        return;
    // Selected items in collapsed folders are deleted too, since the set decides and not the
    // highlighted rows. The message counts the entries of this list, which can be fewer than the
    // number selected.
    const QList<QUuid> roots = outermostSelectedItemIDs();
    if (roots.isEmpty())
        return;
    QList<DockItem> items = current->items;
    for (const QUuid& id : roots)
        DockItemTree::remove(id, items);
    writeItems(m_dockID, items);
    for (const QUuid& id : roots)
        m_expandedFolderIDs.remove(id);
    setSelectedItemIDs({});
    rebuildRows();
    setStatusMessage(countedItems(int(roots.size()), "Item deleted.", "%1 items deleted."));
}

// Goes through the selection, so the previous one is replaced first and only this item is deleted,
// even if several rows were selected when the menu was opened.
void DockHierarchyEditorView::deleteItem(const QUuid& itemID)
{
    setSelectedItemIDs({itemID});
    deleteSelectedItems();
}

void DockHierarchyEditorView::createMiniDockFromFolder(const DockItem& folder)
{
    // The dock is made first, as its id is needed to write the items. The folder itself stays
    // where it is: copies of its children become the top level of the new dock.
    const LumarelConfig created = m_store.makeNewMiniDock(folder.title, false);
    // The copies get new ids, so an item and its copy can be told apart when looked up or dragged.
    // A folder without a child list gives an empty dock.
    const QList<DockItem> children
        = DockItemTree::copyWithNewIDs(folder.childItems.value_or(QList<DockItem> {}));
    writeItems(created.id, children);
    // The store may have made the name unique: report the name it keeps.
    const std::optional<LumarelConfig> stored = storedDock(created.id);
    const QString name = stored ? stored->name : created.name;
    setStatusMessage(tr("Created \u201C%1\u201D with %2 copied items.").arg(name).arg(children.size()));
}

void DockHierarchyEditorView::copyFolderToMiniDock(const DockItem& folder, const QUuid& targetDockID)
{
    // The menu entry holds just the dock's id, so the dock is looked up when the entry is chosen
    // and nothing happens if it has gone by then.
    const std::optional<LumarelConfig> target = storedDock(targetDockID);
    if (!target)
        return;
    QList<DockItem> items = target->items;
    // The folder is copied whole, under new ids, to the end of the top level.
    items.append(DockItemTree::copyWithNewIDs(folder));
    writeItems(targetDockID, items);
    // Both names go in through a single arg call, so a folder title that contains "%2" is not
    // replaced by the dock's name.
    setStatusMessage(tr("Copied \u201C%1\u201D to \u201C%2\u201D.").arg(folder.title, target->name));
}

// ---- Alerts

void DockHierarchyEditorView::beginNewFolder()
{
    // createFolder reads this member and not the field. It starts with the suggested name because
    // textChanged reports only edits, and accepting the suggestion unchanged must work too.
    m_newFolderName = tr("New Folder");
    m_newFolderParentID.reset();
    m_isCreatingFolder = true;
    openNameAlert(
        tr("New Folder"), folderAlertMessage(), tr("Folder Name"), m_newFolderName, tr("Create"),
        [this](const QString&) { createFolder(); }, [this](const QString& text) { m_newFolderName = text; },
        [this] { m_isCreatingFolder = false; });
}

void DockHierarchyEditorView::beginNewFolderInside(const QUuid& folderID)
{
    // Emptied so that createFolder finds nothing to move and the new folder starts empty. If the
    // parent folder itself stayed selected, it would be taken out of the tree before the new
    // folder could be placed inside it.
    setSelectedItemIDs({});
    m_newFolderName = tr("New Folder");
    m_newFolderParentID = folderID;
    m_isCreatingFolder = true;
    openNameAlert(
        tr("New Folder"), folderAlertMessage(), tr("Folder Name"), m_newFolderName, tr("Create"),
        [this](const QString&) { createFolder(); }, [this](const QString& text) { m_newFolderName = text; },
        [this] { m_isCreatingFolder = false; });
}

void DockHierarchyEditorView::beginRename(const DockItem& item)
{
    m_itemToRename = item;
    // Starts with the present title, so accepting without an edit writes the same name again
    // instead of an empty one.
    m_renameText = item.title;
    openNameAlert(
        tr("Rename Item"), QString(), tr("Name"), m_renameText, tr("Rename"),
        [this](const QString&) { commitRename(); }, [this](const QString& text) { m_renameText = text; },
        [this] { m_itemToRename.reset(); });
}

QString DockHierarchyEditorView::folderAlertMessage() const
{
    return m_selectedItemIDs.isEmpty() ? tr("Create an empty folder at the top level.")
                                       : tr("Create a folder and move the selected items into it.");
}

QLineEdit* DockHierarchyEditorView::alertField() const
{
    // Gives nothing while no alert is open. The alert has a single line edit, so looking it up by
    // type is enough.
    return m_alert ? m_alert->findChild<QLineEdit*>() : nullptr;
}

void DockHierarchyEditorView::openNameAlert(const QString& title, const QString& message,
    const QString& placeholder, const QString& text, const QString& acceptTitle,
    std::function<void(const QString&)> accepted, std::function<void(const QString&)> textChanged,
    std::function<void()> finished)
{
    // One name alert at a time: an open one is closed as cancelled, which runs its own finished
    // handler before the new one is built.
    if (m_alert)
        m_alert->reject();
    auto* alert = new QDialog(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setWindowTitle(title);
    alert->setAccessibleName(title);
    auto* layout = new QVBoxLayout(alert);
    auto* heading = new QLabel(title, alert);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    if (!message.isEmpty()) {
        auto* body = new QLabel(message, alert);
        body->setWordWrap(true);
        layout->addWidget(body);
    }
    auto* field = new QLineEdit(text, alert);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->selectAll();
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(alert);
    QPushButton* acceptButton = buttons->addButton(acceptTitle, QDialogButtonBox::AcceptRole);
    QPushButton* cancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    acceptButton->setDefault(true);
    // Keeps Enter with the accepting button; Escape still cancels.
    cancelButton->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, alert, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, alert, &QDialog::reject);
    connect(
        field, &QLineEdit::textChanged, alert, [textChanged](const QString& value) { textChanged(value); });
    // Accepting and cancelling both arrive here, so the cleanup in the finished callback runs in
    // either case, while the accepted callback runs only for the first.
    connect(alert, &QDialog::finished, this, [this, alert, field, accepted, finished](int result) {
        // Cleared only if it still points to this alert, so a newer one is not forgotten.
        if (m_alert == alert)
            m_alert = nullptr;
        const QString value = field->text();
        // The button's own action runs first; closing then clears the alert's state.
        if (result == QDialog::Accepted)
            accepted(value);
        finished();
    });
    m_alert = alert;
    // open() returns at once, unlike exec(), so the result reaches the caller through the
    // callbacks and not through a return value.
    alert->open();
    field->setFocus();
}

// ---- Row menu

QMenu* DockHierarchyEditorView::makeRowMenu(const DockHierarchyRow& row, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    closeWhenAnEntryIsChosen(menu);
    // A copy, because the row belongs to the model and a refresh may replace the rows while the
    // menu or an alert is open. The entries capture this copy or its id.
    const DockItem item = row.item;
    const bool isFolder = item.kind == DockItemKind::folder;
    menu->addAction(
        symbolIcon(QStringLiteral("pencil"), this), tr("Rename"), this, [this, item] { beginRename(item); });
    if (isFolder) {
        menu->addAction(symbolIcon(QStringLiteral("folder.badge.plus"), this), tr("New Folder Inside"), this,
            [this, id = item.id] { beginNewFolderInside(id); });
        menu->addSeparator();
        menu->addAction(symbolIcon(QStringLiteral("rectangle.stack.badge.plus"), this),
            tr("Create Mini-Dock from Folder"), this, [this, item] { createMiniDockFromFolder(item); });
        QMenu* copyMenu
            = menu->addMenu(symbolIcon(QStringLiteral("doc.on.doc"), this), tr("Copy Folder to Mini-Dock"));
        bool anyOther = false;
        // Lists the other docks only. An ampersand in a name is doubled because menus read a
        // single one as a shortcut mark: "R&D" is passed as "R&&D" and appears as "R&D".
        for (const LumarelConfig& other : m_store.settings().docks) {
            if (other.id == m_dockID)
                continue;
            anyOther = true;
            // Names are the user's own: shown as they are.
            QAction* action
                = copyMenu->addAction(shownText(other.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
            // The id is captured by value, since the loop variable refers to an entry in the
            // store's list that may change before the entry is chosen.
            connect(action, &QAction::triggered, this,
                [this, item, id = other.id] { copyFolderToMiniDock(item, id); });
        }
        // Without another dock the submenu would be empty, so a disabled entry says why.
        if (!anyOther)
            copyMenu->addAction(tr("No Other Mini-Docks"))->setEnabled(false);
    }
    menu->addSeparator();
    menu->addAction(symbolIcon(QStringLiteral("trash"), this), tr("Delete"), this,
        [this, id = item.id] { deleteItem(id); });
    return menu;
}

void DockHierarchyEditorView::showRowMenu(const QPoint& pos)
{
    // A point below the last row gives an invalid index, and no menu is opened there.
    const QModelIndex index = m_outline->indexAt(pos);
    const DockHierarchyRow* row = m_model->rowAt(index.row());
    if (!index.isValid() || !row)
        return;
    QMenu* menu = makeRowMenu(*row, this);
    // A new menu is made for each request, and popup() returns at once, so the menu deletes itself
    // on closing instead of piling up under the dialog.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The position is relative to the viewport, the same as for indexAt, so it is the viewport
    // that maps it to the screen.
    menu->popup(m_outline->viewport()->mapToGlobal(pos));
}

} // namespace lumarel
