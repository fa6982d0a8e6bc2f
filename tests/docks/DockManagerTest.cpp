#include "docks/DockManager.h"

#include "docks/DragState.h"
#include "docks/EdgeMonitor.h"
#include "docks/MimeItemProvider.h"
#include "launcher/AppleScriptFileReloadService.h"
#include "launcher/DockItemActions.h"
#include "launcher/LauncherService.h"
#include "model/BuiltInContent.h"
#include "model/ItemRules.h"
#include "platform/ScreenGeometry.h"
#include "platform/UserDefaults.h"
#include "store/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeClock.h"
#include "support/FakePointerState.h"
#include "support/FakeWorkspace.h"
#include "support/LogCapture.h"

#include "FakeDockItemNamePresenter.h"
#include "FakeDockPanel.h"
#include "FakeMouseUpMonitors.h"
#include "support/ModelBuilders.h"

#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

struct OutlineRecord
{
    bool visible = false;
    QRectF frame;
};

class FakeOutlineWindow final : public TriggerBoundaryPreviewController::Window
{
public:
    explicit FakeOutlineWindow(std::shared_ptr<OutlineRecord> record)
        : m(std::move(record))
    { }
    void setFrame(const QRectF& frame) override { m->frame = frame; }
    void orderFront() override { m->visible = true; }
    void orderOut() override { m->visible = false; }
    bool isVisible() const override { return m->visible; }
    QRectF frame() const override { return m->frame; }

private:
    std::shared_ptr<OutlineRecord> m;
};

DockItem item(const QString& title, DockItemKind kind = DockItemKind::application)
{
    return makeItem(kind, title, QStringLiteral("/opt/%1").arg(title));
}

LumarelConfig dock(const QString& name, ScreenEdge edge, bool enabled)
{
    LumarelConfig config
        = makeMiniDock(name, edge, {item(name + QStringLiteral("-1")), item(name + QStringLiteral("-2"))});
    config.isEnabled = enabled;
    config.autoSizeIcons = false;
    return config;
}

// A store over a temporary folder and a manager with fake panels, pointer, clock and outline on one
// 1920 x 1080 screen.
class DockManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuiltInContent::Environment environment;
        environment.defaultBrowserApplication = [] { return std::optional<QString>(); };
        environment.defaultMailApplication = [] { return std::optional<QString>(); };
        environment.fileExists = [](const QString&) { return false; };
        environment.ownApplicationPath = [] { return QStringLiteral("/opt/lumarel/bin/lumarel"); };
        BuiltInContent::setEnvironmentForTesting(environment);
        pointer.place({900, 540});
    }

    void TearDown() override
    {
        manager.reset();
        drainEvents();
        store.reset();
        BuiltInContent::setEnvironmentForTesting(std::nullopt);
    }

    void start(const AppSettings& settings)
    {
        SettingsStore::Options options;
        options.dataFolder = m_dir.path() + QStringLiteral("/Lumarel");
        options.userDefaults = &m_defaults;
        options.clock = &m_clock;
        options.applicationPath = QStringLiteral("/opt/lumarel/bin/lumarel");
        store = std::make_unique<SettingsStore>(options);
        store->setSettings(settings);
        drainEvents();

        DockManagerServices services {{m_drag}};
        services.panel.makePanel = panels.function();
        services.panel.pointer = &pointer;
        services.panel.screens = &screens;
        services.panel.clock = &m_clock;
        services.panel.mouseUpMonitors = &m_mouseUps;
        services.panel.environment = [] {
            EffectiveConfigEnvironment env;
            env.visibleHeight = [] { return std::optional<double>(1080); };
            return env;
        };
        services.makeOutlineWindow = [this] { return std::make_unique<FakeOutlineWindow>(outline); };
        services.reloadService = &reloader;
        services.openSettings = [] {};
        services.launcher = launcher;
        services.itemActions = &itemActions;
        services.namePresenter = &namePresenter;
        services.alerts = &alerts;
        services.panelsChanged = [this] {
            if (onPanelsChanged)
                onPanelsChanged();
        };
        if (useStoreOperations) {
            manager = std::make_unique<DockManager>(*store, services);
            return;
        }
        services.moveItem = [this](const QUuid&, const QUuid&, const QUuid&, const std::optional<QUuid>&,
                                const std::optional<QUuid>&, bool) { return moveSucceeds; };
        services.makeItem = [](QUrl url) -> QCoro::Task<DockItem> {
            DockItem made = item(url.fileName(), DockItemKind::file);
            made.target = url.path();
            co_return made;
        };
        manager = std::make_unique<DockManager>(*store, services);
    }

    // Delivers the store's queued records and runs the coalesced apply.
    void settle(double seconds = DockManager::applyDelay)
    {
        drainEvents();
        m_clock.advance(seconds);
    }

    // The panel of the newest controller of that Mini-Dock.
    FakeDockPanelRecord& panelOf(const QUuid& id)
    {
        for (auto it = panels.records().rbegin(); it != panels.records().rend(); ++it)
            if ((*it)->content && (*it)->content->currentDockID == id)
                return **it;
        static FakeDockPanelRecord none;
        return none;
    }

    QStringList activeNames(const AppSettings& settings) const
    {
        QStringList names;
        for (const LumarelConfig& config : manager->resolveActiveDocks(settings))
            names.append(config.name);
        return names;
    }

    class RecordingReloader final : public AppleScriptFileReloadService
    {
    public:
        QCoro::Task<std::optional<DockItem>> reloadItem(DockItem i) override
        {
            i.scriptSource = QStringLiteral("say 1");
            co_return i;
        }
    };

    QTemporaryDir m_dir;
    UserDefaults m_defaults {QString()};
    FakeClock m_clock;
    FakeMouseUpMonitors m_mouseUps;
    DragState m_drag;
    FakePointerState pointer;
    FixedScreenGeometry screens {{QRect(0, 0, 1920, 1080)}};
    FakePanelFactory panels;
    std::shared_ptr<OutlineRecord> outline = std::make_shared<OutlineRecord>();
    // What the panels' open, open-all, Automator and reveal actions reach.
    class RecordingLauncher final : public LauncherService
    {
    public:
        explicit RecordingLauncher(QStringList& calls)
            : m_calls(calls)
        { }
        void open(const DockItem& item) override { m_calls.append(QStringLiteral("open ") + item.title); }

    private:
        QStringList& m_calls;
    };
    class RecordingItemActions final : public DockItemActions
    {
    public:
        RecordingItemActions(QStringList& calls, Workspace& workspace)
            : DockItemActions(workspace)
            , m_calls(calls)
        { }
        void openAll(const QList<DockItem>& items, LauncherService& launcher) override
        {
            m_calls.append(QStringLiteral("open all"));
            for (const DockItem& item : items)
                launcher.open(item);
        }
        void editInAutomator(const DockItem& item) override
        {
            m_calls.append(QStringLiteral("automator ") + item.title);
        }
        void revealInFinder(const DockItem& item) override
        {
            m_calls.append(QStringLiteral("reveal ") + item.title);
        }

    private:
        QStringList& m_calls;
    };

    RecordingReloader reloader;
    QStringList calls;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>(calls);
    FakeWorkspace workspace;
    RecordingItemActions itemActions {calls, workspace};
    FakeDockItemNamePresenter namePresenter;
    FakeAlertPresenter alerts;
    bool moveSucceeds = false;
    bool useStoreOperations = false; // the store's own item operations instead of the recording ones
    std::function<void()> onPanelsChanged;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<DockManager> manager;
};

