#include "editor/DockEditorView.h"

#include "docks/DragState.h"
#include "docks/DroppedProviders.h"
#include "docks/GoneTargetAlert.h"
#include "docks/MimeItemProvider.h"
#include "editor/ControlPanelSheet.h"
#include "editor/DockEditorContentsSheets.h"
#include "editor/EditorDropInfo.h"
#include "editor/EditorDropZone.h"
#include "editor/EditorItemListModel.h"
#include "editor/EditorItemListView.h"
#include "editor/GreenGradientButton.h"
#include "editor/MiniDockControlRow.h"
#include "editor/MiniDockItemCountLabel.h"
#include "editor/NewMiniDockDefaultsRow.h"
#include "editor/ValidatingSelectAllTextField.h"
#include "launcher/SymbolImages.h"
#include "model/AppSettings.h"
#include "platform/AlertPresenter.h"
#include "platform/RequiredService.h"
#include "platform/UserDefaults.h"
#include "settings_ui/MiniDockEditorRequestBinding.h"
#include "settings_ui/SettingsColumnTopRows.h"
#include "store/SettingsStore.h"
#include "widgets/SettingsHelpButton.h"
#include "widgets/StoringControls.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace lumarel {

namespace {

QLabel* textLabel(
    const QString& text, QWidget* parent, int pixelSize, bool bold = false, bool secondary = false)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Runs `work` on a later turn of the event loop while `guard` lives.
void nextTurn(QObject* guard, std::function<void()> work)
{
    QTimer::singleShot(0, guard, std::move(work));
}

} // namespace

DockEditorView::DockEditorView(const LumarelConfig& dock, MiniDockEditorRequestBinding* miniDockEditorRequest,
    std::function<void(const QRectF&)> onDockItemListFrameChange,
    std::function<void(const QUuid&, const std::optional<QRectF>&)> onDockItemRowFrameChange,
    DockEditorServices services, QWidget* coordinateSpace, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_miniDockEditorRequest(miniDockEditorRequest)
    , m_onDockItemListFrameChange(std::move(onDockItemListFrameChange))
    , m_onDockItemRowFrameChange(std::move(onDockItemRowFrameChange))
    , m_coordinateSpace(coordinateSpace)
    , m_editableDock(dock)
    , m_grepSearchEditorFields(GrepSearchEditorDefaults::factory())
{
    constexpr const char* owner = "The Mini-Dock editor";
    requireService(m_services.settingsStore, owner, "settings store");
    requireService(m_services.alerts, owner, "alert");
    requireService(m_services.userDefaults, owner, "user defaults");
    requireService(m_services.openURL, owner, "web address opener");
    requireService(m_services.makeDockItemFromDroppedText, owner, "dropped text");
    requireService(m_services.visibleHeight, owner, "visible height");
    requireService(m_services.runningApplicationIDs, owner, "running applications");
    requireService(m_services.setEditingDock, owner, "editing preview");
    requireService(m_services.mediaServices, owner, "media playback");
    // The working copy's field values before the sheet is first prepared.
    m_grepSearchEditorFields.name.clear();
    m_grepSearchEditorFields.rootPath.clear();
    setAccessibleName(tr("Edit Mini-Dock"));
    m_controlBindings = new MiniDockControlBindings(*m_services.settingsStore, m_editableDock, this);
    m_controlBindings->setEditingPreview(m_services.setEditingDock);
    buildBody();
    connect(m_controlBindings, &MiniDockControlBindings::editableDockChanged, this, [this] {
        refreshFromEditableDock();
        Q_EMIT editableDockChanged();
    });
    // The Contents and media item sheets follow the sheet flags.
    new DockEditorContentsSheets(*this, m_services.mediaServices);

    connect(m_services.settingsStore, &SettingsStore::settingsChanged, this, [this] { settingsDidChange(); });
    if (m_miniDockEditorRequest) {
        connect(m_miniDockEditorRequest, &MiniDockEditorRequestBinding::requestIDChanged, this, [this] {
            if (m_didInitialize)
                handlePendingEditorRequest();
        });
    }
}

DockEditorView::~DockEditorView()
{
    // Its sheets, and those its commands opened, go first and unanswered, while what they talk to (the
    // control bindings, the command wiring) is still there: a sheet left open would act for an editor
    // that is gone.
    for (QDialog* sheet : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        delete sheet;
}

// ---- body

void DockEditorView::buildBody()
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 23);
    stack->setSpacing(0);

    auto* headline = new QWidget(this);
    auto* headlineLayout = new QHBoxLayout(headline);
    headlineLayout->setContentsMargins(0, 0, 0, 0);
    headlineLayout->setSpacing(10);
    m_headerRow = buildHeaderRow();
    headlineLayout->addWidget(m_headerRow);
    auto* description
        = textLabel(tr("Configure this Mini-Dock's behavior and contents"), this, 12, false, true);
    auto* controls = new QWidget(this);
    auto* controlsLayout = new QHBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(10);
    m_nameRow = buildNameRow();
    controlsLayout->addWidget(m_nameRow);
    stack->addWidget(new SettingsColumnTopRows(headline, description, controls, this));

    m_itemsColumn = buildItemsColumn();
    stack->addWidget(m_itemsColumn, 1);

    m_webLinksRow = buildWebLinksRow();
    stack->addSpacing(8);
    stack->addWidget(m_webLinksRow);
}

