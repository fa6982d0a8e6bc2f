#include "settings_ui/SettingsView.h"

#include "docks/DragState.h"
#include "platform/AlertPresenter.h"
#include "platform/NotificationCenter.h"
#include "platform/RequiredService.h"
#include "platform/ShownText.h"
#include "platform/UserDefaults.h"
#include "settings_ui/AccessibilityOverrideSheet.h"
#include "settings_ui/AutomationHistoryPanel.h"
#include "settings_ui/DisplayedDocks.h"
#include "settings_ui/ImportExportRow.h"
#include "settings_ui/LaunchAtLoginState.h"
#include "settings_ui/MiniDockEditorRequestBinding.h"
#include "settings_ui/MiniDockListModel.h"
#include "settings_ui/MiniDockRowDelegate.h"
#include "settings_ui/MiniDockSearchResultsView.h"
#include "settings_ui/MiniDockSelectionConnector.h"
#include "settings_ui/PaintedRowsAccessibility.h"
#include "settings_ui/SettingsColumnTopRows.h"
#include "settings_ui/SettingsTransferActions.h"
#include "settings_ui/StatusColumn.h"
#include "store/SettingsStore.h"
#include "widgets/PopupAccessibility.h"
#include "widgets/SettingsHelpButton.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace lumarel {

namespace {

QLabel* label(const QString& text, QWidget* parent, int pixelSize, bool bold = false, bool secondary = false)
{
    auto* result = new QLabel(text, parent);
    QFont font = result->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    result->setFont(font);
    if (secondary)
        result->setForegroundRole(QPalette::PlaceholderText);
    return result;
}

QFrame* divider(QWidget* parent, QFrame::Shape shape)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

void writeStdout(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

// The list view of the Mini-Dock column: drops onto rows, double clicks toggle, right clicks open the
// row's context menu.
class MiniDockListView : public QListView
{
public:
    explicit MiniDockListView(SettingsView& view, QWidget* parent)
        : QListView(parent)
        , m_view(view)
    { }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index.isValid()) {
            m_view.toggleMiniDockEnabled(index.data(MiniDockListModel::DockIDRole).toUuid());
            return;
        }
        QListView::mouseDoubleClickEvent(event);
    }

private:
    SettingsView& m_view;
};

SettingsView::SettingsView(SettingsViewServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_store(*m_services.settingsStore)
    , m_miniDockEditorRequest(new MiniDockEditorRequestBinding(this))
{
    setAccessibleName(tr("Lumarel Settings"));
    m_sortDocksAlphabetically = m_services.userDefaults->boolValue(sortAlphabeticallyKey).value_or(false);
    constexpr const char* owner = "The settings window";
    m_clock = requireService(m_services.clock, owner, "clock");
    requireService(m_services.alerts, owner, "alert");
    requireService(m_services.notifications, owner, "notification");
    requireService(m_services.revealDockTemporarily, owner, "panel reveal");
    requireService(m_services.workspace, owner, "workspace");
    requireService(m_services.panels, owner, "file panel");
    requireService(m_services.launchAtLogin, owner, "launch at login");
    requireService(m_services.appleScriptHistory, owner, "AppleScript history");
    requireService(m_services.makeDiagnosticsReport, owner, "diagnostics report");
    m_transferActions
        = new SettingsTransferActions({m_services.settingsStore, m_services.alerts, m_services.panels,
                                          m_services.workspace, m_services.sharing},
            {[this] { return m_selectedDockID; },
                [this](const std::optional<QUuid>& id) {
                    setSelectedDockID(id);
                    if (id)
                        setDockIDToScrollTo(id);
                },
                [this](const QString& status) { showTransferStatus(status); }},
            this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QWidget* list = buildListColumn();
    list->setFixedWidth(columnWidth);
    row->addWidget(list);
    row->addWidget(divider(this, QFrame::VLine));
    QWidget* editor = buildEditorColumn();
    editor->setFixedWidth(columnWidth);
    row->addWidget(editor);
    m_statusDivider = divider(this, QFrame::VLine);
    row->addWidget(m_statusDivider);
    m_statusColumn = buildStatusColumn();
    m_statusColumn->setMinimumWidth(380);
    m_statusColumn->setMaximumWidth(460);
    row->addWidget(m_statusColumn);
    m_statusDivider->setVisible(false);
    m_statusColumn->setVisible(false);
    setMinimumHeight(520);

    connect(&m_store, &SettingsStore::settingsChanged, this, [this] {
        refreshList();
        refreshEditorColumn();
        refreshButtons();
    });
    observeNotifications();
    refreshList();
    listDidAppear();

    // Over the columns, hit-testing off: it follows selection, scrolling and the reported frames.
    m_connector = new MiniDockSelectionConnector(this);
    m_connector->setGeometry(rect());
    m_connector->raise();
    connect(
        m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &SettingsView::scheduleConnectorUpdate);
    connect(this, &SettingsView::selectedDockIDChanged, this, &SettingsView::scheduleConnectorUpdate);
    connect(&m_store, &SettingsStore::settingsChanged, this, &SettingsView::scheduleConnectorUpdate);
    // The search pane above the list pushes it down without scrolling or resizing the window.
    m_list->installEventFilter(this);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        scheduleConnectorUpdate();
    return QWidget::eventFilter(watched, event);
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_connector) {
        m_connector->setGeometry(rect());
        m_connector->raise();
    }
    scheduleConnectorUpdate();
}

void SettingsView::scheduleConnectorUpdate()
{
    if (m_connectorUpdateScheduled || !m_connector)
        return;
    m_connectorUpdateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_connectorUpdateScheduled = false;
        updateConnector();
    });
}