// ---- Which Mini-Docks get a panel

struct DockSpec
{
    QString name;
    ScreenEdge edge;
    bool enabled = false;
    bool shift = false;
};

struct ResolveCase
{
    const char* name;
    ScreenEdge reserved;
    std::vector<DockSpec> docks;
    QStringList temporary;
    QString editing;
    bool showEditing;
    QStringList expected;
};

class ResolveActiveDocks : public DockManagerTest, public ::testing::WithParamInterface<ResolveCase>
{ };

TEST_P(ResolveActiveDocks, PreviewThenTemporaryThenEnabledOnePerEdge)
{
    const ResolveCase& c = GetParam();
    AppSettings settings;
    settings.reservedSystemDockEdge = c.reserved;
    QHash<QString, QUuid> ids;
    for (const DockSpec& spec : c.docks) {
        LumarelConfig config = dock(spec.name, spec.edge, spec.enabled);
        config.isShiftItemsDock = spec.shift;
        ids.insert(spec.name, config.id);
        settings.docks.append(config);
    }
    start(AppSettings {});
    QSet<QUuid> temporary;
    for (const QString& name : c.temporary)
        temporary.insert(ids.value(name));
    manager->setTemporarilyActiveDockIDs(temporary);
    if (!c.editing.isEmpty())
        manager->setEditingDock(ids.value(c.editing), c.showEditing);
    EXPECT_EQ(activeNames(settings), c.expected);
}

