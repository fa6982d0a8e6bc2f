/*
 * Keeps the panels on screen in step with the settings record and turns what users do on those
 * panels into actions, stored edits and new items. Changes of the record wait in a delayed apply,
 * while edits made here go to the store first and are applied at once. An apply picks the active
 * Mini-Docks, tears down the panels that differ, builds new ones and wires their callbacks back to
 * the manager. Item loads, script reloads and name prompts finish later, so their continuations
 * check that the manager still exists and look the Mini-Dock up again in the store.
 */
#include "docks/DockManager.h"

#include "docks/DockExternalDropState.h"
#include "docks/DragState.h"
#include "docks/DroppedFileItems.h"
#include "docks/DroppedProviders.h"
#include "docks/DroppedText.h"
#include "docks/EdgeMonitor.h"
#include "docks/GoneTargetAlert.h"
#include "launcher/AppleScriptFileReloadService.h"
#include "launcher/DockItemActions.h"
#include "launcher/LauncherService.h"
#include "model/ActiveDocks.h"
#include "model/DockItemTree.h"
#include "platform/RequiredService.h"
#include "platform/SystemLog.h"
#include "store/SettingsStore.h"

#include <QGuiApplication>

namespace lumarel {

namespace {

// Gives the form used in log lines: upper-case hex digits with hyphens and no braces.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A URL read from what a file provider's item load gave.
std::optional<QUrl> urlFromLoadedItem(const QVariant& value)
{
    // A value that already is a URL goes back unchanged, without the scheme test that text gets
    // below.
    if (value.typeId() == QMetaType::QUrl)
        return value.toUrl();
    QString text;
    // Bytes are read as UTF-8. Trimming matters for both forms, since a trailing line break would
    // otherwise become part of the path.
    if (value.typeId() == QMetaType::QByteArray)
        text = QString::fromUtf8(value.toByteArray()).trimmed();
    else if (value.typeId() == QMetaType::QString)
        text = value.toString().trimmed();
    else
        return std::nullopt;
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text);
    // Text without a scheme is taken as a local path: "/tmp/a.txt" parses as a valid URL but has
    // no scheme, so it falls through and becomes a file URL.
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    return QUrl::fromLocalFile(text);
}

// The manager's sink: whatever a panel sends reaches `DockManager::perform`.
class DockManagerActionSink final : public ItemActionSink
{
public:
    explicit DockManagerActionSink(DockManager& manager)
        : m_manager(manager)
    { }

    bool perform(const ItemAction& action) override { return m_manager.perform(action); }

private:
    DockManager& m_manager;
};

} // namespace

// The launcher is read from m_services, not from the parameter, which has already been moved from;
// this relies on m_services being declared before m_launcherService. The sink only stores the
// reference to the manager here, so handing out *this this early does no harm.
DockManager::DockManager(SettingsStore& settingsStore, DockManagerServices services, QObject* parent)
    : QObject(parent)
    , m_settingsStore(settingsStore)
    , m_services(std::move(services))
    , m_launcherService(m_services.launcher)
    , m_itemActionSink(std::make_unique<DockManagerActionSink>(*this))
{
    // Checked before anything is wired, because the code below and the first apply dereference
    // these pointers without testing them again.
    requireService(m_launcherService.get(), "The Mini-Dock manager", "launcher");
    requireService(m_services.reloadService, "The Mini-Dock manager", "script reload");
    requireService(m_services.openSettings, "The Mini-Dock manager", "settings window request");
    requireService(m_services.panel.clock, "The Mini-Dock manager", "clock");
    requireService(m_services.panel.mouseUpMonitors, "The Mini-Dock manager", "mouse-up monitor");
    requireService(m_services.itemActions, "The Mini-Dock manager", "item actions");
    requireService(m_services.namePresenter, "The Mini-Dock manager", "item name prompt");
    requireService(m_services.alerts, "The Mini-Dock manager", "alerts");
    // Must be set before the first apply, since every panel controller is built from
    // m_services.panel and gets its sink from there.
    m_services.panel.actions = m_itemActionSink.get();
    // From here on, each null optional service gets its default, so the later code can call these
    // functions directly.
    if (!m_services.moveItem)
        m_services.moveItem
            = [store = &m_settingsStore](const QUuid& itemID, const QUuid& source, const QUuid& target,
                  const std::optional<QUuid>& before, const std::optional<QUuid>& folder,
                  bool move) { return store->moveItem(itemID, source, target, before, folder, move); };
    if (!m_services.makeItem)
        m_services.makeItem = [](QUrl url) { return lumarel::makeItem(std::move(url)); };
    if (!m_services.loadDroppedProviders)
        m_services.loadDroppedProviders = [](const QList<ItemProviderPtr>& providers, auto completion) {
            lumarel::loadDroppedProviders(providers, std::move(completion));
        };
    if (!m_services.loadDroppedProviderText)
        m_services.loadDroppedProviderText = [](const ItemProviderPtr& provider, auto completion) {
            lumarel::loadDroppedProviderText(provider, std::move(completion));
        };
    // The default holds the address of the drag record inside m_services, the same record the drop
    // handlers of this class read and clear.
    if (!m_services.makeDockItemFromDroppedText)
        m_services.makeDockItemFromDroppedText
            = [presenter = m_services.namePresenter, record = &m_services.panel.drag.record](
                  const QString& text, std::function<void(std::optional<DockItem>)> made) {
                  lumarel::makeDockItemFromDroppedText(text, *presenter, *record, std::move(made));
              };
    if (!m_services.keyWindow)
        m_services.keyWindow = [] { return QGuiApplication::focusWindow(); };
    // Activation is requested only when the window does not have the focus already.
    if (!m_services.makeKeyWindow)
        m_services.makeKeyWindow = [](QWindow* window) {
            if (window && QGuiApplication::focusWindow() != window)
                window->requestActivate();
        };

    m_triggerBoundaryPreview = std::make_unique<TriggerBoundaryPreviewController>(
        m_services.makeOutlineWindow ? m_services.makeOutlineWindow() : nullptr, m_services.panel.pointer,
        m_services.panel.screens, m_services.panel.compositor);

    // Each assigned record arrives on a later turn of the event loop. The current one is applied here at
    // once and not again: a second apply 0.2 s later would rebuild every panel for nothing, and a panel
    // shown at start would flicker.
    const QPointer<DockManager> self(this);
    // The record is captured by value, so each delivery carries the settings as they were when the
    // signal came. The guard covers a manager destroyed before the queued call runs.
    auto deliver = [self](const AppSettings& settings) {
        QMetaObject::invokeMethod(
            qApp,
            [self, settings] {
                if (self)
                    self->scheduleApply(settings);
            },
            Qt::QueuedConnection);
    };
    connect(&m_settingsStore, &SettingsStore::settingsChanged, this, deliver);

    // Set before the first apply so that enabled Mini-Docks count as enabled before. Without it
    // each of them would be taken for just added and would show itself once at start.
    m_lastAppliedSettings = m_settingsStore.settings();
    apply(m_settingsStore.settings());
}