QWidget* DockEditorView::buildHeaderRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* title = textLabel(tr("Edit Mini-Dock"), row, 22, true);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* editContents = new QPushButton(tr("Edit Contents"), row);
    editContents->setObjectName(QStringLiteral("editContentsButton"));
    editContents->setIcon(QIcon(SymbolImages::pixmap(QStringLiteral("list.bullet.indent"), QSizeF(14, 14),
        palette().color(QPalette::ButtonText), devicePixelRatioF())));
    editContents->setToolTip(tr("View and organize every item and nested folder in this Mini-Dock."));
    connect(editContents, &QPushButton::clicked, this, [this] { openContentsEditor({}); });
    layout->addWidget(editContents);
    layout->addWidget(new SettingsHelpButton(tr("Mini-Dock Contents"),
        tr("Opens the hierarchy editor to view, select, reorder, rename, delete, and drag Dock Items into or "
           "out of nested Lumarel folders."),
        row));
    return row;
}

QWidget* DockEditorView::buildNameRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* title = textLabel(tr("Mini-Dock Name"), row, 17, true);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(title);
    m_nameField = new ValidatingSelectAllTextField(row);
    m_nameField->setAccessibleName(tr("Mini-Dock Name"));
    m_nameField->setFixedHeight(22);
    m_nameField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QColor accent = palette().color(QPalette::Highlight);
    m_nameField->setStyleSheet(QStringLiteral("QLineEdit { border: 1.5px solid rgba(%1, %2, %3, 140);"
                                              " border-radius: 5px; padding: 0 4px; }")
                                   .arg(accent.red())
                                   .arg(accent.green())
                                   .arg(accent.blue()));
    m_nameField->setBoundText(m_editableDock.name);
    // A name set whole (by a screen reader) has no end of editing: it is committed after the store's own
    // save delay.
    bindStoringTextField(
        m_nameField, [this] { return m_editableDock.name; },
        [this](const QString& text) {
            m_editableDock.name = text;
            m_nameEditPending = true;
        },
        m_services.settingsStore->clock(), SettingsStore::saveDelayMs / 1000.0,
        [this](const QString& text) { renameMiniDock(text); });
    connect(m_nameField, &ValidatingSelectAllTextField::committed, this, &DockEditorView::renameMiniDock);
    connect(m_nameField, &ValidatingSelectAllTextField::selectAllOnAppearChanged, this,
        [this](bool value) { m_selectNameOnAppear = value; });
    layout->addWidget(m_nameField, 1);
    return row;
}