using E = ScreenEdge;
INSTANTIATE_TEST_SUITE_P(Table, ResolveActiveDocks,
    ::testing::Values(
        ResolveCase {"firstEnabledPerEdge", E::bottom,
            {{"A", E::left, true}, {"B", E::left, true}, {"C", E::right, true}}, {}, {}, false, {"A", "C"}},
        ResolveCase {"reservedEdgeHasNone", E::left, {{"A", E::left, true}, {"B", E::right, true}}, {}, {},
            false, {"B"}},
        ResolveCase {"previewMayUseTheReservedEdge", E::left, {{"A", E::left, false}}, {}, "A", true, {"A"}},
        ResolveCase {
            "editingWithoutPreviewIsNotActive", E::left, {{"A", E::right, false}}, {}, "A", false, {}},
        ResolveCase {"shiftDockNever", E::bottom, {{"S", E::left, true, true}}, {"S"}, "S", true, {}},
        ResolveCase {"temporaryTakesTheEdgeWhereverItStands", E::bottom,
            {{"A", E::left, true}, {"B", E::left, false}}, {"B"}, {}, false, {"B"}},
        ResolveCase {
            "temporaryNeverOnTheReservedEdge", E::bottom, {{"B", E::bottom, false}}, {"B"}, {}, false, {}},
        ResolveCase {
            "temporaryButEditedWithoutPreview", E::bottom, {{"A", E::left, false}}, {"A"}, "A", false, {}},
        ResolveCase {"previewBeatsTemporaryAndEnabled", E::bottom,
            {{"A", E::left, true}, {"B", E::left, false}, {"C", E::left, false}}, {"B"}, "C", true, {"C"}},
        ResolveCase {"orderPreviewTemporaryEnabled", E::right,
            {{"En", E::bottom, true}, {"T", E::right, false}, {"T2", E::left, false}, {"P", E::left, false}},
            {"T", "T2"}, "P", true, {"P", "En"}},
        ResolveCase {"editedEnabledDockCountsOnce", E::bottom, {{"A", E::left, true}}, {}, "A", true, {"A"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockManagerTest, RepeatedIdsGetOnePanelAndOneMonitor)
{
    LumarelConfig first = dock("First", E::left, true);
    LumarelConfig twin = dock("Twin", E::right, true);
    twin.id = first.id;
    AppSettings settings;
    settings.docks = {first, twin};
    LogCapture log;
    start(settings);
    EXPECT_EQ(activeNames(settings), QStringList({"First"}));
    EXPECT_EQ(manager->panelControllerIDs(), QList<QUuid>({first.id}));
    EXPECT_EQ(manager->edgeMonitorIDs().size(), 1);
    EXPECT_EQ(pointer.monitorCount(), 2) << "one monitor's pair of pointer monitors, none leaked";
    EXPECT_TRUE(log.contains(QStringLiteral("repeated id")));
    manager->apply(settings);
    drainEvents();
    EXPECT_EQ(pointer.monitorCount(), 2);
}

// ---- Applies

TEST_F(DockManagerTest, ApplyBuildsOnePanelAndStripPerActiveDockAndNoneShowsAtStart)
{
    AppSettings settings;
    settings.docks
        = {dock("Left", E::left, true), dock("Right", E::right, true), dock("Off", E::bottom, false)};
    start(settings);
    EXPECT_EQ(manager->panelControllerIDs(), QList<QUuid>({settings.docks[0].id, settings.docks[1].id}));
    EXPECT_EQ(manager->edgeMonitorIDs().size(), 2);
    for (const auto& record : panels.records())
        EXPECT_FALSE(record->visible);
    const auto made = panels.records().size();
    EXPECT_FALSE(manager->hasPendingApply());
    settle();
    for (const auto& record : panels.records())
        EXPECT_FALSE(record->visible) << "the subscription's first record changes nothing";
    EXPECT_EQ(panels.records().size(), made) << "one apply at start: no panel is built twice";
    EXPECT_FALSE(manager->hasPendingApply());
}

TEST_F(DockManagerTest, TouchingTheStripShowsAfterTheTriggerDelayAndLeavingHides)
{
    AppSettings settings;
    settings.docks = {dock("Left", E::left, true)};
    start(settings);
    settle();
    const QUuid id = settings.docks[0].id;
    pointer.moveTo({0, 540});
    m_clock.advance(0.19);
    EXPECT_FALSE(panelOf(id).visible);
    m_clock.advance(0.02);
    EXPECT_TRUE(panelOf(id).visible);
    m_clock.advance(0.5);
    pointer.moveTo({900, 540});
    m_clock.advance(0.39);
    EXPECT_TRUE(panelOf(id).visible);
    m_clock.advance(0.02);
    EXPECT_FALSE(panelOf(id).visible);
}

TEST_F(DockManagerTest, EachShowAndHideOfAPanelIsToldOnceItHasHappened)
{
    AppSettings settings;
    settings.docks = {dock("Left", E::left, true)};
    start(settings);
    settle();
    const QUuid id = settings.docks[0].id;
    // Whether the Mini-Dock's panel is on screen, as the manager shows it whenever it tells of a change.
    QList<bool> told;
    onPanelsChanged = [&] {
        const DockPanelController* controller = manager->panelController(id);
        told.append(controller && controller->panel().isVisible());
    };
    pointer.moveTo({0, 540});
    m_clock.advance(0.21);
    EXPECT_EQ(told, QList<bool>({true}));
    m_clock.advance(0.5);
    pointer.moveTo({900, 540});
    m_clock.advance(0.41);
    ASSERT_FALSE(panelOf(id).visible);
    EXPECT_EQ(told, QList<bool>({true, false}));

    // An apply that takes the panel away tells of it too.
    manager->toggleDock(id);
    EXPECT_EQ(told.last(), true);
    told.clear();
    manager->apply(AppSettings {});
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.last(), false);
}

// No pointer event at all: the one shared poll of the pointer alone finds the strip, and the delays run as
// with events. The poll looks every 0.08 s while only the strips watch, faster only while a panel shows.
TEST_F(DockManagerTest, TheSharedPollAloneTriggersAfterTheDelay)
{
    AppSettings settings;
    settings.docks = {dock("Left", E::left, true), dock("Right", E::right, true)};
    start(settings);
    settle();
    const QUuid left = settings.docks[0].id;
    const QUuid right = settings.docks[1].id;
    EXPECT_EQ(pointer.pollCount(), 2) << "one poll handler per edge";
    EXPECT_EQ(pointer.pollIntervalMs(), 80) << "one timer at the strips' 0.08 s";

    pointer.place({0, 540});
    pointer.tickPolls();
    m_clock.advance(0.19);
    EXPECT_FALSE(panelOf(left).visible);
    m_clock.advance(0.02);
    EXPECT_TRUE(panelOf(left).visible);
    EXPECT_FALSE(panelOf(right).visible);
    EXPECT_EQ(pointer.pollIntervalMs(), DockPanelController::globalMonitorIntervalMs);

    pointer.place({900, 540});
    pointer.tickPolls();
    m_clock.advance(0.41);
    EXPECT_FALSE(panelOf(left).visible) << "leaving the strip hides after the auto-hide delay";
    EXPECT_EQ(pointer.pollIntervalMs(), 80) << "back to the strips' pace once the panel is gone";
}

TEST_F(DockManagerTest, EnablingADockShowsItOnceThenItHides)
{
    AppSettings settings;
    settings.docks = {dock("Left", E::left, false)};
    start(settings);
    const QUuid id = settings.docks[0].id;
    EXPECT_FALSE(manager->panelController(id));
    store->setMiniDockEnabled(id, true);
    settle();
    ASSERT_TRUE(manager->panelController(id));
    EXPECT_TRUE(panelOf(id).visible);
    m_clock.advance(0.41);
    EXPECT_FALSE(panelOf(id).visible);
}

TEST_F(DockManagerTest, ChangesAreCoalescedIntoOneApplyOfTheLastRecord)
{
    AppSettings settings;
    settings.docks = {dock("Left", E::left, true)};
    start(settings);
    settle();
    const size_t before = panels.records().size();
    for (int i = 0; i < 3; ++i) {
        AppSettings changed = store->settings();
        changed.docks[0].name = QStringLiteral("Left %1").arg(i);
        store->setSettings(changed);
        drainEvents();
        m_clock.advance(0.1);
    }
    EXPECT_EQ(panels.records().size(), before) << "nothing applied within the burst";
    m_clock.advance(0.1);
    EXPECT_EQ(panels.records().size(), before + 1);
    EXPECT_EQ(manager->lastAppliedSettings()->docks[0].name, QStringLiteral("Left 2"));
    m_clock.advance(5);
    EXPECT_EQ(panels.records().size(), before + 1);
}

TEST_F(DockManagerTest, PinnedPanelStaysPinnedAcrossApplies)
{
    AppSettings settings;
    settings.docks = {dock("Left", E::left, true)};
    start(settings);
    const QUuid id = settings.docks[0].id;
    EXPECT_TRUE(manager->toggleDock(id));
    EXPECT_TRUE(manager->panelController(id)->isPinnedOpen());
    for (int i = 0; i < 3; ++i)
        manager->apply(store->settings());
    EXPECT_TRUE(manager->panelController(id)->isPinnedOpen());
    EXPECT_TRUE(panelOf(id).visible);
    m_clock.advance(10);
    EXPECT_TRUE(panelOf(id).visible);
    EXPECT_TRUE(manager->toggleDock(id));
    EXPECT_FALSE(panelOf(id).visible);

    const QUuid unknown = QUuid::createUuid();
    EXPECT_FALSE(manager->toggleDock(unknown));
    EXPECT_FALSE(manager->hideDock(unknown));
}

// An apply builds the panels of the Mini-Docks that changed and keeps the others as they are.
TEST_F(DockManagerTest, OnlyChangedPanelsAreBuilt)
{
    AppSettings settings;
    const LumarelConfig left = dock("Left", E::left, true);
    const LumarelConfig right = dock("Right", E::right, true);
    const LumarelConfig off = dock("Off", E::bottom, false);
    settings.docks = {left, right, off};
    start(settings);
    settle();
    const auto built = [&] { return panels.records().size(); };
    const size_t atStart = built();
    DockPanelController* const rightPanel = manager->panelController(right.id);
    ASSERT_TRUE(manager->toggleDock(right.id));

    manager->sendItemEdit({ItemEdit::Kind::remove, left.id, left.items[0]});
    EXPECT_EQ(built(), atStart + 1) << "the edited panel, once and at once";
    settle();
    EXPECT_EQ(built(), atStart + 1) << "the same record arriving from the store builds nothing";
    EXPECT_EQ(manager->panelController(right.id), rightPanel) << "the other panel is kept";
    EXPECT_EQ(rightPanel->allDocks()[0].items.size(), 1) << "and knows of the change";
    EXPECT_TRUE(panelOf(right.id).visible);
    EXPECT_TRUE(rightPanel->isPinnedOpen());

    manager->apply(store->settings());
    EXPECT_EQ(built(), atStart + 1) << "unchanged configurations build nothing";

    ASSERT_TRUE(store->renameMiniDock(off.id, QStringLiteral("Renamed")));
    settle();
    EXPECT_EQ(built(), atStart + 1) << "an inactive Mini-Dock's change builds nothing";
    EXPECT_EQ(rightPanel->allDocks()[2].name, QStringLiteral("Renamed"));
    EXPECT_EQ(manager->panelControllerIDs(), QList<QUuid>({left.id, right.id}));
    EXPECT_EQ(manager->edgeMonitorIDs().size(), 2);
}

TEST_F(DockManagerTest, TornDownControllersAreReleasedLater)
{
    AppSettings settings;
    settings.docks = {dock("Left", E::left, true)};
    start(settings);
    QPointer<DockPanelController> old(manager->panelController(settings.docks[0].id));
    QPointer<EdgeMonitor> oldMonitor(manager->edgeMonitor(settings.docks[0].id));
    AppSettings changed = store->settings();
    changed.docks[0].iconSize = 64;
    manager->apply(changed);
    EXPECT_TRUE(old) << "not deleted inside the apply";
    EXPECT_TRUE(waitUntil([&] { return old.isNull() && oldMonitor.isNull(); }));
    EXPECT_NE(manager->panelController(settings.docks[0].id), nullptr);
}

TEST_F(DockManagerTest, AccessibilityOverrideReachesThePanels)
{
    AppSettings settings;
    settings.docks = {dock("Left", E::left, true)};
    settings.accessibilityOverride = AccessibilityOverrideSettings {true, true, false, true};
    start(settings);
    const LumarelConfig& config = manager->panelController(settings.docks[0].id)->config();
    EXPECT_EQ(config.accessibilityIconSizeOverride, true);
    EXPECT_EQ(config.accessibilityLabelsOverride, false);
    EXPECT_EQ(config.speakLabelsOnHoverOverride, true);
    EXPECT_EQ(
        manager->panelController(settings.docks[0].id)->allDocks()[0].accessibilityIconSizeOverride, true);
}

// ---- Temporary activation and the editing preview

TEST_F(DockManagerTest, SameTemporarySetOrEditingStateSchedulesNothing)
{
    AppSettings settings;
    settings.docks = {dock("A", E::left, false)};
    start(settings);
    settle();
    const QSet<QUuid> set {settings.docks[0].id};
    manager->setTemporarilyActiveDockIDs(set);
    EXPECT_TRUE(manager->hasPendingApply());
    m_clock.advance(0.2);
    manager->setTemporarilyActiveDockIDs(set);
    EXPECT_FALSE(manager->hasPendingApply());

    manager->setEditingDock(std::nullopt, false);
    EXPECT_FALSE(manager->hasPendingApply());
    manager->setEditingDock(std::nullopt, true);
    EXPECT_FALSE(manager->showsEditingDock()) << "no preview without a Mini-Dock";
}

TEST_F(DockManagerTest, PreviewIsPinnedDisplayOnlyWithoutStrip)
{
    AppSettings settings;
    LumarelConfig edited = dock("Edited", E::left, false);
    settings.docks = {edited};
    start(settings);
    EXPECT_FALSE(manager->panelController(edited.id));
    manager->setEditingDock(edited.id, false);
    settle();
    EXPECT_FALSE(manager->panelController(edited.id)) << "no preview: a disabled dock stays without panel";
    EXPECT_TRUE(outline->visible) << "the outline is shown while editing";
    EXPECT_EQ(outline->frame, QRectF(0, 96, 3, 888));

    manager->setEditingDock(edited.id, true);
    settle();
    DockPanelController* preview = manager->panelController(edited.id);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isEditingPreview());
    EXPECT_TRUE(preview->isPinnedOpen());
    EXPECT_TRUE(panelOf(edited.id).visible);
    EXPECT_TRUE(panelOf(edited.id).ignoresMouseEvents);
    EXPECT_FALSE(manager->edgeMonitor(edited.id));
    m_clock.advance(10);
    EXPECT_TRUE(panelOf(edited.id).visible);

    manager->setEditingDock(edited.id, false);
    settle();
    EXPECT_FALSE(manager->panelController(edited.id)) << "the preview's panel simply disappears";
    EXPECT_TRUE(outline->visible);

    manager->setEditingDock(std::nullopt, false);
    settle();
    EXPECT_FALSE(outline->visible);
}

TEST_F(DockManagerTest, ActiveDockShowsOnceMoreWhenItsPreviewEndsThenHides)
{
    AppSettings settings;
    LumarelConfig edited = dock("Edited", E::left, true);
    settings.docks = {edited};
    start(settings);
    manager->setEditingDock(edited.id, true);
    settle();
    ASSERT_TRUE(manager->panelController(edited.id)->isEditingPreview());
    manager->setEditingDock(edited.id, false);
    settle();
    DockPanelController* after = manager->panelController(edited.id);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->isEditingPreview());
    EXPECT_FALSE(after->isPinnedOpen()) << "pinned only as the preview";
    EXPECT_TRUE(manager->edgeMonitor(edited.id));
    EXPECT_TRUE(panelOf(edited.id).visible);
    EXPECT_FALSE(panelOf(edited.id).ignoresMouseEvents);
    m_clock.advance(0.41);
    EXPECT_FALSE(panelOf(edited.id).visible);
}