// The manager owns the monitors and controllers through plain pointers, so both must be released
// here. Deletion is left to the event loop, because one of their own handlers may still be on the
// stack.
DockManager::~DockManager()
{
    if (m_pendingApplyWorkItem)
        m_pendingApplyWorkItem->cancel();
    for (const Clock::TaskRef& item : std::as_const(m_previewWorkItems))
        item->cancel();
    for (EdgeMonitor* monitor : std::as_const(m_edgeMonitors)) {
        monitor->stop();
        monitor->deleteLater();
    }
    for (DockPanelController* controller : std::as_const(m_panelControllers))
        controller->deleteLater();
}

Clock& DockManager::clock() const
{
    return *m_services.panel.clock;
}

void DockManager::tellPanelsChanged() const
{
    if (m_services.panelsChanged)
        m_services.panelsChanged();
}

// The task reference stays in place after the task has run or been cancelled, so a non-null
// reference alone does not mean that an apply is waiting.
bool DockManager::hasPendingApply() const
{
    return m_pendingApplyWorkItem && !m_pendingApplyWorkItem->isCancelled()
        && !m_pendingApplyWorkItem->hasRun();
}

// Works on the panels only: the settings and the edge monitors stay as they are, so a touched
// strip can show a panel again.
void DockManager::hideAllDocks()
{
    for (DockPanelController* controller : std::as_const(m_panelControllers)) {
        controller->setPinnedOpen(false);
        controller->hide();
    }
}

bool DockManager::hideDock(const QUuid& dockID)
{
    DockPanelController* controller = m_panelControllers.value(dockID);
    if (!controller)
        return false;
    controller->setPinnedOpen(false);
    controller->hide();
    return true;
}

bool DockManager::toggleDock(const QUuid& dockID)
{
    DockPanelController* controller = m_panelControllers.value(dockID);
    if (!controller)
        return false;
    // Visibility decides the direction, not the pin: a panel that is on screen unpinned is hidden
    // by the first call and comes back pinned with the next.
    if (controller->panel().isVisible()) {
        controller->setPinnedOpen(false);
        controller->hide();
    } else {
        controller->setPinnedOpen(true);
        controller->show();
    }
    return true;
}

// Each call restarts the wait and replaces the record to apply. Calls at 0.0, 0.1 and 0.15 s lead
// to one apply at 0.35 s, with the record of the last call.
void DockManager::scheduleApply(const AppSettings& settings)
{
    if (m_pendingApplyWorkItem)
        m_pendingApplyWorkItem->cancel();
    const QPointer<DockManager> self(this);
    m_pendingApplyWorkItem = clock().asyncAfter(applyDelay, [self, settings] {
        if (self)
            self->apply(settings);
    });
}

void DockManager::applyNow()
{
    if (m_pendingApplyWorkItem)
        m_pendingApplyWorkItem->cancel();
    // Reads the store again instead of using the cancelled task's copy, which may be older than
    // the latest change.
    apply(m_settingsStore.settings());
}