QWidget* DockEditorView::buildItemsColumn()
{
    auto* column = new QWidget(this);
    column->setAccessibleName(tr("Mini-Dock items"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    m_contentsColumnTop = new QVBoxLayout;
    m_contentsColumnTop->setContentsMargins(0, 0, 0, 0);
    m_contentsColumnTop->setSpacing(8);
    layout->addLayout(m_contentsColumnTop);
    m_contentsColumnTop->addWidget(new MiniDockItemCountLabel(*m_controlBindings, column));

    // The item list block: the list with its drop zone, then the footer.
    m_itemListBlock = new QVBoxLayout;
    m_itemListBlock->setContentsMargins(0, 0, 0, 0);
    m_itemListBlock->setSpacing(8);
    m_itemList = new EditorItemListView(*this, m_coordinateSpace, column);
    m_itemListBlock->addWidget(m_itemList, 1);
    m_dropZone = new EditorDropZone(*this, column);
    m_itemListBlock->addWidget(m_dropZone);
    m_itemListBlock->addSpacing(2);
    layout->addLayout(m_itemListBlock, 1);

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(0, 3, 0, 0);
    footer->setSpacing(19);
    auto* hint
        = textLabel(tr("Drag items within the list to reorder them. Double-click or use Rename to change "
                       "an item title."),
            column, 10, false, true);
    hint->setFixedHeight(16);
    footer->addWidget(hint);
    auto* controlRow = new QWidget(column);
    controlRow->setFixedHeight(28);
    m_controlRow = new QHBoxLayout(controlRow);
    m_controlRow->setContentsMargins(0, 0, 0, 0);
    m_controlRow->setSpacing(8);
    m_controlRow->addWidget(new MiniDockControlRow(
        *m_controlBindings, [this] { openControlPanel(); }, controlRow));
    footer->addWidget(controlRow);
    auto* divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    footer->addWidget(divider);
    auto* addRow = new QWidget(column);
    addRow->setFixedHeight(28);
    m_addItemsRow = new QHBoxLayout(addRow);
    m_addItemsRow->setContentsMargins(0, 0, 0, 0);
    m_addItemsRow->setSpacing(4);
    footer->addWidget(addRow);
    m_reservedEdgeWarning = textLabel(
        tr("That edge is reserved for Apple’s Dock. Lumarel will not activate there."), column, 11);
    QPalette orange = m_reservedEdgeWarning->palette();
    orange.setColor(QPalette::WindowText, QColor(0xff, 0x95, 0x00));
    m_reservedEdgeWarning->setPalette(orange);
    footer->addWidget(m_reservedEdgeWarning);
    layout->addLayout(footer);
    refreshFromEditableDock();
    return column;
}

QWidget* DockEditorView::buildWebLinksRow()
{
    auto* row = new QWidget(this);
    row->setFixedHeight(28);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 0);
    layout->setSpacing(8);
    const auto link = [this, row](const QString& title, const QString& address) {
        auto* button = makeGreenGradientButtonLabel(title, row);
        connect(button, &QPushButton::clicked, this, [this, address] { openWebPage(address); });
        return button;
    };
    layout->addWidget(link(tr("Lumarel Web Page"), webPageAddress));
    layout->addStretch(1);
    layout->addWidget(link(tr("Lumarel Documentation"), documentationAddress));
    layout->addStretch(1);
    layout->addWidget(link(tr("Lumarel Support"), supportAddress));
    return row;
}

// ---- working copy

std::optional<LumarelConfig> DockEditorView::storedEditedDock() const
{
    for (const LumarelConfig& dock : m_services.settingsStore->settings().docks) {
        if (dock.id == m_editableDock.id)
            return dock;
    }
    return std::nullopt;
}

QList<DockItem> DockEditorView::listedItems() const
{
    for (const LumarelConfig& dock : m_services.settingsStore->settings().docks) {
        if (dock.id == m_editableDock.id)
            return dock.items;
    }
    return m_editableDock.items;
}

void DockEditorView::setEditableDock(const LumarelConfig& dock)
{
    // A name being typed is not thrown away by a change that arrives meanwhile.
    const QString typedName = m_editableDock.name;
    m_editableDock = dock;
    if (m_nameEditPending)
        m_editableDock.name = typedName;
    refreshFromEditableDock();
    Q_EMIT editableDockChanged();
}

void DockEditorView::refreshItemList()
{
    if (!m_itemList)
        return;
    const QList<DockItem> items = listedItems();
    m_itemList->listModel()->setItems(items);
    const int count = int(items.size());
    // One add, one scroll: the request is taken by the next change of the count, whatever caused it.
    if (m_listedItemCount >= 0 && count != m_listedItemCount && m_scrollToBottomAfterNextItemAdd) {
        m_scrollToBottomAfterNextItemAdd = false;
        const QPointer<EditorItemListView> list(m_itemList);
        nextTurn(this, [list] {
            if (list)
                list->scrollToEnd();
        });
    }
    m_listedItemCount = count;
}

void DockEditorView::refreshFromEditableDock()
{
    refreshItemList();
    if (m_nameField)
        m_nameField->setBoundText(m_editableDock.name);
    if (m_reservedEdgeWarning) {
        const std::optional<ScreenEdge> reserved = reservedEdgeInForce(m_services.settingsStore->settings());
        m_reservedEdgeWarning->setVisible(reserved && *reserved == m_editableDock.edge);
    }
}

void DockEditorView::settingsDidChange()
{
    // The list draws the store's copy and the reserved edge may have moved, whatever the reload does.
    refreshFromEditableDock();
    if (m_isEditingContinuousControl || m_editingItemID)
        return;
    if (std::optional<LumarelConfig> stored = storedEditedDock())
        setEditableDock(*stored);
}

void DockEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_didInitialize) {
        m_didInitialize = true;
        if (std::optional<LumarelConfig> stored = storedEditedDock())
            setEditableDock(*stored);
    }
    handlePendingEditorRequest();
}

