#include "docks/DockPanelController.h"

#include "docks/DragState.h"

#include "FakeDockPanel.h"
#include "FakeMouseUpMonitors.h"
#include "launcher/WebsiteChangeMonitorService.h"
#include "platform/ScreenGeometry.h"
#include "support/EventLoop.h"
#include "support/FakeClock.h"
#include "support/FakePointerState.h"
#include "support/ModelBuilders.h"
#include "support/RecordingItemActionSink.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

class CountingWebsiteMonitor final : public WebsiteChangeMonitorService
{
public:
    void checkMonitoredItems(const LumarelConfig& config) override { checked.append(config.id); }
    QList<QUuid> checked;
};

DockItem app(const QString& title)
{
    return makeItem(DockItemKind::application, title,
        QStringLiteral("/usr/share/applications/%1.desktop").arg(title.toLower()));
}

LumarelConfig fiveApps(ScreenEdge edge)
{
    LumarelConfig config = makeMiniDock(QStringLiteral("Tools"), edge);
    config.isEnabled = true;
    config.autoSizeIcons = false;
    config.iconSize = 48;
    config.triggerDelay = 0.2;
    config.autoHideDelay = 0.4;
    for (const char* title : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"})
        config.items.append(app(QString::fromLatin1(title)));
    return config;
}

// One controller on a 1920 x 1080 screen (all of it visible) with a fake pointer, clock and panel.
class PanelControllerTest : public ::testing::Test
{
protected:
    void make(LumarelConfig config)
    {
        m_config = config;
        DockPanelServices services {drag};
        services.makePanel = panels.function();
        services.pointer = &pointer;
        services.screens = &screens;
        services.clock = &clock;
        services.mouseUpMonitors = &mouseUps;
        services.websiteMonitor = &website;
        services.environment = [this] {
            EffectiveConfigEnvironment env;
            env.visibleHeight = [] { return std::optional<double>(1080); };
            env.defaultMailApplication = [] { return std::optional<QString>(); };
            env.programPath = [] { return QStringLiteral("/opt/lumarel/bin/lumarel"); };
            return env;
        };
        services.actions = &sink;
        controller = std::make_unique<DockPanelController>(
            config, QList<LumarelConfig> {config}, QSet<QUuid> {config.id}, services);
    }

    FakeDockPanelRecord& panel() { return *panels.records().back(); }
    bool visible() { return panel().visible; }
    QPointF outside() const { return {900, 540}; }
    QPointF inside() const { return {50, 540}; }

    FakePointerState pointer;
    FixedScreenGeometry screens {{QRect(0, 0, 1920, 1080)}};
    FakeClock clock;
    FakeMouseUpMonitors mouseUps;
    DragState drag;
    FakePanelFactory panels;
    CountingWebsiteMonitor website;
    RecordingItemActionSink sink;
    std::unique_ptr<DockPanelController> controller;
    LumarelConfig m_config;
};

enum class Op
{
    enter, // the edge monitor's enter: scheduleShow
    exit, // the edge monitor's exit: scheduleHide
    wait,
    outside, // a pointer move outside the item area
    inside,
    menuOpen,
    menuClose,
    pin,
    unpin,
    expectShown,
    expectHidden,
};

struct Step
{
    Op op;
    double seconds = 0;
};

struct SequenceCase
{
    const char* name;
    double triggerDelay;
    double autoHideDelay;
    std::vector<Step> steps;
};

class ShowHideSequences : public PanelControllerTest, public ::testing::WithParamInterface<SequenceCase>
{ };

TEST_P(ShowHideSequences, FollowTheRules)
{
    const SequenceCase& c = GetParam();
    LumarelConfig config = fiveApps(ScreenEdge::left);
    config.triggerDelay = c.triggerDelay;
    config.autoHideDelay = c.autoHideDelay;
    pointer.place(outside());
    make(config);
    int index = 0;
    for (const Step& step : c.steps) {
        SCOPED_TRACE(::testing::Message() << "step " << index++);
        switch (step.op) {
        case Op::enter:
            controller->scheduleShow();
            break;
        case Op::exit:
            controller->scheduleHide();
            break;
        case Op::wait:
            clock.advance(step.seconds);
            break;
        case Op::outside:
            pointer.moveTo(outside());
            break;
        case Op::inside:
            pointer.moveTo(inside());
            break;
        case Op::menuOpen:
            controller->menuWillOpen();
            break;
        case Op::menuClose:
            controller->menuDidClose();
            break;
        case Op::pin:
            controller->setPinnedOpen(true);
            break;
        case Op::unpin:
            controller->setPinnedOpen(false);
            break;
        case Op::expectShown:
            EXPECT_TRUE(visible());
            break;
        case Op::expectHidden:
            EXPECT_FALSE(visible());
            break;
        }
    }
}

Step wait(double seconds)
{
    return {Op::wait, seconds};
}
const Step enter {Op::enter}, exitStrip {Op::exit}, out {Op::outside}, in {Op::inside},
    menuOpen {Op::menuOpen}, menuClose {Op::menuClose}, pin {Op::pin}, unpin {Op::unpin},
    shown {Op::expectShown}, hidden {Op::expectHidden};

INSTANTIATE_TEST_SUITE_P(Table, ShowHideSequences,
    ::testing::Values(
        SequenceCase {"showsAfterTriggerDelay", 0.2, 0.4, {enter, wait(0.19), hidden, wait(0.02), shown}},
        SequenceCase {"zeroTriggerDelayStillWaitsForTheQueue", 0, 0.4, {enter, hidden, wait(0), shown}},
        SequenceCase {
            "leavingBeforeTheDelayCancelsTheShow", 0.2, 0.4, {enter, wait(0.1), exitStrip, wait(1), hidden}},
        SequenceCase {"pinnedPendingShowSurvivesLeaving", 0.2, 0.4,
            {pin, enter, wait(0.1), exitStrip, wait(0.2), shown}},
        SequenceCase {"menuOpenPendingShowSurvivesLeaving", 0.2, 0.4,
            {menuOpen, enter, wait(0.1), exitStrip, wait(0.2), shown}},
        SequenceCase {
            "neverHidesAt999", 0.2, 999, {enter, wait(0.3), shown, exitStrip, out, wait(100), out, shown}},
        SequenceCase {"neverHidesAbove999", 0.2, 5000, {enter, wait(0.6), out, wait(6000), shown}},
        SequenceCase {"leavingTheStripHidesAfterTheDelay", 0.2, 0.4,
            {enter, wait(0.2), wait(0.4), exitStrip, wait(0.39), shown, wait(0.02), hidden}},
        SequenceCase {"tinyDelayHidesAfter50ms", 0.2, 0.03,
            {enter, wait(0.2), wait(0.4), out, wait(0.045), shown, wait(0.01), hidden}},
        SequenceCase {"zeroDelayHidesAfter50ms", 0.2, 0,
            {enter, wait(0.2), wait(0.4), out, wait(0.045), shown, wait(0.01), hidden}},
        SequenceCase {"movingOutsidePostpones", 0.2, 0.4,
            {enter, wait(0.6), out, wait(0.3), out, wait(0.3), out, wait(0.3), shown, wait(0.11), hidden}},
        SequenceCase {"eventsRightAfterShowAreIgnored", 0.2, 0.4,
            {enter, wait(0.2), out, wait(0.3), out, wait(2), shown}},
        SequenceCase {"exitHideDueDuringSuppressionIsDropped", 0.2, 0.1,
            {enter, wait(0.2), exitStrip, wait(0.2), shown, wait(5), shown, out, wait(0.11), hidden}},
        SequenceCase {
            "pointerInsideCancels", 0.2, 0.4, {enter, wait(0.6), out, wait(0.2), in, wait(2), shown}},
        SequenceCase {"menuKeepsThePanelOpen", 0.2, 0.4,
            {enter, wait(0.6), menuOpen, out, exitStrip, wait(30), shown, menuClose, wait(0.39), shown,
                wait(0.02), hidden}},
        SequenceCase {"noHideBefore200msAfterMenuClose", 0.2, 0,
            {enter, wait(0.6), menuOpen, wait(1), menuClose, wait(0.1), shown, out, wait(0.15), shown, out,
                wait(0.06), hidden}},
        SequenceCase {"unpinningAVisiblePanelHidesAfterTheDelay", 0.2, 0.4,
            {pin, enter, wait(0.2), out, wait(1), shown, unpin, wait(0.39), shown, wait(0.02), hidden}},
        SequenceCase {"unpinningWithPointerInsideKeepsIt", 0.2, 0.4,
            {pin, enter, wait(0.2), in, wait(1), unpin, wait(1), shown}},
        SequenceCase {"enterAgainWhileHidePendingCancelsTheHide", 0.2, 0.4,
            {enter, wait(0.6), exitStrip, wait(0.2), enter, wait(1), shown}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase
{
    ScreenEdge edge;
    QRectF frame;
    QRectF interactiveInPanel;
    QRectF interactiveInScreen;
    QPointF slideStart;
};

class PanelPlacement : public PanelControllerTest, public ::testing::WithParamInterface<PlacementCase>
{ };

TEST_P(PanelPlacement, FramesBesideTheEdgeAndSlidesTheLastEightPoints)
{
    const PlacementCase& c = GetParam();
    pointer.place({960, 540});
    make(fiveApps(c.edge));
    controller->show();
    EXPECT_EQ(panel().frame, c.frame);
    EXPECT_EQ(controller->currentInteractiveRectInPanel(), c.interactiveInPanel);
    EXPECT_EQ(controller->interactiveRectInScreen(), c.interactiveInScreen);
    EXPECT_EQ(panel().animationStartOrigin, c.slideStart);
    EXPECT_EQ(panel().alpha, 1);
}

// Left: inset 48 x 0.18 + 8 = 16.64 < 18; item area 80 x 418 centred on the visible height.
INSTANTIATE_TEST_SUITE_P(Edges, PanelPlacement,
    ::testing::Values(
        PlacementCase {ScreenEdge::left, {18, 331, 492, 418}, {0, 0, 80, 418}, {8, 321, 100, 438}, {10, 331}},
        PlacementCase {
            ScreenEdge::right, {1410, 331, 492, 418}, {412, 0, 80, 418}, {1808, 323, 108, 434}, {1418, 331}},
        PlacementCase {
            ScreenEdge::bottom, {571, 10, 778, 266}, {0, 0, 778, 136}, {561, 0, 798, 156}, {571, 2}}));

TEST_F(PanelControllerTest, TallSidePanelSitsTenPointsAboveTheBottom)
{
    LumarelConfig config = fiveApps(ScreenEdge::left);
    for (int i = 0; i < 30; ++i)
        config.items.append(app(QStringLiteral("More%1").arg(i)));
    pointer.place({960, 540});
    make(config);
    controller->show();
    EXPECT_EQ(panel().frame, QRectF(18, 10, 492, 1060));
}

TEST_F(PanelControllerTest, MouseTransparencyFollowsVisibility)
{
    make(fiveApps(ScreenEdge::left));
    EXPECT_TRUE(panel().ignoresMouseEvents) << "a new panel lets clicks through";
    controller->show();
    EXPECT_FALSE(panel().ignoresMouseEvents);
    EXPECT_TRUE(controller->hasPassthroughMonitors());
    controller->hide();
    EXPECT_TRUE(panel().ignoresMouseEvents);
    EXPECT_FALSE(controller->hasPassthroughMonitors());
    EXPECT_FALSE(controller->hasMouseMonitors());
    EXPECT_FALSE(controller->hasShiftMonitors());
    EXPECT_EQ(pointer.monitorCount(), 0);
}

TEST_F(PanelControllerTest, EditingPreviewIsDisplayOnly)
{
    make(fiveApps(ScreenEdge::left));
    controller->setEditingPreview(true);
    controller->setPinnedOpen(true);
    controller->show();
    EXPECT_TRUE(visible());
    EXPECT_TRUE(panel().ignoresMouseEvents);
    pointer.moveTo(inside());
    EXPECT_TRUE(panel().ignoresMouseEvents) << "the passthrough handler keeps a preview transparent";
    pointer.moveTo(outside());
    clock.advance(10);
    EXPECT_TRUE(visible());
}

TEST_F(PanelControllerTest, ShowDuringFadeOutOnlyRefreshes)
{
    panels.holdFadeOuts = true;
    make(fiveApps(ScreenEdge::left));
    controller->show();
    const int contents = panel().contentCount;
    controller->hide();
    EXPECT_TRUE(visible()) << "fading out";
    EXPECT_TRUE(panel().ignoresMouseEvents);
    controller->show();
    EXPECT_EQ(panel().contentCount, contents) << "no rebuild while visible";
    EXPECT_FALSE(panel().ignoresMouseEvents);
    FakeDockPanel::finishFadeOut(panel());
    EXPECT_FALSE(visible());
    EXPECT_TRUE(panel().ignoresMouseEvents);
}

TEST_F(PanelControllerTest, ReleaseWaitsForTheFadeOut)
{
    panels.holdFadeOuts = true;
    make(fiveApps(ScreenEdge::left));
    controller->show();
    QPointer<DockPanelController> guard(controller.release());
    guard->hide();
    guard->releaseWhenHidden();
    drainEvents();
    ASSERT_TRUE(guard) << "still fading";
    FakeDockPanel::finishFadeOut(panel());
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
    EXPECT_TRUE(panel().destroyed);
    EXPECT_EQ(pointer.monitorCount(), 0);
}

TEST_F(PanelControllerTest, ShiftSwapsItemsAndRestoresTheScroll)
{
    make(fiveApps(ScreenEdge::left));
    controller->show();
    EXPECT_EQ(panel().content->initialVerticalScroll, VerticalInitialScroll::centered());
    panel().content->onVerticalScrollOffsetChanged(-40);
    EXPECT_EQ(controller->lastVerticalScrollOffset(), -40);

    pointer.setModifiers(Qt::ShiftModifier);
    EXPECT_TRUE(controller->shiftTemporaryItemsAreShowing());
    EXPECT_EQ(panel().content->config.items.size(), 8) << "three defaults without a mail application";
    EXPECT_EQ(panel().content->config.items.first().title, QStringLiteral("Finder"));
    EXPECT_EQ(panel().content->initialVerticalScroll, VerticalInitialScroll::offset(0));
    panel().content->onVerticalScrollOffsetChanged(-10);
    EXPECT_EQ(controller->lastVerticalScrollOffset(), -40) << "Shift scrolling is not remembered";

    pointer.setModifiers(Qt::NoModifier, true);
    EXPECT_FALSE(controller->shiftTemporaryItemsAreShowing());
    EXPECT_EQ(panel().content->config.items.size(), 5);
    EXPECT_EQ(panel().content->initialVerticalScroll, VerticalInitialScroll::offset(-40));
}

TEST_F(PanelControllerTest, ShiftHeldWhenShowingStartsWithShiftItemsAtTheTop)
{
    make(fiveApps(ScreenEdge::bottom));
    pointer.setModifiers(Qt::ShiftModifier);
    controller->show();
    EXPECT_TRUE(controller->shiftTemporaryItemsAreShowing());
    EXPECT_EQ(panel().content->config.shiftHeaderTitle, QStringLiteral("Tools"));
    // Bottom: 8 items and the 218-point header; the item area widens accordingly.
    EXPECT_EQ(controller->currentInteractiveRectInPanel(), QRectF(0, 0, 16 + 218 + 120 * 8 + 27 * 9, 136));
    controller->hide();
    EXPECT_FALSE(controller->shiftTemporaryItemsAreShowing());
}

// What a show displays is built when the pointer enters the strip, so the show after the delay only maps
// the panel; it is built anew when the Shift key changed meanwhile, and after the panel has shown.
TEST_F(PanelControllerTest, ContentIsBuiltWhileTheTriggerDelayRuns)
{
    make(fiveApps(ScreenEdge::left));
    controller->scheduleShow();
    const int built = panel().contentCount;
    ASSERT_TRUE(panel().content);
    EXPECT_EQ(panel().content->config.items.size(), 5);
    clock.advance(0.2);
    ASSERT_TRUE(visible());
    EXPECT_EQ(panel().contentCount, built) << "the show reuses what the delay built";
    panel().content->onVerticalScrollOffsetChanged(-40);

    // Shown once, the content is not reused: the next show starts centred again.
    controller->hide();
    clock.advance(1);
    ASSERT_FALSE(visible());
    controller->scheduleShow();
    EXPECT_EQ(panel().contentCount, built + 1);
    EXPECT_EQ(panel().content->initialVerticalScroll, VerticalInitialScroll::centered());
    clock.advance(0.2);
    EXPECT_EQ(panel().contentCount, built + 1);

    // Shift pressed during the delay: the show builds the Shift items.
    controller->hide();
    clock.advance(1);
    controller->scheduleShow();
    pointer.setModifiers(Qt::ShiftModifier);
    clock.advance(0.2);
    ASSERT_TRUE(visible());
    EXPECT_EQ(panel().content->config.items.size(), 8) << "three defaults without a mail application";
    EXPECT_EQ(panel().content->initialVerticalScroll, VerticalInitialScroll::offset(0));
}

// While the trigger delay runs the panel is already on screen, unseen and at its slide's start, so the
// show only fades it in; a show that will not come takes it away again.
TEST_F(PanelControllerTest, ThePanelWaitsOnScreenUnseenDuringTheTriggerDelay)
{
    struct Case
    {
        const char* name;
        std::function<void(DockPanelController&)> beforeTheDelayEnds;
        bool shows;
    };
    const std::vector<Case> cases {
        {"the delay runs out", [](DockPanelController&) {}, true},
        {"the pointer leaves the strip", [](DockPanelController& c) { c.scheduleHide(); }, false},
        {"the panel is told to hide", [](DockPanelController& c) { c.hide(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(fiveApps(ScreenEdge::left));
        controller->show();
        const QRectF shownFrame = panel().frame;
        controller->hide();
        clock.advance(1);
        ASSERT_FALSE(visible());
        const int orderOuts = panel().orderOutCount;

        controller->scheduleShow();
        EXPECT_TRUE(panel().mappedUnseen);
        EXPECT_FALSE(visible()) << "an unseen panel counts as hidden";
        EXPECT_EQ(panel().alpha, 0);
        EXPECT_EQ(panel().frame.topLeft(), shownFrame.topLeft() - QPointF(8, 0)) << "where the slide starts";
        EXPECT_TRUE(panel().ignoresMouseEvents);

        clock.advance(0.1);
        c.beforeTheDelayEnds(*controller);
        clock.advance(0.2);
        EXPECT_FALSE(panel().mappedUnseen);
        EXPECT_EQ(visible(), c.shows);
        if (c.shows) {
            EXPECT_EQ(panel().alpha, 1);
            EXPECT_EQ(panel().frame, shownFrame);
        } else {
            EXPECT_EQ(panel().orderOutCount, orderOuts + 1);
        }
    }
}

TEST_F(PanelControllerTest, WebsiteMonitorCheckedOnEachShowFromHidden)
{
    make(fiveApps(ScreenEdge::left));
    controller->show();
    controller->show();
    controller->hide();
    controller->show();
    EXPECT_EQ(website.checked.size(), 2);
}

TEST_F(PanelControllerTest, ContentCallbacksReachTheCurrentHandlers)
{
    make(fiveApps(ScreenEdge::left));
    const DockContentView view = *panel().content;
    QStringList calls;
    controller->onDropIntoFolder = [&](const QUuid&) {
        calls << "folder";
        return true;
    };
    EXPECT_TRUE(view.onDropIntoFolder(QUuid::createUuid()));
    EXPECT_FALSE(view.onDropProviders({}, std::nullopt, false)) << "no handler: refused";
    EXPECT_EQ(calls, QStringList({"folder"}));
    EXPECT_EQ(view.actions, &sink) << "clicks and item menus act through the panel's sink";
    EXPECT_EQ(view.currentDockID, m_config.id);
    EXPECT_EQ(view.internalDragTypeIdentifier, QStringLiteral("com.orlendt.lumarel.dock-item-id"));
    EXPECT_TRUE(view.externalDropState);

    view.onMenuWillOpen();
    EXPECT_TRUE(controller->isMenuOpen());
    view.onMenuDidClose();
    EXPECT_FALSE(controller->isMenuOpen());

    controller.reset();
    EXPECT_FALSE(view.onDropIntoFolder(QUuid::createUuid())) << "the controller is gone";
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(PanelControllerTest, NoScreenLeavesTheFrameAndUsesTheNaturalHeight)
{
    FixedScreenGeometry none {{}};
    DockPanelServices services {drag};
    services.makePanel = panels.function();
    services.pointer = &pointer;
    services.screens = &none;
    services.clock = &clock;
    services.mouseUpMonitors = &mouseUps;
    services.websiteMonitor = &website;
    services.environment = [] { return EffectiveConfigEnvironment {}; };
    LumarelConfig config = fiveApps(ScreenEdge::left);
    for (int i = 0; i < 40; ++i)
        config.items.append(app(QStringLiteral("More%1").arg(i)));
    DockPanelController lonely(config, {config}, {config.id}, services);
    lonely.show();
    EXPECT_TRUE(panels.records().back()->visible);
    EXPECT_EQ(panels.records().back()->frame.topLeft(), QPointF(0, 0));
    EXPECT_EQ(lonely.currentInteractiveRectInPanel().height(), 27 * 46 + 16 + 45 * 48);
}

TEST_F(PanelControllerTest, MonitorsNeverInstalledTwice)
{
    make(fiveApps(ScreenEdge::left));
    controller->show();
    const int count = pointer.monitorCount();
    controller->installMouseMonitors();
    controller->installPassthroughMonitors();
    controller->show();
    EXPECT_EQ(pointer.monitorCount(), count);
    controller->setPinnedOpen(true);
    EXPECT_FALSE(controller->hasMouseMonitors());
}

} // namespace

} // namespace lumarel