void DockManager::setTemporarilyActiveDockIDs(const QSet<QUuid>& ids)
{
    // An unchanged set needs no new apply, and returning here also leaves a waiting one
    // undisturbed.
    if (ids == m_temporarilyActiveDockIDs)
        return;
    m_temporarilyActiveDockIDs = ids;
    scheduleApply(m_settingsStore.settings());
}

// Runs on two timers next to the scheduled apply. For a disabled Mini-Dock and a duration of 3 s,
// the show at 0.15 s finds no panel and is noted, the apply at 0.2 s builds the panel and shows
// it, the end at 3 s unpins and hides it, and another apply at 3.2 s removes it. An id that is not
// in the record does nothing.
void DockManager::revealDockTemporarily(const QUuid& dockID, double duration)
{
    if (indexOfDock(m_settingsStore.settings(), dockID) < 0)
        return;
    setTemporarilyActiveDockIDs(m_temporarilyActiveDockIDs + QSet<QUuid> {dockID});
    // Only the earlier end is cancelled, so a repeated reveal lasts its full duration counted from
    // the latest call.
    if (const Clock::TaskRef previous = m_previewWorkItems.value(dockID))
        previous->cancel();

    const QPointer<DockManager> self(this);
    // The pinned show is not cancellable: a second reveal runs both.
    clock().asyncAfter(revealShowDelay, [self, dockID] {
        if (!self)
            return;
        // A Mini-Dock that already has a panel is shown right here. The noted case applies only
        // while the reveal still runs: its end removes the entry from m_previewWorkItems, so a
        // show that comes after it leaves nothing behind.
        if (DockPanelController* controller = self->m_panelControllers.value(dockID)) {
            controller->setPinnedOpen(true);
            controller->show();
        } else if (self->m_previewWorkItems.contains(dockID)) {
            // Usually the apply that gives a disabled Mini-Dock its panel runs only after this show.
            self->m_pendingRevealShows.insert(dockID);
        }
    });
    m_previewWorkItems.insert(dockID, clock().asyncAfter(duration, [self, dockID] {
        if (!self)
            return;
        self->m_previewWorkItems.remove(dockID);
        self->m_pendingRevealShows.remove(dockID);
        if (DockPanelController* controller = self->m_panelControllers.value(dockID)) {
            controller->setPinnedOpen(false);
            controller->hide();
        }
        // Changed in a copy, because the setter compares its argument with the member. Removing
        // the id from the member directly would make both sets equal and skip the apply that takes
        // the panel away.
        QSet<QUuid> remaining = self->m_temporarilyActiveDockIDs;
        remaining.remove(dockID);
        self->setTemporarilyActiveDockIDs(remaining);
    }));
}

void DockManager::setEditingDock(const std::optional<QUuid>& dockID, bool showDockWhileEditing)
{
    if (dockID == m_editingDockID && showDockWhileEditing == m_showsEditingDock)
        return;
    m_editingDockID = dockID;
    // The flag is stored as true only together with a Mini-Dock, so code that finds it set can
    // rely on m_editingDockID having a value.
    m_showsEditingDock = dockID.has_value() && showDockWhileEditing;
    scheduleApply(m_settingsStore.settings());
}

// Collects candidates in order of precedence, then hands out edges first come, first served. With
// A temporarily active at the bottom, B enabled at the bottom and C enabled on the left, the
// candidates are A, B, C and the result is A, C, because A has already taken the bottom edge.
QList<LumarelConfig> DockManager::resolveActiveDocks(const AppSettings& settings) const
{
    const QList<ScreenEdge> allowed = availableDockEdges(settings);

    // These pointers refer into settings.docks, which stays unchanged during the call; the
    // accepted Mini-Docks are copied into the result.
    QList<const LumarelConfig*> docks;
    QSet<QUuid> seen;
    for (const LumarelConfig& dock : settings.docks)
        if (!seen.contains(dock.id)) {
            seen.insert(dock.id);
            docks.append(&dock);
        }

    struct Candidate
    {
        const LumarelConfig* dock;
        bool isPreview;
    };
    QList<Candidate> candidates;
    // The preview comes first, so it wins its edge against whatever else is configured there.
    if (m_showsEditingDock && m_editingDockID)
        for (const LumarelConfig* dock : docks)
            if (dock->id == *m_editingDockID)
                candidates.append({dock, true});
    // When no Mini-Dock is being edited, comparing an id with the empty optional counts as
    // unequal, so nothing is left out.
    for (const LumarelConfig* dock : docks)
        if (m_temporarilyActiveDockIDs.contains(dock->id) && dock->id != m_editingDockID)
            candidates.append({dock, false});
    // The temporarily active ones are skipped here because the loop above has dealt with them.
    for (const LumarelConfig* dock : docks)
        if (dock->isEnabled && !m_temporarilyActiveDockIDs.contains(dock->id))
            candidates.append({dock, false});

    QList<ScreenEdge> taken;
    QSet<QUuid> accepted;
    QList<LumarelConfig> active;
    for (const Candidate& candidate : candidates) {
        const LumarelConfig& dock = *candidate.dock;
        if (dock.isShiftItemsDock || taken.contains(dock.edge) || accepted.contains(dock.id))
            continue;
        // Only the preview may use an edge outside the allowed ones, so a Mini-Dock can be seen
        // while it is being edited even where it would otherwise get no panel.
        if (!candidate.isPreview && !allowed.contains(dock.edge))
            continue;
        taken.append(dock.edge);
        accepted.insert(dock.id);
        active.append(dock);
    }
    return active;
}