TEST_F(DockManagerTest, RevealShowsPinnedAndEndsAfterTheDuration)
{
    AppSettings settings;
    settings.docks = {dock("A", E::left, true)};
    start(settings);
    settle();
    const QUuid id = settings.docks[0].id;
    manager->revealDockTemporarily(id, 3.0);
    m_clock.advance(0.15);
    EXPECT_TRUE(manager->panelController(id)->isPinnedOpen());
    EXPECT_TRUE(panelOf(id).visible);
    m_clock.advance(0.05); // the apply of the changed set
    EXPECT_TRUE(manager->panelController(id)->isPinnedOpen());
    EXPECT_TRUE(panelOf(id).visible);
    m_clock.advance(1.0);
    manager->revealDockTemporarily(id, 3.0); // restarts the period
    m_clock.advance(2.9);
    EXPECT_TRUE(panelOf(id).visible);
    m_clock.advance(0.11);
    EXPECT_FALSE(panelOf(id).visible);
    EXPECT_FALSE(manager->temporarilyActiveDockIDs().contains(id));
}

TEST_F(DockManagerTest, RevealOfADisabledDockShowsOnceItsPanelExists)
{
    AppSettings settings;
    settings.docks = {dock("Hidden", E::right, false)};
    start(settings);
    settle();
    const QUuid id = settings.docks[0].id;
    manager->revealDockTemporarily(id, 3.0);
    m_clock.advance(0.15);
    EXPECT_FALSE(manager->panelController(id)) << "no panel yet when the pinned show runs";
    m_clock.advance(0.05);
    ASSERT_TRUE(manager->panelController(id));
    EXPECT_TRUE(manager->panelController(id)->isPinnedOpen());
    EXPECT_TRUE(panelOf(id).visible);
    m_clock.advance(2.81);
    EXPECT_FALSE(panelOf(id).visible);
    m_clock.advance(0.2);
    EXPECT_FALSE(manager->panelController(id));
}