void SettingsView::updateConnector()
{
    m_miniDockListFrame = QRectF(m_list->mapTo(this, QPoint(0, 0)), QSizeF(m_list->size()));
    m_miniDockRowFrames.clear();
    QWidget* viewport = m_list->viewport();
    for (int row = 0; row < m_listModel->rowCount(); ++row) {
        const QRect rect = m_list->visualRect(m_listModel->index(row));
        if (!rect.intersects(viewport->rect()))
            continue;
        m_miniDockRowFrames.insert(m_listModel->index(row).data(MiniDockListModel::DockIDRole).toUuid(),
            QRectF(viewport->mapTo(this, rect.topLeft()), QSizeF(rect.size())));
    }
    MiniDockSelectionConnectorInput input;
    input.selectedDockID = m_selectedDockID;
    for (const LumarelConfig& dock : displayedDocks())
        input.displayedDockIDs.append(dock.id);
    input.miniDockListFrame = m_miniDockListFrame;
    input.miniDockRowFrames = m_miniDockRowFrames;
    input.dockItemListFrame = m_dockItemListFrame;
    input.dockItemRowFrames = m_dockItemRowFrames;
    if (const std::optional<LumarelConfig> dock = selectedDock(); dock && !dock->items.isEmpty()) {
        input.firstDockItemID = dock->items.first().id;
        input.lastDockItemID = dock->items.last().id;
    }
    m_connector->setInput(input);
}

SettingsView::~SettingsView() = default;

void SettingsView::toggleMiniDockEnabled(const QUuid& dockID)
{
    setSelectedDockID(dockID);
    m_store.toggleMiniDockEnabled(dockID);
}

// ---- building