// Works in a fixed order: resolve the active Mini-Docks, decide which panels can stay, note the
// state of the old ones, tear down, build, then record what was applied. The steps in the middle
// depend on the values left by the previous apply, so those are overwritten only at the end.
void DockManager::apply(const AppSettings& settings)
{
    // A waiting apply holds its own copy of the record and would later put that copy on screen in
    // place of this one.
    if (m_pendingApplyWorkItem)
        m_pendingApplyWorkItem->cancel();
    // Remembered only during editing, so that the window in use can get the focus back once panels
    // have been shown. The guarded pointer turns null if that window goes in the meantime.
    const QPointer<QWindow> keyWindow = m_editingDockID ? m_services.keyWindow() : nullptr;

    QSet<QUuid> seen;
    for (const LumarelConfig& dock : settings.docks) {
        // Repeats are only reported here; resolveActiveDocks does the skipping, and the first one
        // counts.
        if (seen.contains(dock.id))
            SystemLog::log(QStringLiteral("Lumarel ignored a Mini-Dock with a repeated id: %1 (%2)")
                               .arg(uuidText(dock.id), dock.name));
        seen.insert(dock.id);
    }

    // Empty when the edited Mini-Dock is not to be shown. In that case it is treated like the
    // others below and only its trigger outline is drawn.
    const std::optional<QUuid> preview = m_showsEditingDock ? m_editingDockID : std::nullopt;
    QList<LumarelConfig> active = resolveActiveDocks(settings);
    QList<LumarelConfig> allDocks = settings.docks;
    // The overrides go into the working copies, never into the record itself. They must be in
    // place before the comparison with the existing controllers, so that switching an override
    // rebuilds the panels it changes.
    if (settings.accessibilityOverride && settings.accessibilityOverride->isEnabled) {
        const AccessibilityOverrideSettings& o = *settings.accessibilityOverride;
        for (QList<LumarelConfig>* list : {&active, &allDocks})
            for (LumarelConfig& dock : *list) {
                dock.accessibilityIconSizeOverride = o.usesAccessibilityIconSize;
                dock.accessibilityLabelsOverride = o.usesAccessibilityLabels;
                dock.speakLabelsOnHoverOverride = o.speaksOnHover;
            }
    }
    QSet<QUuid> activeIDs;
    for (const LumarelConfig& dock : std::as_const(active))
        activeIDs.insert(dock.id);

    // A panel whose Mini-Dock keeps its configuration and its role (editing preview or not) stays as it
    // is, shown or hidden, pinned or not: rebuilding it would only make it flicker.
    QSet<QUuid> kept;
    for (const LumarelConfig& config : std::as_const(active)) {
        const DockPanelController* controller = m_panelControllers.value(config.id);
        const bool isPreview = preview && config.id == *preview;
        // The role has to match as well as the configuration: a preview has lost its mouse
        // monitors and has no edge monitor, so it cannot simply go on as an ordinary panel.
        if (controller && controller->config() == config && controller->isEditingPreview() == isPreview)
            kept.insert(config.id);
    }

    // Taken before the teardown, which unpins and hides the panels and drops them from the map.
    QHash<QUuid, PanelState> oldPanels;
    for (auto it = m_panelControllers.cbegin(); it != m_panelControllers.cend(); ++it)
        oldPanels.insert(it.key(), {it.value()->panel().isVisible(), it.value()->isPinnedOpen()});
    // Tells the Mini-Docks that were enabled before from those just added or enabled. The first of
    // a repeated id counts, as in resolveActiveDocks.
    QHash<QUuid, bool> oldEnabled;
    if (m_lastAppliedSettings)
        for (const LumarelConfig& dock : m_lastAppliedSettings->docks)
            if (!oldEnabled.contains(dock.id))
                oldEnabled.insert(dock.id, dock.isEnabled);

    tearDownDocks(kept);

    for (const LumarelConfig& config : std::as_const(active)) {
        // The teardown has emptied the order, so kept Mini-Docks are entered again along with the
        // new ones.
        m_activeOrder.append(config.id);
        if (kept.contains(config.id)) {
            // The kept panel's own configuration is unchanged, but the other Mini-Docks or the set
            // of active ones may not be.
            m_panelControllers.value(config.id)->setDockList(allDocks, activeIDs);
            continue;
        }
        const bool isPreview = preview && config.id == *preview;
        auto* controller = new DockPanelController(config, allDocks, activeIDs, m_services.panel);
        // Wired before the first show, so that a change of visibility during it is already
        // reported.
        wireCallbacks(*controller, config.id);
        m_panelControllers.insert(config.id, controller);

        // A preview is only to be looked at: it takes no mouse events, stays pinned open and gets
        // no edge monitor. The continue also bypasses the carrying over of the old state.
        if (isPreview) {
            controller->setEditingPreview(true);
            controller->panel().setIgnoresMouseEvents(true);
            controller->removePassthroughMonitors();
            controller->removeMouseMonitors();
            controller->setPinnedOpen(true);
            controller->show();
            continue;
        }

        LumarelConfig monitorConfig = config;
        monitorConfig.isEnabled = true; // a temporarily active Mini-Dock is usually disabled
        // Monitor and controller are released separately, so the monitor's handlers must cope with
        // a controller that has already gone.
        const QPointer<DockPanelController> weak(controller);
        auto* monitor = new EdgeMonitor(
            monitorConfig,
            [weak] {
                if (weak)
                    weak->scheduleShow();
            },
            [weak] {
                if (weak)
                    weak->scheduleHide();
            },
            m_services.panel.pointer, m_services.panel.screens);
        monitor->start();
        m_edgeMonitors.insert(config.id, monitor);

        // Decides how a rebuilt panel starts. One that was visible is shown again, one that was
        // hidden and enabled before stays hidden, and a newly enabled one appears and then hides.
        // A temporarily active but disabled one matches none of these and waits for its reveal.
        const auto old = oldPanels.constFind(config.id);
        if (old != oldPanels.cend() && old->visible) {
            // The last preview was pinned by this method, not by the user, so its pin is not
            // carried over. The panel is shown again and then left to hide itself.
            if (old->pinned && config.id != m_lastAppliedEditingPreviewDockID)
                controller->setPinnedOpen(true);
            controller->show();
            if (config.id == m_lastAppliedEditingPreviewDockID)
                controller->scheduleHide();
        } else if (oldEnabled.value(config.id, false)) {
            // Stays hidden until its strip is touched.
        } else if (config.isEnabled) {
            // Just added or enabled: shows itself once.
            controller->show();
            controller->scheduleHide();
        }
    }

    // The outline depends on editing alone, not on whether the panel is previewed. It is drawn
    // from the record without the accessibility overrides, and goes away when the edited Mini-Dock
    // is no longer in the record.
    if (m_editingDockID && indexOfDock(settings, *m_editingDockID) >= 0)
        m_triggerBoundaryPreview->show(settings.docks.at(indexOfDock(settings, *m_editingDockID)));
    else
        m_triggerBoundaryPreview->orderOut();

    if (keyWindow)
        m_services.makeKeyWindow(keyWindow);

    // Stored only now, since the loop above still compares with the previous record and the
    // previous preview.
    m_lastAppliedSettings = settings;
    m_lastAppliedEditingPreviewDockID = preview;
    // Comes before the notification, so that listeners find the revealed panels already told to
    // show.
    showPendingReveals();
    tellPanelsChanged();
}

