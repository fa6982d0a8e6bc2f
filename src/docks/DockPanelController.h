#pragma once

#include "docks/DockContentHostingView.h"
#include "docks/DockContentView.h"
#include "docks/DockPanel.h"
#include "docks/EffectiveConfiguration.h"
#include "model/LumarelConfig.h"
#include "platform/Clock.h"
#include "platform/PointerState.h"

#include <QObject>
#include <QRectF>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

class CompositorWatch;
struct DragState;
class ItemActionSink;
class MouseUpMonitors;
class ScreenGeometry;
class WebsiteChangeMonitorService;

// What a panel controller uses from outside; tests supply fakes. `pointer`, `screens`, `clock` and
// `mouseUpMonitors` are required.
struct DockPanelServices
{
    // The program's drag state, which the panel's file drops read.
    DragState& drag;
    // Makes the panel's window; null: a floating panel on the desktop, which needs `compositor`.
    std::function<std::unique_ptr<DockPanel>()> makePanel;
    CompositorWatch* compositor = nullptr;
    // What the floating panel draws its Mini-Dock with; null: the plain drawing.
    DockContentHostingView::Factory makeContentView;
    PointerState* pointer = nullptr;
    ScreenGeometry* screens = nullptr;
    Clock* clock = nullptr;
    // Watch for the release that ends a file drag from outside.
    MouseUpMonitors* mouseUpMonitors = nullptr;
    // Null: no web page is checked.
    WebsiteChangeMonitorService* websiteMonitor = nullptr;
    // Where the content's clicks and item menus send their actions; null: they do nothing.
    ItemActionSink* actions = nullptr;
    // Null: the machine's (EffectiveConfigEnvironment::current).
    std::function<EffectiveConfigEnvironment()> environment;
};

// Owns the panel of one active Mini-Dock and decides when it is visible: shown some time after the
// pointer enters the trigger strip, hidden after the auto-hide delay once the pointer has left the
// item area, kept open while pinned or while one of its menus is open. Swaps in the Shift items while
// Shift is held and forwards the content's drops to its owner. Main thread only.
class DockPanelController : public QObject
{
public:
    static constexpr double showSuppressionSeconds = 0.35;
    static constexpr double menuCloseSuppressionSeconds = 0.2;
    static constexpr double minimumHideDelay = 0.05;
    static constexpr double neverHideDelay = 999;
    static constexpr double fadeInSeconds = 0.14;
    static constexpr double fadeOutSeconds = 0.12;
    static constexpr double slideDistance = 8;
    // Left, right and other mouse down, mouse moved.
    static constexpr PointerEventMask autoHideEventMask = 0x200002A;
    // The clicks and moves that keep the mouse transparency in step with the visibility.
    static constexpr PointerEventMask passthroughEventMask = 0xA0000EA;
    static constexpr PointerEventMask shiftEventMask = 0x1000;
    // How late a shown panel's global pointer and Shift events may come where the desktop only finds
    // them by looking: quick enough that the auto-hide, the click-through and the Shift items follow the
    // hand. Only a shown panel has these monitors, so an idle desktop does not pay for them.
    static constexpr int globalMonitorIntervalMs = 30;
    // Room beside a side panel's items and above a bottom panel's, for what the content draws there.
    static constexpr double sideExtraWidth = 412;

    DockPanelController(LumarelConfig config, QList<LumarelConfig> allDocks, QSet<QUuid> activeDockIDs,
        DockPanelServices services, QObject* parent = nullptr);
    ~DockPanelController() override;

    // The owner's handlers for what is dropped on the content.
    std::function<bool(
        const QList<ItemProviderPtr>&, const std::optional<QUuid>& beforeItemID, bool isInternal)>
        onDropProviders;
    std::function<void(const QList<QUrl>& urls, const std::optional<QUuid>& beforeItemID)> onExternalFileDrop;
    std::function<bool(const QUuid& folderItemID)> onDropIntoFolder;
    std::function<void(const QList<QUrl>& urls, const QUuid& folderItemID)> onExternalFileDropIntoFolder;
    // Told right after the panel has come on screen or left it.
    std::function<void()> onVisibilityChange;

    const LumarelConfig& config() const { return m_config; }
    const QList<LumarelConfig>& allDocks() const { return m_allDocks; }
    const QSet<QUuid>& activeDockIDs() const { return m_activeDockIDs; }
    // The other Mini-Docks as a later apply found them; a shown panel shows them at once.
    void setDockList(QList<LumarelConfig> allDocks, QSet<QUuid> activeDockIDs);
    DockPanel& panel() const { return *m_panel; }