QWidget* SettingsView::buildListColumn()
{
    auto* column = new QWidget(this);
    column->setAccessibleName(tr("Mini-Docks"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(8);

    // Headline: product, version, Accessibility.
    auto* accessibility = new QPushButton(tr("Accessibility"), column);
    connect(accessibility, &QPushButton::clicked, this, [this] { setShowingAccessibilityOverride(true); });
    QWidget* headline = makeRow(column, 10,
        {label(QStringLiteral("Lumarel"), column, 17, true),
            label(tr("Version %1")
                      .arg(m_services.versionText.isEmpty() ? tr("Unknown") : m_services.versionText),
                column, 11, false, true),
            nullptr, accessibility,
            new SettingsHelpButton(tr("Accessibility"),
                tr("Opens the application-wide Accessibility Override. While enabled, the Accessibility "
                   "Override’s icon-size, label, and hover-speech choices apply to every Mini-Dock without "
                   "changing individual Mini-Dock settings."),
                column)},
        false);
    QWidget* description
        = makeRow(column, 10, {label(tr("Create and manage your Mini-Docks"), column, 12, false, true)});

    m_activeFirstToggle = new QToolButton(column);
    m_activeFirstToggle->setCheckable(true);
    m_activeFirstToggle->setText(QStringLiteral("✓"));
    m_activeFirstToggle->setToolTip(
        tr("Group active, default, Shift Items, and palette Mini-Docks without changing their saved order."));
    m_activeFirstToggle->setAccessibleName(tr("Show active Mini-Docks first"));
    // `toggled`: a screen reader's toggle changes the state without a click.
    connect(
        m_activeFirstToggle, &QToolButton::toggled, this, [this](bool on) { setSortActiveDocksFirst(on); });
    m_alphabeticalToggle = new QToolButton(column);
    m_alphabeticalToggle->setCheckable(true);
    m_alphabeticalToggle->setText(tr("ABC"));
    m_alphabeticalToggle->setToolTip(
        tr("Show Mini-Docks alphabetically without changing their saved order."));
    m_alphabeticalToggle->setAccessibleName(tr("Sort Mini-Docks alphabetically"));
    connect(m_alphabeticalToggle, &QToolButton::toggled, this,
        [this](bool on) { setSortDocksAlphabetically(on); });
    m_searchField = new QLineEdit(column);
    m_searchField->setPlaceholderText(tr("Search Mini-Docks…"));
    m_searchField->setAccessibleName(tr("Search Mini-Docks"));
    m_searchField->setFixedWidth(145);
    connect(
        m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) { setSearchText(text); });
    QWidget* controls = makeRow(column, 6,
        {label(tr("Mini-Docks"), column, 15, true), m_activeFirstToggle,
            new SettingsHelpButton(tr("Active Mini-Docks First"),
                tr("Temporarily sorts the Mini-Docks list, placing the currently active Mini-Docks first, "
                   "followed by the User Default Mini-Dock, the Shift Items Mini-Dock, palette Mini-Docks, "
                   "and "
                   "remaining Mini-Docks. Saved order is preserved within each group. Turn it off to restore "
                   "the normal list order."),
                column),
            m_alphabeticalToggle,
            new SettingsHelpButton(tr("ABC Sort"),
                tr("Sorts the Mini-Docks list alphabetically while enabled. Turning ABC off restores their "
                   "saved "
                   "manual order; alphabetical display never changes that order."),
                column),
            nullptr, m_searchField,
            new SettingsHelpButton(tr("Search Mini-Docks"),
                tr("Searches Mini-Dock names and Dock Item names, types, and targets. Click a result to "
                   "select "
                   "and configure its Mini-Dock; double-click to activate it."),
                column)},
        false);
    layout->addWidget(new SettingsColumnTopRows(headline, description, controls, column));

    m_countLabel = label(QString(), column, 11, false, true);
    layout->addWidget(m_countLabel);

    m_searchResults = new MiniDockSearchResultsView(
        m_store, [this] { setSearchText(QString()); },
        [this](const DockSearchResult& hit) {
            const QUuid dockID = hit.dockID; // selecting may refresh the hits `hit` is one of
            setSelectedDockID(dockID);
            setDockIDToScrollTo(dockID);
            setLastTransferStatus(std::nullopt);
        },
        [this](const QUuid& dockID) { m_services.revealDockTemporarily(dockID, 3.0); }, column);
    m_searchResults->setFixedHeight(180);
    m_searchResults->setVisible(false);
    layout->addWidget(m_searchResults);

    auto* listArea = new QVBoxLayout;
    listArea->setSpacing(5);
    m_listModel = new MiniDockListModel(this);
    m_listModel->setDropHandlers({[this](const QList<int>& rows, int destination) {
                                      moveDocks(rows, destination);
                                  },
        [this](const QMimeData* data, const QUuid& target) { return handleMiniDockRowDrop(data, target); }});
    m_list = new MiniDockListView(*this, column);
    // A screen reader selects a Mini-Dock with the row's press action, as a click does; the view's own row
    // action only toggled the view's selection, which selects no Mini-Dock.
    PaintedRowsAccessibility rows;
    rows.pressRow = [this](int row) { m_list->setCurrentIndex(m_listModel->index(row)); };
    PaintedRowsAccessibility::attach(m_list, std::move(rows));
    m_list->setAccessibleName(tr("Mini-Dock list"));
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new MiniDockRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->setDropIndicatorShown(true);
    m_list->setDragDropMode(QAbstractItemView::DragDrop);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& index) {
            if (!m_refreshingList && index.isValid())
                setSelectedDockID(index.data(MiniDockListModel::DockIDRole).toUuid());
        });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& position) {
        const QModelIndex index = m_list->indexAt(position);
        if (!index.isValid())
            return;
        QMenu* menu = miniDockContextMenu(index.data(MiniDockListModel::DockIDRole).toUuid(), m_list);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(position));
    });
    listArea->addWidget(m_list, 1);

    auto* foot = new QVBoxLayout;
    foot->setSpacing(19);
    auto* help = label(tr("Select a Mini-Dock to configure it. Drag Mini-Docks in the list to reorder them."),
        column, 10, false, true);
    help->setFixedHeight(16);
    foot->addWidget(help);
    auto* add = new QPushButton(tr("Add Mini-Dock"), column);
    connect(add, &QPushButton::clicked, this, &SettingsView::addMiniDock);
    m_duplicateButton = new QPushButton(tr("Duplicate Selected"), column);
    connect(m_duplicateButton, &QPushButton::clicked, this, &SettingsView::duplicateSelected);
    m_deleteButton = new QPushButton(tr("Delete Selected"), column);
    QPalette red = m_deleteButton->palette();
    red.setColor(QPalette::ButtonText, QColor(0xff, 0x3b, 0x30));
    m_deleteButton->setPalette(red);
    connect(m_deleteButton, &QPushButton::clicked, this, &SettingsView::deleteSelected);
    QWidget* toolbar = makeRow(column, 8, {add, nullptr, m_duplicateButton, m_deleteButton}, false);
    toolbar->setFixedHeight(28);
    foot->addWidget(toolbar);
    m_importExportRow = new ImportExportRow(*m_transferActions, column);
    foot->addWidget(m_importExportRow);
    listArea->addLayout(foot);

    m_statusToggle = new QPushButton(tr("Show Lumarel Status"), column);
    m_statusToggle->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; font-weight: 600; border-radius: 6px; padding: 4px 12px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3cc35f, stop:1 #2a9d48); }"));
    connect(m_statusToggle, &QPushButton::clicked, this, &SettingsView::toggleStatusColumn);
    listArea->addWidget(makeRow(column, 6,
        {m_statusToggle,
            new SettingsHelpButton(tr("Lumarel Status"),
                tr("Extends the Lumarel Settings window to show application status and diagnostics, "
                   "including "
                   "the app version, ")
                    + tr("Launch at Login status, automation history, and Apple’s Dock edge. Diagnostic "
                         "information and automation logs can be copied or included in a support email."),
                column)}));
    layout->addLayout(listArea, 1);
    return column;
}

