#pragma once

#include "docks/DockPanelController.h"
#include "docks/InternalItemDragRecord.h"
#include "docks/ItemProvider.h"
#include "docks/TriggerBoundaryPreviewController.h"
#include "launcher/ItemActionSink.h"
#include "model/AppSettings.h"
#include "platform/Clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

class AlertPresenter;
class AppleScriptFileReloadService;
class DockItemActions;
class DockItemNamePresenter;
class EdgeMonitor;
class LauncherService;
class SettingsStore;

// What the dock manager uses besides the store; tests supply fakes. Members marked "null: …" default to
// the desktop's and the program's own; the others are required.
struct DockManagerServices
{
    // Also brings the program's drag state, which the drops onto panels read.
    DockPanelServices panel;
    // Opens clicked items.
    std::shared_ptr<LauncherService> launcher;
    // "Open all", Automator and reveal for the panels' items.
    DockItemActions* itemActions = nullptr;
    // Asks for the name of an item made from dropped text.
    DockItemNamePresenter* namePresenter = nullptr;
    // Tells the user when the Mini-Dock a text was dropped on went while its name was asked.
    AlertPresenter* alerts = nullptr;
    // Null: the trigger area's outline is a window on the desktop.
    std::function<std::unique_ptr<TriggerBoundaryPreviewController::Window>()> makeOutlineWindow;
    // Reads an AppleScript item's script again, as a panel's menu asks.
    AppleScriptFileReloadService* reloadService = nullptr;
    // Brings the program's settings window to the front, as a panel's menu asks.
    std::function<void()> openSettings;
    // Null: Qt's focus window, and a request to activate.
    std::function<QWindow*()> keyWindow;
    std::function<void(QWindow* window)> makeKeyWindow;

    // Told when a panel has come on screen or left it, and after every apply; may be null.
    std::function<void()> panelsChanged;

    // Moves dragged items between Mini-Docks; null: the store's own.
    MoveItemFunction moveItem;

    // The items made from dropped files and texts; null: the program's own.
    std::function<QCoro::Task<DockItem>(QUrl fileURL)> makeItem;
    std::function<void(const QList<ItemProviderPtr>&, std::function<void(const std::optional<QString>&)>)>
        loadDroppedProviders;
    std::function<void(const ItemProviderPtr&, std::function<void(const std::optional<QString>&)>)>
        loadDroppedProviderText;
    // Hands the item to `made` once its name is asked; nothing when cancelled.
    std::function<void(const QString& text, std::function<void(std::optional<DockItem>)> made)>
        makeDockItemFromDroppedText;
};

// Turns the live settings into Mini-Docks on screen: one panel controller and, except for the editing
// preview, one edge monitor per active Mini-Dock. An apply keeps the panels whose Mini-Dock did not change
// and builds the others again from the record, carrying over which panels were visible and which were
// pinned open. Settings changes
// are coalesced into one apply 0.2 s after the last one; item edits made in panels apply at once.
class DockManager : public QObject
{
public:
    static constexpr double applyDelay = 0.2;
    static constexpr double revealShowDelay = 0.15;

    explicit DockManager(
        SettingsStore& settingsStore, DockManagerServices services, QObject* parent = nullptr);
    ~DockManager() override;

    SettingsStore& settingsStore() const { return m_settingsStore; }
    const std::shared_ptr<LauncherService>& launcherService() const { return m_launcherService; }
    DockPanelController* panelController(const QUuid& dockID) const
    {
        return m_panelControllers.value(dockID);
    }
    EdgeMonitor* edgeMonitor(const QUuid& dockID) const { return m_edgeMonitors.value(dockID); }
    // In the order of the last apply's active Mini-Docks.
    QList<QUuid> panelControllerIDs() const { return m_activeOrder; }
    QList<QUuid> edgeMonitorIDs() const { return m_edgeMonitors.keys(); }
    const std::optional<AppSettings>& lastAppliedSettings() const { return m_lastAppliedSettings; }
    bool hasPendingApply() const;
    const QSet<QUuid>& temporarilyActiveDockIDs() const { return m_temporarilyActiveDockIDs; }
    const std::optional<QUuid>& editingDockID() const { return m_editingDockID; }
    bool showsEditingDock() const { return m_showsEditingDock; }
    TriggerBoundaryPreviewController& triggerBoundaryPreviewController() const
    {
        return *m_triggerBoundaryPreview;
    }