// ---- view state

void DockEditorView::setSelectNameOnAppear(bool value)
{
    m_selectNameOnAppear = value;
    if (m_nameField)
        m_nameField->setSelectAllOnAppear(value);
}

void DockEditorView::setShowDuplicateNameAlert(bool value)
{
    if (m_showDuplicateNameAlert == value)
        return;
    m_showDuplicateNameAlert = value;
    if (value)
        presentDuplicateNameAlert();
}

void DockEditorView::setDraggedEditorItemID(const std::optional<QUuid>& id)
{
    if (m_draggedEditorItemID == id)
        return;
    m_draggedEditorItemID = id;
    Q_EMIT dragStateChanged();
}

void DockEditorView::setDropTargetEditorItemID(const std::optional<QUuid>& id)
{
    if (m_dropTargetEditorItemID == id)
        return;
    m_dropTargetEditorItemID = id;
    Q_EMIT dragStateChanged();
}

void DockEditorView::setEditingItemTitle(const QString& title)
{
    m_editingItemTitle = title;
}

void DockEditorView::setSelectAllInlineRenameOnAppear(bool value)
{
    m_selectAllInlineRenameOnAppear = value;
}

void DockEditorView::setIsShowingMiniDockSettings(bool value)
{
    if (m_isShowingMiniDockSettings == value)
        return;
    m_isShowingMiniDockSettings = value;
    presentSheets();
}

void DockEditorView::setIsShowingHierarchyEditor(bool value)
{
    if (m_isShowingHierarchyEditor == value)
        return;
    m_isShowingHierarchyEditor = value;
    presentSheets();
}

void DockEditorView::setAppPairingErrorMessage(const std::optional<QString>& message)
{
    m_appPairingErrorMessage = message;
    if (message)
        presentAppPairingAlert();
}

void DockEditorView::setIsShowingAppPairingAlert(bool value)
{
    // Only hiding does something: showing needs a message.
    if (!value)
        m_appPairingErrorMessage.reset();
}

void DockEditorView::setIsShowingAppleScriptEditor(bool value)
{
    if (m_isShowingAppleScriptEditor == value)
        return;
    m_isShowingAppleScriptEditor = value;
    presentSheets();
}

void DockEditorView::setIsShowingShellScriptEditor(bool value)
{
    if (m_isShowingShellScriptEditor == value)
        return;
    m_isShowingShellScriptEditor = value;
    presentSheets();
}

void DockEditorView::setIsShowingGrepSearchEditor(bool value)
{
    if (m_isShowingGrepSearchEditor == value)
        return;
    m_isShowingGrepSearchEditor = value;
    presentSheets();
}

void DockEditorView::setEditingMediaItem(const std::optional<DockItem>& item)
{
    m_editingMediaItem = item;
    presentSheets();
}

void DockEditorView::setIsShowingAddShortcutsSheet(bool value)
{
    if (m_isShowingAddShortcutsSheet == value)
        return;
    m_isShowingAddShortcutsSheet = value;
    presentSheets();
}