TEST_F(DockManagerTest, RevealOfAnUnknownOrShiftDockNeverShows)
{
    AppSettings settings;
    LumarelConfig shift = dock("Shift", E::left, true);
    shift.isShiftItemsDock = true;
    settings.docks = {shift};
    start(settings);
    manager->revealDockTemporarily(QUuid::createUuid(), 3.0);
    EXPECT_FALSE(manager->hasPendingApply());
    manager->revealDockTemporarily(shift.id, 3.0);
    m_clock.advance(3.5);
    EXPECT_FALSE(manager->panelController(shift.id));
    EXPECT_TRUE(manager->temporarilyActiveDockIDs().isEmpty());
}

// ---- Item edits

class ItemEdits : public DockManagerTest
{
protected:
    void SetUp() override
    {
        DockManagerTest::SetUp();
        folder = item("Folder", DockItemKind::folder);
        inner = item("Inner", DockItemKind::folder);
        deep = item("Deep");
        inner.childItems = QList<DockItem> {deep};
        folder.childItems = QList<DockItem> {inner};
        clip = item("Clip", DockItemKind::clipping);
        LumarelConfig config = dock("Work", E::left, true);
        config.items = {item("First"), folder, clip};
        dockID = config.id;
        AppSettings settings;
        settings.docks = {config};
        start(settings);
        settle();
    }