QWidget* SettingsView::buildEditorColumn()
{
    auto* column = new QWidget(this);
    column->setAccessibleName(tr("Mini-Dock editor"));
    m_editorColumn = column;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editorLabel = new QLabel(column);
    m_editorLabel->setAlignment(Qt::AlignCenter);
    m_editorLabel->setWordWrap(true);
    QFont font = m_editorLabel->font();
    font.setPixelSize(15);
    m_editorLabel->setFont(font);
    layout->addWidget(m_editorLabel, 1);
    refreshEditorColumn();
    return column;
}

StatusColumn* SettingsView::buildStatusColumn()
{
    StatusColumn::Services services;
    services.settingsStore = m_services.settingsStore;
    services.userDefaults = m_services.userDefaults;
    services.launchAtLogin = m_services.launchAtLogin;
    services.appleScriptHistory = m_services.appleScriptHistory;
    services.resetDefaults = [this] { resetDefaults(); };
    services.diagnostics.settingsStore = m_services.settingsStore;
    services.diagnostics.workspace = m_services.workspace;
    services.diagnostics.clock = m_clock;
    services.diagnostics.makeDiagnosticsReport = m_services.makeDiagnosticsReport;
    services.diagnostics.restoreFromBackup = [this] { m_transferActions->restoreFromBackup(); };
    services.diagnostics.supportEmail = m_services.supportEmail;
    services.diagnostics.systemVersion = m_services.systemVersion;
    services.diagnostics.shortVersion = m_services.shortVersion;
    services.diagnostics.build = m_services.build;
    return new StatusColumn(std::move(services), this);
}

void SettingsView::observeNotifications()
{
    NotificationCenter& center = *m_services.notifications;
    center.observe(SettingsNotifications::showDiagnosticsColumn, this,
        [this](const QVariantMap&) { setShowDiagnosticsColumn(true); });
    center.observe(SettingsNotifications::hideDiagnosticsColumn, this,
        [this](const QVariantMap&) { setShowDiagnosticsColumn(false); });
    center.observe(SettingsNotifications::selectMiniDockInSettings, this,
        [this](const QVariantMap& info) { selectMiniDockOnRequest(info); });
    center.observe(SettingsNotifications::settingsDidChangeFromAppleScript, this, [this](const QVariantMap&) {
        m_appleScriptRefreshID = QUuid::createUuid();
        repairSelection();
        // Scripting commands land in the automation history.
        m_statusColumn->automationHistory()->refresh();
    });
    // The user may have changed the login item in the desktop's settings meanwhile.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_services.launchAtLogin->refreshStatus();
    });
}

// ---- state

void SettingsView::setSelectedDockID(const std::optional<QUuid>& id)
{
    if (id == m_selectedDockID)
        return;
    m_selectedDockID = id;
    const int row = id ? m_listModel->rowOf(*id) : -1;
    m_refreshingList = true;
    if (row >= 0)
        m_list->setCurrentIndex(m_listModel->index(row));
    else
        m_list->clearSelection();
    m_refreshingList = false;
    refreshEditorColumn();
    refreshButtons();
    Q_EMIT selectedDockIDChanged();
}