// Each sheet follows its flag. The sheets' classes hook in here as they arrive; until then a flag
// changes only the state.
void DockEditorView::presentSheets()
{
    if (m_isShowingMiniDockSettings && !m_controlPanel) {
        ControlPanelSheetServices services;
        services.visibleHeight = m_services.visibleHeight;
        services.appPairing.runningApplicationIDs = m_services.runningApplicationIDs;
        services.appPairing.showAppPairingError
            = [this](const QString& message) { setAppPairingErrorMessage(message); };
        services.openContentsEditor = [this] { openContentsEditor({}); };
        m_controlPanel = new ControlPanelSheet(*m_controlBindings, std::move(services), this);
        m_controlPanel->setAttribute(Qt::WA_DeleteOnClose);
        m_controlPanel->setDidSaveNewMiniDockDefaults(m_didSaveNewMiniDockDefaults);
        connect(m_controlPanel->newMiniDockDefaultsRow(), &NewMiniDockDefaultsRow::defaultsSaved, this,
            [this] { m_didSaveNewMiniDockDefaults = true; });
        // However it closes, the flag follows.
        connect(m_controlPanel, &QDialog::finished, this, [this] { setIsShowingMiniDockSettings(false); });
        m_controlPanel->open();
    } else if (!m_isShowingMiniDockSettings && m_controlPanel) {
        m_controlPanel->close();
    }
    Q_EMIT sheetStateChanged();
}

// ---- sheets' hand-over

void DockEditorView::openControlPanel()
{
    m_didSaveNewMiniDockDefaults = false;
    setIsShowingMiniDockSettings(true);
}

void DockEditorView::showControlPanel()
{
    if (m_isShowingHierarchyEditor) {
        setIsShowingHierarchyEditor(false);
        nextTurn(this, [this] { setIsShowingMiniDockSettings(true); });
        return;
    }
    setIsShowingMiniDockSettings(true);
}

void DockEditorView::openContentsEditor(const QSet<QUuid>& selecting)
{
    m_hierarchyEditorInitialSelection = selecting;
    m_hierarchyEditorSessionID = QUuid::createUuid();
    if (m_isShowingMiniDockSettings) {
        setIsShowingMiniDockSettings(false);
        nextTurn(this, [this] { setIsShowingHierarchyEditor(true); });
        return;
    }
    if (m_isShowingHierarchyEditor) {
        // A new session id rebuilds the open sheet with the new selection.
        presentSheets();
        return;
    }
    setIsShowingHierarchyEditor(true);
}

void DockEditorView::handlePendingEditorRequest()
{
    if (!m_miniDockEditorRequest)
        return;
    const std::optional<MiniDockEditorRequest> request = m_miniDockEditorRequest->value();
    if (!request)
        return;
    m_miniDockEditorRequest->setValue(std::nullopt);
    if (request->destination == MiniDockEditorDestination::contentsEditor)
        openContentsEditor({});
    else
        showControlPanel();
}

// ---- name

void DockEditorView::renameMiniDock(const QString& text)
{
    m_nameEditPending = false;
    const QString name = text.trimmed();
    const std::optional<LumarelConfig> stored = storedEditedDock();
    const auto restoreStoredName = [this, &stored] {
        if (!stored)
            return;
        m_editableDock.name = stored->name;
        m_nameField->setBoundText(stored->name);
    };
    // An empty name is no name: the stored one comes back.
    if (name.isEmpty()) {
        restoreStoredName();
        return;
    }
    for (const LumarelConfig& dock : m_services.settingsStore->settings().docks) {
        if (dock.id == m_editableDock.id)
            continue;
        if (dock.name.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            restoreStoredName();
            setShowDuplicateNameAlert(true);
            return;
        }
    }
    if (stored && stored->name == name) {
        m_editableDock.name = name;
        m_nameField->setBoundText(name);
        return;
    }
    // Only the name goes onto the store's current record: items added meanwhile (from a panel, a
    // script, another window) stay.
    if (!m_services.settingsStore->renameMiniDock(m_editableDock.id, name)) {
        restoreStoredName();
        if (stored)
            setShowDuplicateNameAlert(true);
        return;
    }
    m_editableDock.name = name;
    m_nameField->setBoundText(name);
}

// ---- alerts