    // Unpins and hides every panel.
    void hideAllDocks();
    // False when the Mini-Dock has no panel.
    bool hideDock(const QUuid& dockID);
    // Hides a visible panel, else shows it pinned open; false when the Mini-Dock has no panel.
    bool toggleDock(const QUuid& dockID);
    void scheduleApply(const AppSettings& settings);
    // Applies the store's current record now, in place of a pending apply; for requests that must show
    // a panel for a Mini-Dock they have just enabled.
    void applyNow();
    // Makes the Mini-Dock active for `duration` seconds and shows its panel pinned meanwhile.
    void revealDockTemporarily(const QUuid& dockID, double duration);
    void setTemporarilyActiveDockIDs(const QSet<QUuid>& ids);
    void setEditingDock(const std::optional<QUuid>& dockID, bool showDockWhileEditing);
    void apply(const AppSettings& settings);
    // The Mini-Docks that get a panel, at most one per edge: the editing preview, then the temporarily
    // active ones, then the enabled ones. A repeated Mini-Dock id counts only the first time.
    QList<LumarelConfig> resolveActiveDocks(const AppSettings& settings) const;
    void tearDownAllDocks();

    // Every action a panel's items and item menus ask for arrives here through `itemActionSink`: opening
    // goes to the launcher and the item actions, edits to the store's applier. False for an edit the store
    // refused (its item or Mini-Dock has gone).
    bool perform(const ItemAction& action);
    // The sink the manager hands to all its panels; it lives as long as the manager.
    ItemActionSink& itemActionSink() const { return *m_itemActionSink; }

    // An item edit from a panel: to the store's applier (with the debounced save), then shown at once.
    bool sendItemEdit(const ItemEdit& edit);
    // Before the top-level item `beforeItemID`, else at the end; false when the Mini-Dock has gone.
    bool insertItems(const DockItem& item, const QUuid& dockID, const std::optional<QUuid>& beforeItemID);
    bool dropDraggedItemsIntoFolder(const QUuid& folderItemID, const QUuid& dockID);
    QCoro::Task<> addDroppedFilesIntoFolder(QList<QUrl> urls, QUuid folderItemID, QUuid dockID);
    // Files dropped at a slot: one item per distinct file, in the dropped order, each stored on its own.
    QCoro::Task<> insertDroppedFiles(QList<QUrl> urls, QUuid dockID, std::optional<QUuid> beforeItemID);
    bool handleDroppedProviders(const QList<ItemProviderPtr>& providers, const QUuid& dockID,
        const std::optional<QUuid>& beforeItemID, bool isInternalDrag);

private:
    struct PanelState
    {
        bool visible = false;
        bool pinned = false;
    };

    Clock& clock() const;
    void tellPanelsChanged() const;
    void wireCallbacks(DockPanelController& controller, const QUuid& dockID);
    QCoro::Task<> reloadAppleScript(DockItem item, QUuid dockID);
    // After an item edit the store took: cancels the pending apply and applies its record at once.
    void applyStoredEdit();
    // Tears down every panel and trigger strip but those of the `kept` Mini-Docks.
    void tearDownDocks(const QSet<QUuid>& kept);
    int indexOfDock(const AppSettings& settings, const QUuid& dockID) const;
    // The Mini-Dock as the store holds it now; null when there is none.
    const LumarelConfig* storedDock(const QUuid& dockID) const;
    void showPendingReveals();
    void textDropCompleted(const std::optional<QString>& text, const QUuid& dockID,
        const std::optional<QUuid>& beforeItemID, bool logFailure);

    SettingsStore& m_settingsStore;
    DockManagerServices m_services;
    std::shared_ptr<LauncherService> m_launcherService;
    QHash<QUuid, DockPanelController*> m_panelControllers;
    QHash<QUuid, EdgeMonitor*> m_edgeMonitors;
    QList<QUuid> m_activeOrder;
    std::optional<AppSettings> m_lastAppliedSettings;
    Clock::TaskRef m_pendingApplyWorkItem;
    QSet<QUuid> m_temporarilyActiveDockIDs;
    QHash<QUuid, Clock::TaskRef> m_previewWorkItems;
    // Revealed Mini-Docks whose panel did not exist yet when their pinned show ran.
    QSet<QUuid> m_pendingRevealShows;
    std::optional<QUuid> m_editingDockID;
    bool m_showsEditingDock = false;
    std::optional<QUuid> m_lastAppliedEditingPreviewDockID;
    std::unique_ptr<TriggerBoundaryPreviewController> m_triggerBoundaryPreview;
    // Last: gone first, so that views outliving the manager find no sink instead of a dead manager.
    std::unique_ptr<ItemActionSink> m_itemActionSink;
};

} // namespace lumarel