    const QList<DockItem>& items() const { return store->settings().docks[0].items; }

    void edit(ItemEdit::Kind kind, const DockItem& target) { manager->sendItemEdit({kind, dockID, target}); }
    void setIcon(const std::optional<QString>& png, const DockItem& target, std::optional<QUuid> dock = {})
    {
        ItemEdit icon {ItemEdit::Kind::setCustomIcon, dock.value_or(dockID), target};
        icon.customIconPNGBase64 = png;
        manager->sendItemEdit(icon);
    }
    void setClippingText(const QString& text, const DockItem& target)
    {
        ItemEdit clipping {ItemEdit::Kind::setClippingText, dockID, target};
        clipping.text = text;
        manager->sendItemEdit(clipping);
    }

    DockItem folder, inner, deep, clip;
    QUuid dockID;
};

TEST_F(ItemEdits, RemoveFindsNestedItemsAndStoresNothingWhenAbsent)
{
    manager->sendItemEdit({ItemEdit::Kind::remove, dockID, deep});
    EXPECT_EQ(items()[1].childItems->at(0).childItems, QList<DockItem> {});
    const AppSettings before = store->settings();
    const size_t panelCount = panels.records().size();
    manager->sendItemEdit({ItemEdit::Kind::remove, dockID, item("Nowhere")});
    EXPECT_EQ(store->settings(), before);
    EXPECT_EQ(panels.records().size(), panelCount);
    manager->sendItemEdit({ItemEdit::Kind::remove, dockID, clip});
    EXPECT_EQ(items().size(), 2);
}

TEST_F(ItemEdits, AnEditAppliesAtOnceAndCancelsThePendingApply)
{
    AppSettings renamed = store->settings();
    renamed.docks[0].name = QStringLiteral("Renamed");
    store->setSettings(renamed);
    drainEvents();
    EXPECT_TRUE(manager->hasPendingApply());
    manager->sendItemEdit({ItemEdit::Kind::remove, dockID, clip});
    EXPECT_FALSE(manager->hasPendingApply());
    EXPECT_EQ(manager->panelController(dockID)->config().items.size(), 2);
}

TEST_F(ItemEdits, FolderToggles)
{
    DockItem stored = items()[1];
    stored.openWith = DockItemOpenWith::bbedit;
    stored.openWithApplicationPath = QStringLiteral("/opt/bbedit");
    AppSettings withBBEdit = store->settings();
    withBBEdit.docks[0].items[1] = stored;
    store->setSettings(withBBEdit);

    edit(ItemEdit::Kind::toggleAutomationFolder, items()[1]);
    EXPECT_EQ(items()[1].folderDisplayMode, DockItemFolderDisplayMode::automationMenu);
    EXPECT_FALSE(items()[1].openWith) << "automation clears the BBEdit choice";
    EXPECT_FALSE(items()[1].openWithApplicationPath);

    edit(ItemEdit::Kind::toggleBBEditProjectFolder, items()[1]);
    EXPECT_EQ(items()[1].openWith, DockItemOpenWith::bbedit);
    EXPECT_EQ(items()[1].folderDisplayMode, DockItemFolderDisplayMode::flyout);
    edit(ItemEdit::Kind::toggleBBEditProjectFolder, items()[1]);
    EXPECT_FALSE(items()[1].openWith);

    const AppSettings before = store->settings();
    edit(ItemEdit::Kind::toggleAutomationFolder, items()[0]); // an application, not a folder
    edit(ItemEdit::Kind::toggleAutomationFolder, inner); // not at the top level
    EXPECT_EQ(store->settings(), before);
}

TEST_F(ItemEdits, RealFolderGate)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Plain"));
    QDir(dir.path()).mkpath(QStringLiteral("Tool.app"));
    DockItem plain = item("Plain", DockItemKind::file);
    plain.target = dir.path() + QStringLiteral("/Plain");
    DockItem package = item("Tool", DockItemKind::file);
    package.target = dir.path() + QStringLiteral("/Tool.app");
    DockItem missing = item("Missing", DockItemKind::file);
    EXPECT_TRUE(isFolderTarget(plain));
    EXPECT_FALSE(isFolderTarget(package));
    EXPECT_FALSE(isFolderTarget(missing));

    manager->insertItems(plain, dockID, std::nullopt);
    manager->insertItems(package, dockID, std::nullopt);
    edit(ItemEdit::Kind::toggleAutomationFolder, plain);
    edit(ItemEdit::Kind::toggleAutomationFolder, package);
    EXPECT_EQ(items()[3].folderDisplayMode, DockItemFolderDisplayMode::automationMenu);
    EXPECT_FALSE(items()[4].folderDisplayMode);
}

TEST_F(ItemEdits, CustomIconAndClippingTextAnywhereInTheTree)
{
    setIcon(QStringLiteral("iVBOR"), deep);
    EXPECT_EQ(items()[1].childItems->at(0).childItems->at(0).customIconDataBase64, QStringLiteral("iVBOR"));
    DockItem withIcon = items()[1].childItems->at(0).childItems->at(0);
    setIcon(std::nullopt, withIcon);
    EXPECT_FALSE(items()[1].childItems->at(0).childItems->at(0).customIconDataBase64);

    setClippingText(QStringLiteral("new text"), clip);
    EXPECT_EQ(items()[2].target, QStringLiteral("new text"));
    const AppSettings before = store->settings();
    setClippingText(QStringLiteral("x"), items()[0]);
    setIcon(QStringLiteral("x"), item("Nowhere"));
    setIcon(QStringLiteral("x"), deep, QUuid::createUuid());
    EXPECT_EQ(store->settings(), before);
}