void DockEditorView::presentDuplicateNameAlert()
{
    if (m_presentingDuplicateNameAlert)
        return;
    m_presentingDuplicateNameAlert = true;
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Duplicate Name");
    alert.informativeText = tr("A Mini-Dock with that name already exists. Please choose a different name.");
    alert.buttons = {tr("OK")};
    const QPointer<DockEditorView> self(this);
    m_services.alerts->present(alert, [self](int) {
        if (!self)
            return;
        self->m_presentingDuplicateNameAlert = false;
        self->m_showDuplicateNameAlert = false;
    });
}

void DockEditorView::presentAppPairingAlert()
{
    if (m_presentingAppPairingAlert || !m_appPairingErrorMessage)
        return;
    m_presentingAppPairingAlert = true;
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("App Pairing");
    alert.informativeText = *m_appPairingErrorMessage;
    alert.buttons = {tr("OK")};
    const QPointer<DockEditorView> self(this);
    m_services.alerts->present(alert, [self](int) {
        if (!self)
            return;
        self->m_presentingAppPairingAlert = false;
        self->m_appPairingErrorMessage.reset();
    });
}

void DockEditorView::showAlert(const QString& title, const QString& message)
{
    m_services.alerts->presentWarning(title, message);
}

void DockEditorView::openWebPage(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    m_services.openURL(url);
}

// ---- item rows

void DockEditorView::beginInlineRename(const DockItem& item)
{
    m_editingItemID = item.id;
    m_editingItemTitle = item.title;
    m_selectAllInlineRenameOnAppear = true;
    Q_EMIT inlineRenameChanged();
}

void DockEditorView::endInlineRename()
{
    m_editingItemID.reset();
    m_editingItemTitle.clear();
    m_selectAllInlineRenameOnAppear = false;
    Q_EMIT inlineRenameChanged();
}

void DockEditorView::commitInlineRename()
{
    if (!m_editingItemID)
        return;
    const QUuid id = *m_editingItemID;
    const QString title = m_editingItemTitle.trimmed();
    if (!title.isEmpty()) {
        ItemEdit rename;
        rename.kind = ItemEdit::Kind::rename;
        rename.dockID = m_editableDock.id;
        rename.item.id = id;
        rename.title = title;
        m_services.settingsStore->applyItemEdit(rename);
    }
    endInlineRename();
    if (std::optional<LumarelConfig> stored = storedEditedDock())
        setEditableDock(*stored);
}

void DockEditorView::cancelInlineRename()
{
    endInlineRename();
    if (std::optional<LumarelConfig> stored = storedEditedDock())
        setEditableDock(*stored);
}

void DockEditorView::toggleAutoFolderMode(const DockItem& item)
{
    m_services.settingsStore->applyItemEdit(
        {ItemEdit::Kind::toggleAutomationFolder, m_editableDock.id, item});
}

void DockEditorView::requestRowMenu(const QUuid& itemID, const QPoint& globalPosition)
{
    Q_EMIT rowMenuRequested(itemID, globalPosition);
}

// ---- drag and drop

std::unique_ptr<QMimeData> DockEditorView::beginEditorRowDrag(const QUuid& itemID)
{
    setDraggedEditorItemID(std::nullopt);
    setDropTargetEditorItemID(std::nullopt);
    clearInternalItemDrag(m_services.drag.record);
    setDraggedEditorItemID(itemID);
    QList<QUuid> carried;
    if (m_editableDock.isPalette) {
        for (const DockItem& item : m_editableDock.items)
            carried.append(item.id);
    }
    beginInternalItemDrag(m_services.drag.record, itemID, m_editableDock.id, carried);
    return makeInternalItemDragMimeData({itemID});
}

void DockEditorView::endEditorRowDrag(const QUuid& itemID)
{
    if (m_draggedEditorItemID == itemID)
        setDraggedEditorItemID(std::nullopt);
    setDropTargetEditorItemID(std::nullopt);
    const InternalItemDragRecord& record = m_services.drag.record;
    if (record.draggedItemID == itemID && record.sourceDockID == m_editableDock.id)
        clearInternalItemDrag(m_services.drag.record);
}

std::optional<QUuid> DockEditorView::dockIDHoldingDraggedItem(const QUuid& draggedID) const
{
    for (const DockItem& item : listedItems()) {
        if (item.id == draggedID)
            return m_editableDock.id;
    }
    return std::nullopt;
}

