#pragma once

#include "model/AppSettings.h"
#include "platform/Clock.h"
#include "settings_ui/DockEditorFactory.h"
#include "settings_ui/MiniDockEditorRequest.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMimeData;
class QPushButton;
class QToolButton;

namespace lumarel {

class AccessibilityOverrideSheet;
class AlertPresenter;
class AppleScriptCommandHistory;
class ImportExportRow;
class LaunchAtLoginState;
class MiniDockSharing;
class SettingsTransferActions;
class StatusColumn;
class TransferPanelPresenter;
class Workspace;
class MiniDockEditorRequestBinding;
class MiniDockListModel;
struct DragState;
class MiniDockSelectionConnector;
class MiniDockSearchResultsView;
class NotificationCenter;
class SettingsStore;
class UserDefaults;

// What the settings view uses of the rest of the program; required unless said otherwise.
struct SettingsViewServices
{
    // The program's drag state: Dock Items dragged from a panel or an editor onto a Mini-Dock row.
    DragState& drag;
    SettingsStore* settingsStore = nullptr;
    UserDefaults* userDefaults = nullptr;
    AlertPresenter* alerts = nullptr;
    NotificationCenter* notifications = nullptr;
    // Shows a Mini-Dock's panel pinned for a while.
    std::function<void(const QUuid& dockID, double seconds)> revealDockTemporarily;
    // Posts the column notification and resizes the window; absent: the view flips its own flag.
    std::function<void(bool visible)> setDiagnosticsColumnVisible;
    QString versionText;

    // The status column and the transfer actions.
    Workspace* workspace = nullptr;
    TransferPanelPresenter* panels = nullptr;
    // Null: sharing reports that it is unavailable.
    MiniDockSharing* sharing = nullptr;
    LaunchAtLoginState* launchAtLogin = nullptr;
    AppleScriptCommandHistory* appleScriptHistory = nullptr;
    // The status texts' lifetimes.
    Clock* clock = nullptr;
    std::function<QString(const AppSettings&)> makeDiagnosticsReport;
    QString shortVersion;
    QString build;
    QString systemVersion;
    QString supportEmail;
    // Builds the middle column's editor for the selected Mini-Dock; absent: the column names the Mini-Dock.
    DockEditorFactory makeDockEditor;
};

// The root of the settings window: the Mini-Dock list column, the editor column and the optional
// status column. Its state lives as long as the window (closing only hides it).
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString sortAlphabeticallyKey
        = QStringLiteral("Lumarel.Settings.SortDocksAlphabetically");
    static constexpr int columnWidth = 520;
    static constexpr int transferStatusMs = 10000;

    explicit SettingsView(SettingsViewServices services, QWidget* parent = nullptr);
    ~SettingsView() override;

    // ---- state
    const std::optional<QUuid>& selectedDockID() const { return m_selectedDockID; }
    void setSelectedDockID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& dockIDToScrollTo() const { return m_dockIDToScrollTo; }
    void setDockIDToScrollTo(const std::optional<QUuid>& id);
    const std::optional<MiniDockEditorRequest>& miniDockEditorRequest() const;
    void setMiniDockEditorRequest(const std::optional<MiniDockEditorRequest>& request);
    bool showDiagnosticsColumn() const { return m_showDiagnosticsColumn; }
    void setShowDiagnosticsColumn(bool show);
    bool sortDocksAlphabetically() const { return m_sortDocksAlphabetically; }
    bool sortActiveDocksFirst() const { return m_sortActiveDocksFirst; }
    void setSortActiveDocksFirst(bool value);
    void setSortDocksAlphabetically(bool value);
    QUuid miniDockSortScrollRequest() const { return m_miniDockSortScrollRequest; }
    QUuid appleScriptRefreshID() const { return m_appleScriptRefreshID; }
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    bool isSearching() const;
    const std::optional<QString>& lastTransferStatus() const { return m_lastTransferStatus; }
    void setLastTransferStatus(const std::optional<QString>& status);
    bool showingAccessibilityOverride() const { return m_showingAccessibilityOverride; }
    void setShowingAccessibilityOverride(bool showing);

    // ---- derived
    QList<LumarelConfig> displayedDocks() const;
    std::optional<LumarelConfig> selectedDock() const;
    QList<LumarelConfig> selectedMiniDocks() const;

    // ---- actions
    void showTransferStatus(const QString& message);
    void toggleStatusColumn();
    void addMiniDock();
    void duplicateSelected();
    void deleteSelected();
    void toggleMiniDockEnabled(const QUuid& dockID);
    void moveToTop(const QUuid& dockID);
    void moveToBottom(const QUuid& dockID);
    void resetDefaults();
    // Applies an offset move of displayed rows to the stored order (only while unsorted).
    void moveDocks(const QList<int>& rows, int destination);
    // By value: the drop changes the store, and with it the list rows the id may come from.
    bool handleMiniDockRowDrop(const QMimeData* data, QUuid targetDockID);
    void handleFinderDrop(const QList<QUrl>& urls, const QUuid& targetDockID);
    // The row context menu for one Mini-Dock; the caller pops it.
    QMenu* miniDockContextMenu(const QUuid& dockID, QWidget* parent);
    // The window closed: an automatic backup.
    void viewDidDisappear();
    void listDidAppear();