void DockManager::showPendingReveals()
{
    // Loops over a copy because entries are removed from the member on the way. An id that still
    // has no panel, for example because its edge is taken, stays noted until a later apply or the
    // end of its reveal.
    const QSet<QUuid> pending = m_pendingRevealShows;
    for (const QUuid& id : pending)
        if (DockPanelController* controller = m_panelControllers.value(id)) {
            m_pendingRevealShows.remove(id);
            controller->setPinnedOpen(true);
            controller->show();
        }
}

void DockManager::tearDownAllDocks()
{
    tearDownDocks({});
}

// Removes the affected controllers and monitors from the maps before touching them, so that code
// called back while a panel hides no longer finds them through the manager. Kept Mini-Docks retain
// both their controller and their monitor.
void DockManager::tearDownDocks(const QSet<QUuid>& kept)
{
    // Otherwise a waiting apply would build the panels again shortly after the teardown.
    if (m_pendingApplyWorkItem)
        m_pendingApplyWorkItem->cancel();
    QList<DockPanelController*> controllers;
    QList<EdgeMonitor*> monitors;
    for (auto it = m_panelControllers.begin(); it != m_panelControllers.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        controllers.append(it.value());
        // An editing preview has no monitor, in which case take gives null and nothing is added.
        if (EdgeMonitor* monitor = m_edgeMonitors.take(it.key()))
            monitors.append(monitor);
        it = m_panelControllers.erase(it);
    }
    for (DockPanelController* controller : std::as_const(controllers)) {
        controller->setPinnedOpen(false);
        controller->hide();
    }
    for (EdgeMonitor* monitor : std::as_const(monitors))
        monitor->stop();
    // Their own handlers may still be running: released on a later turn of the event loop.
    for (EdgeMonitor* monitor : std::as_const(monitors))
        monitor->deleteLater();
    // Unlike the monitors, the controllers are not deleted here but left to their own release, as
    // they have just been told to hide.
    for (DockPanelController* controller : std::as_const(controllers))
        controller->releaseWhenHidden();
    // Emptied for the kept Mini-Docks too; apply fills it again in the new order.
    m_activeOrder.clear();
    tellPanelsChanged();
}