void DockEditorView::transferDraggedItemsIntoEditor(
    const QUuid& draggedID, const std::optional<QUuid>& beforeItemID, bool optionHeld)
{
    const InternalItemDragRecord& record = m_services.drag.record;
    const std::optional<QUuid> source
        = record.sourceDockID ? record.sourceDockID : dockIDHoldingDraggedItem(draggedID);
    if (!source)
        return;
    QList<QUuid> ids = draggedItemIDsForDrop(record, m_editableDock.id);
    if (ids.isEmpty())
        ids = {draggedID};
    const bool move = optionHeld && !dragCarriesPaletteItems(record, m_editableDock.id);
    for (const QUuid& id : std::as_const(ids))
        m_services.settingsStore->moveItem(id, *source, m_editableDock.id, beforeItemID, std::nullopt, move);
    if (std::optional<LumarelConfig> stored = storedEditedDock())
        setEditableDock(*stored);
}

namespace {

// A drag of our own Dock Items that is running now: started in this process, carrying the recorded id.
bool isTrustedInternalDrag(const InternalItemDragRecord& record, const EditorDropInfo& info)
{
    return info.inProcess && record.draggedItemID && record.sourceDockID
        && info.carriedItemID == record.draggedItemID;
}

bool offersExternalContent(const QMimeData& data)
{
    return data.hasUrls() || data.hasText() || data.hasFormat(QStringLiteral("text/x-moz-url"))
        || data.hasFormat(QStringLiteral("_NETSCAPE_URL"));
}

std::optional<QUrl> urlOfLoadedItem(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QUrl>())
        return value.toUrl();
    QString text;
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        text = QString::fromUtf8(value.toByteArray());
    else if (value.metaType() == QMetaType::fromType<QString>())
        text = value.toString();
    else
        return std::nullopt;
    const QUrl url(text.trimmed());
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

bool DockEditorView::acceptsDrop(const QMimeData& data, const EditorDropInfo& info) const
{
    return isTrustedInternalDrag(m_services.drag.record, info) || offersExternalContent(data);
}

bool DockEditorView::handleEditorDrop(const QMimeData& data, const EditorDropInfo& info)
{
    InternalItemDragRecord& record = m_services.drag.record;
    if (record.sourceDockID && isTrustedInternalDrag(record, info)) {
        record.optionHeldAtDrop = info.optionHeld;
        const QList<QUuid> ids = draggedItemIDsForDrop(record, m_editableDock.id);
        const bool move = info.optionHeld && !dragCarriesPaletteItems(record, m_editableDock.id);
        const QUuid source = *record.sourceDockID;
        for (const QUuid& id : ids)
            m_services.settingsStore->moveItem(
                id, source, m_editableDock.id, std::nullopt, std::nullopt, move);
        clearInternalItemDrag(m_services.drag.record);
        setDraggedEditorItemID(std::nullopt);
        setDropTargetEditorItemID(std::nullopt);
        if (std::optional<LumarelConfig> stored = storedEditedDock())
            setEditableDock(*stored);
        return true;
    }
    // A record that no running drag of this process stands behind is stale: it must not turn a drop of
    // files or text into a move of Dock Items, now or later.
    if (record.draggedItemID && !isTrustedInternalDrag(record, info))
        clearInternalItemDrag(m_services.drag.record);
    if (!offersExternalContent(data))
        return false;
    return handleEditorProviderDrop(MimeItemProvider::providersFor(data));
}

bool DockEditorView::handleEditorProviderDrop(const QList<ItemProviderPtr>& providers)
{
    if (providers.isEmpty())
        return false;
    const QPointer<DockEditorView> self(this);
    const auto textCompletion = [self](const std::optional<QString>& text) {
        if (self)
            self->textDropCompleted(text);
    };
    const bool hasWebLink
        = std::any_of(providers.cbegin(), providers.cend(), [](const ItemProviderPtr& provider) {
              return provider->hasRegisteredType(DropTypes::url)
                  || provider->hasRegisteredType(DropTypes::webURLsWithTitles);
          });
    if (hasWebLink) {
        loadDroppedProviders(providers, textCompletion);
        return true;
    }
    QList<ItemProviderPtr> files;
    for (const ItemProviderPtr& provider : providers) {
        if (provider->hasItemConformingTo(DropTypes::fileURL))
            files.append(provider);
    }
    if (!files.isEmpty()) {
        struct Collected
        {
            QList<QUrl> urls;
            qsizetype pending = 0;
        };
        auto collected = std::make_shared<Collected>();
        collected->pending = files.size();
        const auto finish = [self, collected] {
            if (--collected->pending > 0 || !self)
                return;
            QList<QUrl> urls;
            for (const QUrl& url : std::as_const(collected->urls)) {
                if (url.isLocalFile())
                    urls.append(url);
            }
            if (urls.isEmpty())
                return;
            self->m_scrollToBottomAfterNextItemAdd = true;
            self->m_services.settingsStore->addItemsFromURLs(urls, self->m_editableDock.id);
        };
        for (const ItemProviderPtr& provider : std::as_const(files)) {
            provider->loadItem(DropTypes::fileURL, [collected, finish](const LoadedItem& loaded) {
                if (const std::optional<QUrl> url = urlOfLoadedItem(loaded.value))
                    collected->urls.append(*url);
                finish();
            });
        }
        return true;
    }
    for (const ItemProviderPtr& provider : providers) {
        if (provider->hasItemConformingTo(DropTypes::url) || provider->hasItemConformingTo(DropTypes::text)
            || provider->hasItemConformingTo(DropTypes::plainText)) {
            loadDroppedProviderText(provider, textCompletion);
            return true;
        }
    }
    return false;
}

void DockEditorView::textDropCompleted(const std::optional<QString>& text)
{
    if (!text)
        return;
    // The question is asked on a later turn, once the drop itself has ended.
    const QString dropped = *text;
    nextTurn(this, [this, dropped] {
        // The editor goes on while the name is asked, and may be gone by the answer; the item goes to the
        // Mini-Dock it was dropped on, which the store looks up again: if it has gone, the user is told.
        m_services.makeDockItemFromDroppedText(dropped,
            [self = QPointer<DockEditorView>(this), store = QPointer<SettingsStore>(m_services.settingsStore),
                alerts = m_services.alerts, dockID = m_editableDock.id](const std::optional<DockItem>& item) {
                if (!store || !item)
                    return;
                if (self)
                    self->m_scrollToBottomAfterNextItemAdd = true;
                if (!store->appendItem(dockID, *item)) {
                    if (self)
                        self->m_scrollToBottomAfterNextItemAdd = false;
                    if (alerts)
                        alerts->present(goneTargetAlert(GoneTarget::miniDock));
                }
            });
    });
}

// ---- frames

void DockEditorView::reportListFrame(const QRectF& frame)
{
    if (m_onDockItemListFrameChange)
        m_onDockItemListFrameChange(frame);
}

void DockEditorView::reportRowFrame(const QUuid& itemID, const std::optional<QRectF>& frame)
{
    if (m_onDockItemRowFrameChange)
        m_onDockItemRowFrameChange(itemID, frame);
}

// ---- search defaults

GrepSearchEditorDefaults DockEditorView::loadLastSearchDefaults() const
{
    return lumarel::loadLastSearchDefaults(*m_services.userDefaults);
}

void DockEditorView::saveGrepSearchEditorDefaults(const GrepSearchEditorDefaults& defaults)
{
    lumarel::saveGrepSearchEditorDefaults(*m_services.userDefaults, defaults);
}

void DockEditorView::rememberSearchEditorDefaults()
{
    GrepSearchEditorDefaults remembered = m_grepSearchEditorFields;
    if (remembered.fileTypeFilters.empty())
        remembered.fileTypeFilters = {GrepSearchFileTypeFilter::allTextFiles};
    saveGrepSearchEditorDefaults(remembered);
}

void DockEditorView::prepareGrepSearchEditor(bool useLastDefaults)
{
    m_grepSearchEditorFields
        = useLastDefaults ? loadLastSearchDefaults() : GrepSearchEditorDefaults::factory();
    if (m_grepSearchEditorFields.fileTypeFilters.empty())
        m_grepSearchEditorFields.fileTypeFilters = {GrepSearchFileTypeFilter::allTextFiles};
}

} // namespace lumarel