TEST_F(ItemEdits, InsertBeforeASlotOrAtTheEnd)
{
    manager->insertItems(item("BeforeClip"), dockID, clip.id);
    manager->insertItems(item("Unknown"), dockID, QUuid::createUuid());
    manager->insertItems(item("End"), dockID, std::nullopt);
    QStringList titles;
    for (const DockItem& i : items())
        titles << i.title;
    EXPECT_EQ(titles, QStringList({"First", "Folder", "BeforeClip", "Clip", "Unknown", "End"}));
}

TEST_F(ItemEdits, DroppedFilesArriveInOrderOnceEachBeforeTheSlot)
{
    manager->insertDroppedFiles(
        {QUrl::fromLocalFile("/tmp/a.txt"), QUrl("https://example.com/x"), QUrl::fromLocalFile("/tmp/b.txt"),
            QUrl::fromLocalFile("/tmp/./a.txt"), QUrl::fromLocalFile("/tmp/c.txt")},
        dockID, clip.id);
    EXPECT_TRUE(waitUntil([&] { return items().size() == 6; }));
    QStringList titles;
    for (const DockItem& i : items())
        titles << i.title;
    EXPECT_EQ(titles, QStringList({"First", "Folder", "a.txt", "b.txt", "c.txt", "Clip"}));

    manager->addDroppedFilesIntoFolder({QUrl::fromLocalFile("/tmp/d.txt")}, inner.id, dockID);
    EXPECT_TRUE(waitUntil([&] { return items()[1].childItems->at(0).childItems->size() == 2; }));
    const AppSettings before = store->settings();
    manager->addDroppedFilesIntoFolder({QUrl::fromLocalFile("/tmp/e.txt")}, clip.id, dockID);
    drainEvents();
    EXPECT_EQ(store->settings(), before) << "a clipping is no folder";
}

TEST_F(ItemEdits, InternalDropThatMovesNothingLogsAndFails)
{
    LogCapture log;
    beginInternalItemDrag(m_drag.record, deep.id, dockID, {});
    EXPECT_FALSE(manager->handleDroppedProviders({}, dockID, std::nullopt, true));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Lumarel internal drop failed: item=%1 source=%2 destination=%2 before=end")
            .arg(deep.id.toString(QUuid::WithoutBraces).toUpper(),
                dockID.toString(QUuid::WithoutBraces).toUpper())));
    EXPECT_FALSE(m_drag.record.draggedItemID) << "the record is cleared";

    moveSucceeds = true;
    beginInternalItemDrag(m_drag.record, deep.id, dockID, {});
    EXPECT_FALSE(manager->dropDraggedItemsIntoFolder(deep.id, dockID)) << "onto itself";
    EXPECT_TRUE(m_drag.record.draggedItemID) << "not cleared then";
    EXPECT_TRUE(manager->dropDraggedItemsIntoFolder(inner.id, dockID));
    EXPECT_FALSE(m_drag.record.draggedItemID);
    EXPECT_FALSE(manager->dropDraggedItemsIntoFolder(inner.id, dockID)) << "no drag recorded";
}