// Only an edit reports a failure. The other kinds answer true as soon as the request has been
// passed on, whatever comes of it later.
bool DockManager::perform(const ItemAction& action)
{
    const DockItem& item = action.item;
    switch (action.kind) {
    case ItemAction::Kind::open:
        m_launcherService->open(item);
        return true;
    case ItemAction::Kind::openAll:
        m_services.itemActions->openAll(action.dockItems, *m_launcherService);
        return true;
    case ItemAction::Kind::editInAutomator:
        m_services.itemActions->editInAutomator(item);
        return true;
    case ItemAction::Kind::revealInFinder:
        m_services.itemActions->revealInFinder(item);
        return true;
    case ItemAction::Kind::reloadAppleScript:
        // Not awaited: the coroutine goes on by itself, and the answer only says that the reload
        // was started.
        reloadAppleScript(item, action.dockID);
        return true;
    case ItemAction::Kind::toggleDockActivation:
        // Enables targetDockID, which is a separate field from dockID, the Mini-Dock used for
        // reloads. The panel follows from the change of settings, not from this call.
        m_settingsStore.setMiniDockEnabled(action.targetDockID, true);
        return true;
    case ItemAction::Kind::edit:
        return sendItemEdit(action.edit);
    case ItemAction::Kind::openSettings:
        m_services.openSettings();
        return true;
    }
    return true;
}

// Item and id are taken by value, because the coroutine goes on after the caller's action may have
// gone.
QCoro::Task<> DockManager::reloadAppleScript(DockItem item, QUuid dockID)
{
    const QPointer<DockManager> self(this);
    const std::optional<DockItem> reloaded = co_await m_services.reloadService->reloadItem(item);
    // Without a reloaded item the stored one stays as it is. The replacement goes through the
    // usual edit path, so the store can still refuse it if the item was removed during the wait.
    if (self && reloaded)
        sendItemEdit({ItemEdit::Kind::replace, dockID, *reloaded});
}

// The callbacks hold the Mini-Dock's id and a guarded pointer to the manager, since a controller
// is released later than the manager lets go of it. Once the manager has gone, drops are answered
// with false and the rest do nothing.
void DockManager::wireCallbacks(DockPanelController& controller, const QUuid& dockID)
{
    const QPointer<DockManager> self(this);
    controller.onVisibilityChange = [self] {
        if (self)
            self->tellPanelsChanged();
    };
    controller.onDropProviders = [self, dockID](const QList<ItemProviderPtr>& providers,
                                     const std::optional<QUuid>& before, bool internal) {
        return self ? self->handleDroppedProviders(providers, dockID, before, internal) : false;
    };
    controller.onExternalFileDrop
        = [self, dockID](const QList<QUrl>& urls, const std::optional<QUuid>& before) {
              if (self)
                  self->insertDroppedFiles(urls, dockID, before);
          };
    controller.onDropIntoFolder = [self, dockID](const QUuid& folder) {
        return self ? self->dropDraggedItemsIntoFolder(folder, dockID) : false;
    };
    controller.onExternalFileDropIntoFolder = [self, dockID](const QList<QUrl>& urls, const QUuid& folder) {
        if (self)
            self->addDroppedFilesIntoFolder(urls, folder, dockID);
    };
}

int DockManager::indexOfDock(const AppSettings& settings, const QUuid& dockID) const
{
    for (int i = 0; i < settings.docks.size(); ++i)
        if (settings.docks.at(i).id == dockID)
            return i;
    return -1;
}

// The result points into the store's record, so it must be used before the next edit and not be
// kept across a wait.
const LumarelConfig* DockManager::storedDock(const QUuid& dockID) const
{
    const AppSettings& settings = m_settingsStore.settings();
    const int index = indexOfDock(settings, dockID);
    return index < 0 ? nullptr : &settings.docks.at(index);
}

void DockManager::applyStoredEdit()
{
    if (m_pendingApplyWorkItem)
        m_pendingApplyWorkItem->cancel();
    // Reads the record after the edit. The apply cancelled above may hold a copy from before it,
    // which would make the edit vanish from the panel again.
    apply(m_settingsStore.settings());
}

bool DockManager::sendItemEdit(const ItemEdit& edit)
{
    // A refused edit leaves both the panels and any waiting apply untouched.
    if (!m_settingsStore.applyItemEdit(edit, SettingsStore::SaveTiming::scheduled))
        return false;
    applyStoredEdit();
    return true;
}

bool DockManager::insertItems(
    const DockItem& item, const QUuid& dockID, const std::optional<QUuid>& beforeItemID)
{
    const LumarelConfig* dock = storedDock(dockID);
    if (!dock)
        return false;
    // Starts at the end and moves forward only if the item is found. With A, B, C stored, "before
    // B" gives 1, while an item that has gone, or none at all, gives 3.
    qsizetype position = dock->items.size();
    if (beforeItemID)
        for (qsizetype i = 0; i < dock->items.size(); ++i)
            if (dock->items.at(i).id == *beforeItemID) {
                position = i;
                break;
            }
    if (!m_settingsStore.insertItem(item, dockID, static_cast<int>(position)))
        return false;
    applyStoredEdit();
    return true;
}