    // ---- parts, for the window and for tests
    QListView* miniDockList() const { return m_list; }
    MiniDockListModel* miniDockListModel() const { return m_listModel; }
    MiniDockSearchResultsView* searchResults() const { return m_searchResults; }
    AccessibilityOverrideSheet* accessibilityOverrideSheet() const;
    QLabel* countLabel() const { return m_countLabel; }
    QLabel* editorPlaceholder() const { return m_editorLabel; }
    ImportExportRow* importExportRow() const { return m_importExportRow; }
    SettingsTransferActions* transferActions() const { return m_transferActions; }
    StatusColumn* statusColumn() const { return m_statusColumn; }
    // The editor of the selected Mini-Dock, when the program supplied a factory.
    QWidget* dockEditor() const { return m_editor; }
    // Frames reported in this view's coordinates, for the selection connector.
    QRectF miniDockListFrame() const { return m_miniDockListFrame; }
    const QHash<QUuid, QRectF>& miniDockRowFrames() const { return m_miniDockRowFrames; }
    QRectF dockItemListFrame() const { return m_dockItemListFrame; }
    const QHash<QUuid, QRectF>& dockItemRowFrames() const { return m_dockItemRowFrames; }
    MiniDockSelectionConnector* selectionConnector() const { return m_connector; }
    // Measures the list's frames and redraws the connector on the next turn.
    void scheduleConnectorUpdate();
    QPushButton* statusColumnToggleButton() const { return m_statusToggle; }
    QToolButton* activeFirstToggle() const { return m_activeFirstToggle; }
    QToolButton* alphabeticalToggle() const { return m_alphabeticalToggle; }
    QLineEdit* searchField() const { return m_searchField; }
    QPushButton* duplicateButton() const { return m_duplicateButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }

Q_SIGNALS:
    void showDiagnosticsColumnChanged(bool shown);
    void selectedDockIDChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateConnector();
    QWidget* buildListColumn();
    QWidget* buildEditorColumn();
    StatusColumn* buildStatusColumn();
    void observeNotifications();
    void selectMiniDockOnRequest(const QVariantMap& userInfo);
    void repairSelection();
    void refreshList();
    void refreshEditorColumn();
    void refreshButtons();
    void scrollToDock(const QUuid& dockID);
    void afterAction(const std::optional<QUuid>& select);
    // Asks without waiting; `confirmed` runs when the first button is chosen.
    void confirm(const QString& message, const QString& informative, const QString& button,
        std::function<void()> confirmed);
    void writeSortAlphabetically(bool value);
    std::optional<QUuid> firstStoredDockID() const;
    std::optional<LumarelConfig> dockWithID(const QUuid& id) const;

    SettingsViewServices m_services;
    SettingsStore& m_store;

    std::optional<QUuid> m_selectedDockID;
    std::optional<QUuid> m_dockIDToScrollTo;
    MiniDockEditorRequestBinding* m_miniDockEditorRequest = nullptr;
    QPointer<QWidget> m_editor;
    QUuid m_editorDockID;
    QWidget* m_editorColumn = nullptr;
    QRectF m_miniDockListFrame;
    QHash<QUuid, QRectF> m_miniDockRowFrames;
    QRectF m_dockItemListFrame;
    QHash<QUuid, QRectF> m_dockItemRowFrames;
    MiniDockSelectionConnector* m_connector = nullptr;
    bool m_connectorUpdateScheduled = false;
    std::optional<QString> m_lastTransferStatus;
    Clock* m_clock = nullptr;
    // The pending step that clears the status; only the latest may.
    Clock::TaskRef m_transferStatusClearTask;
    bool m_showingAccessibilityOverride = false;
    QUuid m_appleScriptRefreshID = QUuid::createUuid();
    bool m_showDiagnosticsColumn = false;
    QString m_searchText;
    QUuid m_miniDockSortScrollRequest = QUuid::createUuid();
    bool m_sortDocksAlphabetically = false;
    bool m_sortActiveDocksFirst = false;
    bool m_refreshingList = false;

    QListView* m_list = nullptr;
    MiniDockListModel* m_listModel = nullptr;
    MiniDockSearchResultsView* m_searchResults = nullptr;
    QPointer<AccessibilityOverrideSheet> m_overrideSheet;
    QLabel* m_countLabel = nullptr;
    QLabel* m_editorLabel = nullptr;
    SettingsTransferActions* m_transferActions = nullptr;
    ImportExportRow* m_importExportRow = nullptr;
    StatusColumn* m_statusColumn = nullptr;
    QWidget* m_statusDivider = nullptr;
    QPushButton* m_statusToggle = nullptr;
    QToolButton* m_activeFirstToggle = nullptr;
    QToolButton* m_alphabeticalToggle = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_duplicateButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
};

} // namespace lumarel