    bool isPinnedOpen() const { return m_isPinnedOpen; }
    // Pinning removes the auto-hide monitors; unpinning a visible panel that may hide re-arms them and
    // schedules the hide.
    void setPinnedOpen(bool pinned);
    bool isEditingPreview() const { return m_isEditingPreview; }
    void setEditingPreview(bool preview) { m_isEditingPreview = preview; }
    bool isMenuOpen() const { return m_isMenuOpen; }
    QRectF currentInteractiveRectInPanel() const { return m_currentInteractiveRectInPanel; }
    double suppressHideUntil() const { return m_suppressHideUntil; }
    bool shiftTemporaryItemsAreShowing() const { return m_shiftTemporaryItemsAreShowing; }
    double lastVerticalScrollOffset() const { return m_lastVerticalScrollOffset; }
    // The configuration of the content now shown.
    const LumarelConfig& shownConfig() const { return m_shownConfig; }
    const DockContentView& contentView() const { return m_contentView; }

    bool hasPendingShow() const { return isPending(m_showWorkItem); }
    bool hasPendingHide() const { return isPending(m_hideWorkItem); }
    bool hasMouseMonitors() const { return m_globalMouseMonitor || m_localMouseMonitor; }
    bool hasPassthroughMonitors() const
    {
        return m_panelPassthroughGlobalMonitor || m_panelPassthroughLocalMonitor;
    }
    bool hasShiftMonitors() const { return m_localShiftMonitor || m_globalShiftMonitor; }

    void scheduleShow();
    void show();
    void scheduleHide();
    void hide();
    void placePanel(const LumarelConfig& configuration);
    void rebuildHostingView(const LumarelConfig& configuration, VerticalInitialScroll initialVerticalScroll);
    void installMouseMonitors();
    void removeMouseMonitors();
    void installPassthroughMonitors();
    void removePassthroughMonitors();
    void installShiftMonitors();
    void removeShiftMonitors();
    void setShiftTemporaryItemsShowing(bool held);
    void menuWillOpen();
    void menuDidClose();
    void verticalScrollOffsetChanged(double offset);
    // The area that keeps the panel open, in screen points: the item area grown by 10 points, for a
    // right Mini-Dock by 14 points horizontally and 8 vertically.
    QRectF interactiveRectInScreen() const;

    LumarelConfig effectiveConfig(
        const LumarelConfig& configuration, const QList<LumarelConfig>& allDocks, bool shiftHeld) const;

    // Deletes the controller on a later turn of the event loop, once a running fade-out is over.
    void releaseWhenHidden();

private:
    static bool isPending(const Clock::TaskRef& item)
    {
        return item && !item->isCancelled() && !item->hasRun();
    }
    static void cancel(Clock::TaskRef& item);
    void cancelShow();
    QPointF slideStart() const;
    bool mayAutoHide() const;
    void scheduledHide();
    void handleAutoHideEvent();
    void updatePassthrough();
    void finishHide();
    // The content a show displays for the Shift key's state: what was built for it and not yet shown, or
    // built anew. Gives the effective configuration.
    LumarelConfig contentForShow(bool shiftHeld);
    EffectiveConfigEnvironment environment() const;

    PointerState& pointer() const;
    ScreenGeometry& screens() const;
    Clock& clock() const;

    LumarelConfig m_config;
    QList<LumarelConfig> m_allDocks;
    QSet<QUuid> m_activeDockIDs;
    DockPanelServices m_services;

    std::unique_ptr<DockPanel> m_panel;
    DockContentView m_contentView;
    LumarelConfig m_shownConfig;
    Clock::TaskRef m_showWorkItem;
    Clock::TaskRef m_hideWorkItem;
    PointerState::MonitorToken m_globalMouseMonitor = 0;
    PointerState::MonitorToken m_localMouseMonitor = 0;
    PointerState::MonitorToken m_panelPassthroughGlobalMonitor = 0;
    PointerState::MonitorToken m_panelPassthroughLocalMonitor = 0;
    PointerState::MonitorToken m_localShiftMonitor = 0;
    PointerState::MonitorToken m_globalShiftMonitor = 0;
    bool m_isPinnedOpen = false;
    bool m_isEditingPreview = false;
    bool m_isMenuOpen = false;
    QRectF m_currentInteractiveRectInPanel;
    double m_suppressHideUntil = -1e300;
    bool m_shiftTemporaryItemsAreShowing = false;
    double m_lastVerticalScrollOffset = 0;
    std::optional<double> m_savedVerticalScrollOffsetBeforeShift;
    bool m_releaseWhenHidden = false;
    bool m_mappedUnseen = false; // put on screen unseen for a pending show
    bool m_contentUnshown = false; // the content was built while the panel was hidden and has not shown since
};

} // namespace lumarel