// The slot is looked up anew for every file. Dropping X and Y before B in A, B gives A, X, B and
// then A, X, Y, B, so the dropped order holds. If B is removed in between, the remaining files go
// to the end.
QCoro::Task<> DockManager::insertDroppedFiles(
    QList<QUrl> urls, QUuid dockID, std::optional<QUuid> beforeItemID)
{
    const QPointer<DockManager> self(this);
    // Copied into the coroutine, so the function survives even if the manager is destroyed while
    // an item is being made.
    const auto makeItem = m_services.makeItem;
    for (const QUrl& url : uniqueStandardizedFileURLs(urls)) {
        const DockItem item = co_await makeItem(url);
        if (!self)
            co_return;
        self->insertItems(item, dockID, beforeItemID);
    }
}

// Makes all the items first and stores them with a single edit, so the panels are applied once
// rather than once per file.
QCoro::Task<> DockManager::addDroppedFilesIntoFolder(QList<QUrl> urls, QUuid folderItemID, QUuid dockID)
{
    if (indexOfDock(m_settingsStore.settings(), dockID) < 0)
        co_return;
    const QPointer<DockManager> self(this);
    const auto makeItem = m_services.makeItem;
    QList<DockItem> made;
    for (const QUrl& url : uniqueStandardizedFileURLs(urls)) {
        made.append(co_await makeItem(url));
        // Checked after every wait, since the members may no longer be touched once the manager
        // has gone.
        if (!self)
            co_return;
    }
    // Inserted into the record as it is once every item is made.
    if (self->m_settingsStore.insertItemsIntoFolder(made, folderItemID, dockID))
        self->applyStoredEdit();
}

bool DockManager::dropDraggedItemsIntoFolder(const QUuid& folderItemID, const QUuid& dockID)
{
    InternalItemDragRecord& record = m_services.panel.drag.record;
    // Without both the item and its source there is no drag between Mini-Docks to finish.
    if (!record.draggedItemID || !record.sourceDockID)
        return false;
    // A folder cannot be dropped into itself.
    if (*record.draggedItemID == folderItemID)
        return false;
    bool anySucceeded = false;
    if (m_services.moveItem)
        anySucceeded
            = moveDraggedItems(record, dockID, std::nullopt, folderItemID, m_services.moveItem).anySucceeded;
    // The drag is over whether or not something moved; a record left behind could be taken for
    // part of a later drop.
    clearInternalItemDrag(record);
    return anySucceeded;
}