// What a panel's item views and menus send arrives at the manager's sink, which acts on the item of the
// Mini-Dock the action names, also after the edits before it have rebuilt the panel.
TEST_F(ItemEdits, PanelActionsReachTheStoreAndServices)
{
    ItemActionSink* sink = panelOf(dockID).content->actions;
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink, &manager->itemActionSink());

    LumarelConfig other = dock("Other", E::left, false);
    AppSettings settings = store->settings();
    settings.docks.append(other);
    // The first item a web link, whose icon the store fetches (recorded, nothing found).
    settings.docks[0].items[0].kind = DockItemKind::url;
    settings.docks[0].items[0].target = QStringLiteral("https://first.example/");
    store->setSettings(settings);
    QStringList fetched;
    store->setFaviconFetch([&fetched](const QString& target) -> QCoro::Task<std::optional<QString>> {
        fetched.append(target);
        co_return std::nullopt;
    });
    const auto on = [this](ItemAction::Kind kind, const DockItem& target) {
        return ItemAction {kind, target, dockID};
    };
    ItemAction openAll = on(ItemAction::Kind::openAll, clip);
    openAll.dockItems = items();
    const auto change = [this](ItemEdit::Kind kind, const DockItem& target) {
        return ItemEdit {kind, dockID, target};
    };
    ItemEdit icon = change(ItemEdit::Kind::setCustomIcon, deep);
    icon.customIconPNGBase64 = QStringLiteral("iVBOR");
    ItemEdit text = change(ItemEdit::Kind::setClippingText, clip);
    text.text = QStringLiteral("new text");
    ItemAction enable = on(ItemAction::Kind::toggleDockActivation, clip);
    enable.targetDockID = other.id;
    const auto otherEnabled = [&] {
        for (const LumarelConfig& config : store->settings().docks)
            if (config.id == other.id)
                return config.isEnabled;
        return false;
    };

    struct Case
    {
        const char* name;
        ItemAction action;
        QStringList calls;
        std::function<bool()> stored;
    };
    const Case cases[] = {
        {"open", on(ItemAction::Kind::open, items()[0]), {"open First"}, {}},
        {"open all", openAll, {"open all", "open First", "open Folder", "open Clip"}, {}},
        {"Automator", on(ItemAction::Kind::editInAutomator, items()[0]), {"automator First"}, {}},
        {"reveal", on(ItemAction::Kind::revealInFinder, folder), {"reveal Folder"}, {}},
        {"refresh icon", change(ItemEdit::Kind::refreshFavicon, items()[0]), {},
            [&] { return fetched == QStringList {QStringLiteral("https://first.example/")}; }},
        {"reload script", on(ItemAction::Kind::reloadAppleScript, items()[0]), {},
            [&] { return items()[0].scriptSource == QStringLiteral("say 1"); }},
        {"automation folder", change(ItemEdit::Kind::toggleAutomationFolder, folder), {},
            [&] { return items()[1].folderDisplayMode == DockItemFolderDisplayMode::automationMenu; }},
        {"BBEdit folder", change(ItemEdit::Kind::toggleBBEditProjectFolder, items()[1]), {},
            [&] { return items()[1].openWith == DockItemOpenWith::bbedit; }},
        {"custom icon", icon, {},
            [&] {
                return items()[1].childItems->at(0).childItems->at(0).customIconDataBase64
                    == QStringLiteral("iVBOR");
            }},
        {"clipping text", text, {}, [&] { return items()[2].target == QStringLiteral("new text"); }},
        {"Mini-Dock activation", enable, {}, otherEnabled},
        {"remove", change(ItemEdit::Kind::remove, clip), {}, [&] { return items().size() == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        sink->perform(c.action);
        EXPECT_EQ(calls, c.calls);
        if (c.stored) {
            EXPECT_TRUE(c.stored());
        }
    }

    // The sink goes with the manager; views that outlive it find none.
    const QPointer<ItemActionSink> held(sink);
    manager.reset();
    EXPECT_TRUE(held.isNull());
}

TEST_F(DockManagerTest, InternalDropFromAnotherDockCopiesOrMovesWithOption)
{
    useStoreOperations = true;
    LumarelConfig source = dock("Source", E::left, true);
    LumarelConfig target = dock("Target", E::right, true);
    AppSettings settings;
    settings.docks = {source, target};
    start(settings);
    const DockItem dragged = source.items.at(0);
    const auto itemsOf = [&](const QUuid& id) {
        for (const LumarelConfig& config : store->settings().docks)
            if (config.id == id)
                return config.items;
        return QList<DockItem> {};
    };

    beginInternalItemDrag(m_drag.record, dragged.id, source.id, {});
    EXPECT_TRUE(manager->handleDroppedProviders({}, target.id, target.items.at(0).id, true));
    ASSERT_EQ(itemsOf(target.id).size(), 3);
    EXPECT_EQ(itemsOf(target.id).at(0).title, dragged.title) << "before the slot's item";
    EXPECT_NE(itemsOf(target.id).at(0).id, dragged.id) << "a copy has a fresh id";
    EXPECT_EQ(itemsOf(source.id).size(), 2);

    beginInternalItemDrag(m_drag.record, dragged.id, source.id, {});
    setOptionHeldAtDrop(m_drag.record, Qt::AltModifier);
    EXPECT_TRUE(manager->handleDroppedProviders({}, target.id, std::nullopt, true));
    EXPECT_EQ(itemsOf(target.id).last().id, dragged.id) << "Option moves the item itself";
    EXPECT_EQ(itemsOf(source.id).size(), 1);
}

} // namespace

} // namespace lumarel

namespace lumarel {
namespace {

// A drop is reported as taken only when some load gave something to insert.
TEST_F(ItemEdits, DropOutcomeFollowsTheLoads)
{
    struct Case
    {
        const char* name;
        std::function<void(QMimeData&)> fill;
        bool taken;
    };
    const QList<Case> cases = {
        {"blank text", [](QMimeData& d) { d.setText(QStringLiteral("   \n")); }, false},
        {"text", [](QMimeData& d) { d.setText(QStringLiteral("https://example.com/page")); }, true},
        {"file", [](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dropped.txt"))}); },
            true},
        {"web link", [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://example.com/"))}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(manager->handleDroppedProviders(
                      MimeItemProvider::providersFor(data), dockID, std::nullopt, false),
            c.taken);
    }
}

// The name of an item made from dropped text is asked without holding the program: the item is stored
// once the name is answered, at the slot it was dropped on, and only if its Mini-Dock is still there: if a
// script deleted it meanwhile, the user is told.
TEST_F(ItemEdits, DroppedTextIsStoredOnceNamedAndOnlyWhileItsMiniDockIsThere)
{
    namePresenter.answers.keepOpen();
    const auto drop = [&](const std::optional<QUuid>& before) {
        QMimeData data;
        data.setText(QStringLiteral("https://example.com/page"));
        const qsizetype open = namePresenter.answers.openCount();
        EXPECT_TRUE(
            manager->handleDroppedProviders(MimeItemProvider::providersFor(data), dockID, before, false));
        EXPECT_TRUE(waitUntil([&] { return namePresenter.answers.openCount() == open + 1; }));
    };

    drop(clip.id);
    EXPECT_EQ(items().size(), 3) << "nothing is stored before the answer";
    namePresenter.answers.answerOpen(QStringLiteral("Page"));
    ASSERT_EQ(items().size(), 4);
    EXPECT_EQ(items()[2].title, QStringLiteral("Page"));
    EXPECT_EQ(items()[2].target, QStringLiteral("https://example.com/page"));
    EXPECT_TRUE(alerts.alerts().isEmpty());

    drop(std::nullopt);
    store->setSettings(AppSettings {});
    drainEvents();
    namePresenter.answers.answerOpen(QStringLiteral("Late"));
    drainEvents();
    EXPECT_TRUE(store->settings().docks.isEmpty()) << "the Mini-Dock that went is not made again";
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(alerts.alerts().at(0).messageText, QStringLiteral("Edit Failed"));
    EXPECT_EQ(alerts.alerts().at(0).informativeText, QStringLiteral("The Mini-Dock no longer exists."));
}

} // namespace
} // namespace lumarel