void SettingsView::setDockIDToScrollTo(const std::optional<QUuid>& id)
{
    m_dockIDToScrollTo = id;
    if (!id)
        return;
    // On the next turn, once the list has its rows.
    QTimer::singleShot(0, this, [this] {
        if (!m_dockIDToScrollTo)
            return;
        scrollToDock(*m_dockIDToScrollTo);
        m_dockIDToScrollTo.reset();
    });
}

const std::optional<MiniDockEditorRequest>& SettingsView::miniDockEditorRequest() const
{
    return m_miniDockEditorRequest->value();
}

void SettingsView::setMiniDockEditorRequest(const std::optional<MiniDockEditorRequest>& request)
{
    m_miniDockEditorRequest->setValue(request);
}

void SettingsView::setShowDiagnosticsColumn(bool show)
{
    if (show == m_showDiagnosticsColumn)
        return;
    m_showDiagnosticsColumn = show;
    m_statusDivider->setVisible(show);
    m_statusColumn->setVisible(show);
    m_statusToggle->setText(show ? tr("Hide Lumarel Status") : tr("Show Lumarel Status"));
    Q_EMIT showDiagnosticsColumnChanged(show);
}

void SettingsView::setSortActiveDocksFirst(bool value)
{
    m_sortActiveDocksFirst = value;
    if (value)
        writeSortAlphabetically(false);
    m_miniDockSortScrollRequest = QUuid::createUuid();
    refreshList();
    QTimer::singleShot(0, this, [this] {
        if (m_listModel->rowCount() > 0)
            m_list->scrollToTop();
    });
}

void SettingsView::setSortDocksAlphabetically(bool value)
{
    writeSortAlphabetically(value);
    if (value)
        m_sortActiveDocksFirst = false;
    m_miniDockSortScrollRequest = QUuid::createUuid();
    refreshList();
    QTimer::singleShot(0, this, [this] {
        if (m_listModel->rowCount() > 0)
            m_list->scrollToTop();
    });
}

void SettingsView::writeSortAlphabetically(bool value)
{
    m_sortDocksAlphabetically = value;
    m_services.userDefaults->setBool(sortAlphabeticallyKey, value);
}

void SettingsView::setSearchText(const QString& text)
{
    m_searchText = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    m_searchResults->setSearchText(text);
    m_searchResults->setVisible(isSearching());
}

bool SettingsView::isSearching() const
{
    return !m_searchText.trimmed().isEmpty();
}

void SettingsView::setLastTransferStatus(const std::optional<QString>& status)
{
    m_lastTransferStatus = status;
    if (!status && m_transferStatusClearTask)
        std::exchange(m_transferStatusClearTask, nullptr)->cancel();
    m_importExportRow->setTransferStatus(status);
}

void SettingsView::showTransferStatus(const QString& message)
{
    if (m_transferStatusClearTask)
        m_transferStatusClearTask->cancel();
    m_lastTransferStatus = message;
    m_importExportRow->setTransferStatus(message);
    // Only the latest status's step may clear it: each new one gets its full time.
    m_transferStatusClearTask = m_clock->asyncAfter(
        transferStatusMs / 1000.0,
        [this] {
            m_transferStatusClearTask.reset();
            setLastTransferStatus(std::nullopt);
        },
        this);
}

void SettingsView::setShowingAccessibilityOverride(bool showing)
{
    m_showingAccessibilityOverride = showing;
    if (!showing) {
        if (m_overrideSheet)
            m_overrideSheet->close();
        return;
    }
    if (!m_overrideSheet) {
        m_overrideSheet = new AccessibilityOverrideSheet(m_store, this);
        m_overrideSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(
            m_overrideSheet, &QDialog::finished, this, [this] { m_showingAccessibilityOverride = false; });
    }
    m_overrideSheet->open();
}

AccessibilityOverrideSheet* SettingsView::accessibilityOverrideSheet() const
{
    return m_overrideSheet;
}

// ---- derived

QList<LumarelConfig> SettingsView::displayedDocks() const
{
    return lumarel::displayedDocks(m_store.settings(), m_sortActiveDocksFirst, m_sortDocksAlphabetically);
}

std::optional<LumarelConfig> SettingsView::dockWithID(const QUuid& id) const
{
    for (const LumarelConfig& dock : m_store.settings().docks) {
        if (dock.id == id)
            return dock;
    }
    return std::nullopt;
}

std::optional<LumarelConfig> SettingsView::selectedDock() const
{
    return m_selectedDockID ? dockWithID(*m_selectedDockID) : std::nullopt;
}

QList<LumarelConfig> SettingsView::selectedMiniDocks() const
{
    QList<LumarelConfig> result;
    if (!m_selectedDockID)
        return result;
    for (const LumarelConfig& dock : m_store.settings().docks) {
        if (dock.id == *m_selectedDockID)
            result.append(dock);
    }
    return result;
}