// Tries the kinds of content in a fixed order and lets the first match take the whole drop: items
// dragged between Mini-Docks, web addresses, files, other URLs, then text.
bool DockManager::handleDroppedProviders(const QList<ItemProviderPtr>& providers, const QUuid& dockID,
    const std::optional<QUuid>& beforeItemID, bool isInternalDrag)
{
    InternalItemDragRecord& record = m_services.panel.drag.record;
    // A drop marked internal without a recorded source is handled like one from outside.
    if (isInternalDrag && record.sourceDockID) {
        // Copied out because the record is cleared before the failure is logged.
        const QUuid sourceDockID = *record.sourceDockID;
        InternalItemDropResult result;
        if (m_services.moveItem)
            result = moveDraggedItems(record, dockID, beforeItemID, std::nullopt, m_services.moveItem);
        else
            result.itemIDs = draggedItemIDsForDrop(record, dockID);
        clearInternalItemDrag(record);
        if (result.anySucceeded)
            return true;
        SystemLog::log(
            QStringLiteral("Lumarel internal drop failed: item=%1 source=%2 destination=%3 before=%4")
                .arg(result.itemIDs.isEmpty() ? QStringLiteral("unknown") : uuidText(result.itemIDs.first()),
                    uuidText(sourceDockID), uuidText(dockID),
                    beforeItemID ? uuidText(*beforeItemID) : QStringLiteral("end")));
        return false;
    }
    // Whatever an earlier drag left in the record has nothing to do with this drop.
    clearInternalItemDrag(record);
    if (providers.isEmpty())
        return false;

    const QPointer<DockManager> self(this);
    // The drop counts as taken only when some load gave something to insert. Loads of data at hand
    // (every drop this desktop delivers) finish before this returns; one still running is counted as
    // taken, since the answer cannot wait for it.
    struct Loads
    {
        int pending = 0;
        bool anySucceeded = false;
    };
    // Shared with the completions, which may run after this method has returned. If one of two
    // files fails at once and the other gives a URL, pending is 0 and anySucceeded is true, so the
    // drop is taken; if both fail at once, it is refused.
    auto loads = std::make_shared<Loads>();
    auto begin = [loads] { ++loads->pending; };
    auto finished = [loads](bool succeeded) {
        --loads->pending;
        if (succeeded)
            loads->anySucceeded = true;
    };
    auto outcome = [loads] { return loads->pending > 0 || loads->anySucceeded; };
    auto hasText = [](const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); };

    // Captures by reference, which holds only because it is called within this method; the
    // completion inside captures by value. All providers together count as one load.
    auto loadAsURLs = [&] {
        begin();
        m_services.loadDroppedProviders(
            providers, [self, dockID, beforeItemID, finished, hasText](const std::optional<QString>& text) {
                finished(hasText(text));
                if (self)
                    self->textDropCompleted(text, dockID, beforeItemID, true);
                else
                    SystemLog::print(
                        QStringLiteral("Lumarel URL drop could not decode a URL or text representation."));
            });
    };

    // Asks for the exact registered types. The broader test for anything that conforms to a URL
    // comes only after the files have had their turn.
    const bool hasWebURL = std::any_of(providers.begin(), providers.end(), [](const ItemProviderPtr& p) {
        return p->hasRegisteredType(DropTypes::url) || p->hasRegisteredType(DropTypes::webURLsWithTitles);
    });
    if (hasWebURL) {
        loadAsURLs();
        return outcome();
    }

    // As soon as one provider offers a file, those without one are ignored.
    QList<ItemProviderPtr> fileProviders;
    for (const ItemProviderPtr& provider : providers)
        if (provider->hasItemConformingTo(DropTypes::fileURL))
            fileProviders.append(provider);
    if (!fileProviders.isEmpty()) {
        for (const ItemProviderPtr& provider : std::as_const(fileProviders)) {
            // Each provider starts an insertion of its own, so the items are stored in the order
            // in which they are ready.
            auto insertURL = [self, dockID, beforeItemID](const QUrl& url) {
                if (self)
                    self->insertDroppedFiles({url}, dockID, beforeItemID);
            };
            // Counted before the load starts, because the completion may run inside the call.
            begin();
            // First asks for the file in place, then falls back to loading the item. Either way
            // finished runs once for this provider, which keeps the count right. The provider is
            // captured because the second load still needs it.
            provider->loadInPlaceFileRepresentation(DropTypes::fileURL,
                [provider, insertURL, finished](
                    const std::optional<QUrl>& url, const std::optional<QString>& error) {
                    if (url) {
                        finished(true);
                        insertURL(*url);
                        return;
                    }
                    if (error)
                        SystemLog::print(QStringLiteral("Lumarel file drop in-place load failed: ") + *error);
                    provider->loadItem(DropTypes::fileURL, [insertURL, finished](const LoadedItem& loaded) {
                        if (loaded.error)
                            SystemLog::print(
                                QStringLiteral("Lumarel file drop load failed: ") + *loaded.error);
                        const std::optional<QUrl> resolved = urlFromLoadedItem(loaded.value);
                        finished(resolved.has_value());
                        if (resolved)
                            insertURL(*resolved);
                        else
                            SystemLog::print(QStringLiteral("Lumarel file drop could not resolve URL."));
                    });
                });
        }
        return outcome();
    }

    const bool hasURL = std::any_of(providers.begin(), providers.end(),
        [](const ItemProviderPtr& p) { return p->hasItemConformingTo(DropTypes::url); });
    if (hasURL) {
        loadAsURLs();
        return outcome();
    }

    // Each provider with text is loaded separately and leads to its own item, and so to its own
    // question for a name.
    for (const ItemProviderPtr& provider : providers) {
        if (!provider->hasItemConformingTo(DropTypes::text)
            && !provider->hasItemConformingTo(DropTypes::plainText))
            continue;
        begin();
        m_services.loadDroppedProviderText(
            provider, [self, dockID, beforeItemID, finished, hasText](const std::optional<QString>& text) {
                finished(hasText(text));
                if (self)
                    self->textDropCompleted(text, dockID, beforeItemID, false);
            });
    }
    return outcome();
}

// Only a missing text ends here, and only the URL route logs it. The actual work is queued, so the
// drop handler returns before a prompt can open.
void DockManager::textDropCompleted(const std::optional<QString>& text, const QUuid& dockID,
    const std::optional<QUuid>& beforeItemID, bool logFailure)
{
    if (!text) {
        if (logFailure)
            SystemLog::print(
                QStringLiteral("Lumarel URL drop could not decode a URL or text representation."));
        return;
    }
    // The completion may arrive inside the drop handler; the prompt runs on a later turn.
    const QPointer<DockManager> self(this);
    const QString dropped = *text;
    QMetaObject::invokeMethod(
        this,
        [self, dropped, dockID, beforeItemID] {
            if (!self)
                return;
            // The program goes on while the name is asked: the Mini-Dock is looked up again once it
            // is answered, and the user told if it has gone meanwhile.
            self->m_services.makeDockItemFromDroppedText(
                dropped, [self, dockID, beforeItemID](const std::optional<DockItem>& item) {
                    // A cancelled prompt gives no item and raises no alert. The alert appears only
                    // when a named item could not be inserted.
                    if (self && item && !self->insertItems(*item, dockID, beforeItemID))
                        self->m_services.alerts->present(goneTargetAlert(GoneTarget::miniDock));
                });
        },
        Qt::QueuedConnection);
}

} // namespace lumarel