std::optional<QUuid> SettingsView::firstStoredDockID() const
{
    const QList<LumarelConfig>& docks = m_store.settings().docks;
    return docks.isEmpty() ? std::nullopt : std::optional<QUuid>(docks.first().id);
}

// ---- refresh

void SettingsView::refreshList()
{
    m_refreshingList = true;
    m_listModel->setDocks(
        displayedDocks(), m_store.settings(), m_sortActiveDocksFirst || m_sortDocksAlphabetically);
    const int row = m_selectedDockID ? m_listModel->rowOf(*m_selectedDockID) : -1;
    if (row >= 0)
        m_list->setCurrentIndex(m_listModel->index(row));
    m_refreshingList = false;
    m_countLabel->setText(tr("Mini-Docks: %1").arg(m_store.settings().docks.size()));
    {
        const QSignalBlocker activeFirst(m_activeFirstToggle);
        const QSignalBlocker alphabetical(m_alphabeticalToggle);
        m_activeFirstToggle->setChecked(m_sortActiveDocksFirst);
        m_alphabeticalToggle->setChecked(m_sortDocksAlphabetically);
    }
    m_list->setDragEnabled(!(m_sortActiveDocksFirst || m_sortDocksAlphabetically));
    refreshButtons();
}

void SettingsView::refreshEditorColumn()
{
    if (!m_editorLabel)
        return;
    const std::optional<LumarelConfig> dock = selectedDock();
    if (m_services.makeDockEditor) {
        // The editor's identity is the selected Mini-Dock: another selection builds a fresh one, while a
        // Mini-Dock deleted under its editor keeps the editor with its last copy.
        if (!m_selectedDockID || (dock && (!m_editor || m_editorDockID != dock->id))) {
            QWidget* old = m_editor;
            m_editor = nullptr;
            m_dockItemListFrame = QRectF();
            m_dockItemRowFrames.clear();
            m_editorDockID = QUuid();
            if (old) {
                // Later: the old editor may be the one whose action led here.
                old->deleteLater();
                // Hiding keeps a name typed in the old editor, and that change refreshes this column again:
                // the call it makes builds the new editor, and this one then finds it there.
                old->hide();
            }
        }
        if (dock && !m_editor) {
            DockEditorContext context;
            context.dock = *dock;
            context.miniDockEditorRequest = m_miniDockEditorRequest;
            context.coordinateSpace = this;
            const QPointer<SettingsView> self(this);
            context.onDockItemListFrameChange = [self](const QRectF& frame) {
                if (!self)
                    return;
                self->m_dockItemListFrame = frame;
                self->scheduleConnectorUpdate();
            };
            context.onDockItemRowFrameChange = [self](const QUuid& id, const std::optional<QRectF>& frame) {
                if (!self)
                    return;
                if (frame)
                    self->m_dockItemRowFrames.insert(id, *frame);
                else
                    self->m_dockItemRowFrames.remove(id);
                self->scheduleConnectorUpdate();
            };
            m_editor = m_services.makeDockEditor(context, m_editorColumn);
            m_editorDockID = dock->id;
            if (m_editor)
                m_editorColumn->layout()->addWidget(m_editor);
        }
        m_editorLabel->setVisible(!m_editor);
        if (m_editor)
            return;
    }
    if (dock) {
        m_editorLabel->setText(shownText(dock->name));
        m_editorLabel->setForegroundRole(QPalette::WindowText);
    } else {
        m_editorLabel->setText(tr("Select a Mini-Dock"));
        m_editorLabel->setForegroundRole(QPalette::PlaceholderText);
    }
}

void SettingsView::refreshButtons()
{
    if (!m_duplicateButton)
        return;
    m_duplicateButton->setEnabled(m_selectedDockID.has_value());
    m_deleteButton->setEnabled(m_selectedDockID.has_value());
    if (m_importExportRow)
        m_importExportRow->setMiniDockSelected(m_selectedDockID.has_value());
}

void SettingsView::scrollToDock(const QUuid& dockID)
{
    const int row = m_listModel->rowOf(dockID);
    if (row >= 0)
        m_list->scrollTo(m_listModel->index(row), QAbstractItemView::PositionAtTop);
}

// ---- requests

void SettingsView::selectMiniDockOnRequest(const QVariantMap& userInfo)
{
    const QVariant idValue = userInfo.value(SettingsNotifications::dockIDKey);
    // Only a UUID value counts; its text form is ignored.
    if (idValue.metaType() != QMetaType::fromType<QUuid>())
        return;
    const QUuid id = idValue.toUuid();
    if (!dockWithID(id))
        return;
    setSelectedDockID(id);
    setDockIDToScrollTo(id);
    const QVariant destinationValue = userInfo.value(SettingsNotifications::editorDestinationKey);
    if (destinationValue.metaType() != QMetaType::fromType<QString>())
        return;
    const std::optional<MiniDockEditorDestination> destination
        = miniDockEditorDestinationFromRaw(destinationValue.toString());
    if (!destination)
        return;
    QTimer::singleShot(0, this, [this, destination = *destination] {
        setMiniDockEditorRequest(MiniDockEditorRequest::make(destination));
    });
}

void SettingsView::repairSelection()
{
    if (!selectedDock())
        setSelectedDockID(firstStoredDockID());
}

void SettingsView::listDidAppear()
{
    if (!m_selectedDockID)
        setSelectedDockID(firstStoredDockID());
}

// ---- actions

void SettingsView::toggleStatusColumn()
{
    if (m_services.setDiagnosticsColumnVisible)
        m_services.setDiagnosticsColumnVisible(!m_showDiagnosticsColumn);
    else
        setShowDiagnosticsColumn(!m_showDiagnosticsColumn);
}

void SettingsView::afterAction(const std::optional<QUuid>& select)
{
    setSelectedDockID(select);
    setLastTransferStatus(std::nullopt);
}

void SettingsView::confirm(const QString& message, const QString& informative, const QString& button,
    std::function<void()> confirmed)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttons = {button, tr("Cancel")};
    presentFor(this, *m_services.alerts, alert, [confirmed = std::move(confirmed)](int answer) {
        if (answer == 0)
            confirmed();
    });
}

void SettingsView::addMiniDock()
{
    const LumarelConfig created = m_store.makeNewMiniDock(std::nullopt, true);
    if (created.id.isNull())
        return;
    afterAction(created.id);
    setDockIDToScrollTo(created.id);
}

void SettingsView::duplicateSelected()
{
    if (!m_selectedDockID)
        return;
    const std::optional<LumarelConfig> copy = m_store.duplicateMiniDock(*m_selectedDockID);
    if (!copy)
        return;
    afterAction(copy->id);
}

void SettingsView::deleteSelected()
{
    if (!m_selectedDockID)
        return;
    const QUuid id = *m_selectedDockID;
    confirm(tr("Delete selected Mini-Dock?"), tr("The selected Mini-Dock will be deleted."), tr("Delete"),
        [this, id] {
            m_store.deleteMiniDock(id);
            afterAction(firstStoredDockID());
        });
}

void SettingsView::moveToTop(const QUuid& dockID)
{
    m_sortActiveDocksFirst = false;
    writeSortAlphabetically(false);
    m_store.moveMiniDock(dockID, 0);
    refreshList();
    setSelectedDockID(dockID);
    setDockIDToScrollTo(dockID);
    setLastTransferStatus(std::nullopt);
}

void SettingsView::moveToBottom(const QUuid& dockID)
{
    m_sortActiveDocksFirst = false;
    writeSortAlphabetically(false);
    m_store.moveMiniDock(dockID, int(m_store.settings().docks.size()));
    refreshList();
    setSelectedDockID(dockID);
    setDockIDToScrollTo(dockID);
    setLastTransferStatus(std::nullopt);
}

void SettingsView::resetDefaults()
{
    confirm(tr("Reset all Lumarel settings?"),
        tr("This will remove all Mini-Docks you created and revert Lumarel to its saved defaults.\n\nYou "
           "may "
           "want to export selected Mini-Docks or export app settings first."),
        tr("Reset Defaults"), [this] {
            m_store.resetAllSettings();
            // Not awaited: the icons arrive while the user goes on.
            [](SettingsStore* store) -> QCoro::Task<> { co_await store->refreshAllFavicons(); }(&m_store);
            afterAction(firstStoredDockID());
        });
}

void SettingsView::moveDocks(const QList<int>& rows, int destination)
{
    if (m_sortActiveDocksFirst || m_sortDocksAlphabetically)
        return;
    if (m_store.moveMiniDocks(rows, destination))
        setLastTransferStatus(std::nullopt);
}

bool SettingsView::handleMiniDockRowDrop(const QMimeData* data, QUuid targetDockID)
{
    const bool carriesType = carriesInternalType(data);
    InternalItemDragRecord& record = m_services.drag.record;
    // Only a drag of ours that is still running: its record names the same item the drop carries.
    const QByteArray carriedID = data->data(internalDragTypeIdentifier).trimmed().toUpper();
    const bool sameDrag = record.draggedItemID
        && (carriesType ? carriedID == record.draggedItemID->toString(QUuid::WithoutBraces).toUpper().toUtf8()
                        : true);
    if (sameDrag && record.sourceDockID
        && isInternalItemDragActive(
            record, carriesType, data->hasText() ? std::optional(data->text()) : std::nullopt)) {
        setOptionHeldAtDrop(record, QGuiApplication::queryKeyboardModifiers());
        const InternalItemDropResult result
            = moveDraggedItems(record, targetDockID, std::nullopt, std::nullopt,
                [this](const QUuid& item, const QUuid& source, const QUuid& target,
                    const std::optional<QUuid>& before, const std::optional<QUuid>& folder,
                    bool move) { return m_store.moveItem(item, source, target, before, folder, move); });
        clearInternalItemDrag(record);
        return result.anySucceeded;
    }
    QList<QUrl> files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files.append(url);
    }
    if (files.isEmpty())
        return false;
    handleFinderDrop(files, targetDockID);
    return true;
}

void SettingsView::handleFinderDrop(const QList<QUrl>& urls, const QUuid& targetDockID)
{
    if (urls.isEmpty()) {
        writeStdout(QStringLiteral("Lumarel Finder drop produced no URLs."));
        return;
    }
    m_store.addItemsFromURLs(urls, targetDockID);
}

QMenu* SettingsView::miniDockContextMenu(const QUuid& dockID, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    closeWhenAnEntryIsChosen(menu);
    menu->setAccessibleName(tr("Mini-Dock actions"));
    const QList<LumarelConfig>& docks = m_store.settings().docks;
    const std::optional<LumarelConfig> found = dockWithID(dockID);
    if (!found)
        return menu;
    const LumarelConfig dock = *found;
    const auto escaped = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };

    menu->addAction(escaped(dock.isEnabled ? tr("Deactivate This Mini-Dock") : tr("Activate This Mini-Dock")),
        this, [this, dockID, enabled = dock.isEnabled] {
            m_store.setMiniDockEnabled(dockID, !enabled);
            afterAction(dockID);
        });
    const bool isDefault = m_store.isUserDefaultMiniDock(dockID);
    menu->addAction(
        isDefault ? tr("Stop Using This Mini-Dock as Default") : tr("Use This Mini-Dock as Default"), this,
        [this, dockID, isDefault] {
            m_store.setUserDefaultMiniDock(isDefault ? std::nullopt : std::optional<QUuid>(dockID));
            afterAction(dockID);
        });
    menu->addAction(dock.isPalette ? tr("Stop Using as Palette Mini-Dock") : tr("Use as Palette Mini-Dock"),
        this, [this, dockID, palette = dock.isPalette] {
            m_store.setMiniDockPalette(dockID, !palette);
            afterAction(dockID);
        });
    menu->addAction(dock.isShiftItemsDock ? tr("Stop Using for Shift Items") : tr("Use for Shift Items"),
        this, [this, dockID, shift = dock.isShiftItemsDock] {
            m_store.setShiftItemsDock(dockID, !shift);
            afterAction(dockID);
        });
    menu->addSeparator();
    QAction* top = menu->addAction(tr("Move to Top"), this, [this, dockID] { moveToTop(dockID); });
    top->setEnabled(docks.first().id != dockID);
    QAction* bottom = menu->addAction(tr("Move to Bottom"), this, [this, dockID] { moveToBottom(dockID); });
    bottom->setEnabled(docks.last().id != dockID);
    menu->addAction(tr("Apply Factory Defaults to This Mini-Dock"), this, [this, dockID] {
        const std::optional<LumarelConfig> current = dockWithID(dockID);
        if (!current)
            return;
        confirm(tr("Apply factory defaults to %1?").arg(current->name),
            tr("This will replace the current items in this Mini-Dock with the built-in factory default "
               "items."),
            tr("Apply Factory Defaults"), [this, dockID] {
                // The Mini-Dock may have gone while the question was open.
                if (!dockWithID(dockID))
                    return;
                m_store.applyFactoryDefaultItems(dockID);
                afterAction(dockID);
            });
    });
    QAction* myDefaults = menu->addAction(tr("Apply My Defaults to This Mini-Dock"), this, [this, dockID] {
        const std::optional<LumarelConfig> current = dockWithID(dockID);
        if (!current)
            return;
        confirm(tr("Apply my defaults to %1?").arg(current->name),
            tr("This will replace the current items in this Mini-Dock with the items from your default "
               "Mini-Dock."),
            tr("Apply My Defaults"), [this, dockID] {
                if (!dockWithID(dockID))
                    return;
                m_store.applyMyDefaultItems(dockID);
                afterAction(dockID);
            });
    });
    myDefaults->setEnabled(m_store.settings().userDefaultMiniDockID.has_value());
    return menu;
}

void SettingsView::viewDidDisappear()
{
    m_store.createAutomaticBackup(QStringLiteral("Settings window closed"));
}

} // namespace lumarel
