#include "dockview/DockContentWidget.h"
#include "docks/DragState.h"
#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/DockViewsSetup.h"
#include "dockview/FakeApplicationCatalog.h"
#include "dockview/FakeItemContextMenuServices.h"
#include "launcher/ItemActivityState.h"
#include "support/EventLoop.h"
#include "support/FakeApplications.h"
#include "support/FakeClock.h"
#include "support/FakePointerState.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeSpeech.h"
#include "support/ModelBuilders.h"
#include "support/RecordingItemActionSink.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace lumarel {

namespace {

LumarelConfig dock(ScreenEdge edge, int items)
{
    LumarelConfig config = makeMiniDock(QStringLiteral(" Tools "), edge);
    config.iconSize = 48;
    for (int i = 0; i < items; ++i)
        config.items.append(makeItem(DockItemKind::file, QStringLiteral("Item %1").arg(i)));
    return config;
}

// A content widget over fakes, with the root view's callbacks recorded.
class WidgetFixture
{
public:
    explicit WidgetFixture(LumarelConfig config,
        VerticalInitialScroll scroll = VerticalInitialScroll::centered(), QSize size = QSize(492, 400),
        DockItemView::ContextMenuPresenter menu = {})
        : applications(running)
        , speechService(speech)
    {
        DockContentView root;
        root.config = std::move(config);
        root.currentDockID = root.config.id;
        root.initialVerticalScroll = scroll;
        root.actions = &sink;
        sink.onPerform = [this](const ItemAction& action) {
            if (action.kind == ItemAction::Kind::open)
                opened.append(action.item.title);
        };
        root.onVerticalScrollOffsetChanged = [this](double offset) { offsets.append(offset); };
        root.onMenuWillOpen = [this] { menus.append(QStringLiteral("willOpen")); };
        root.onMenuDidClose = [this] { menus.append(QStringLiteral("didClose")); };
        widget = std::make_unique<DockContentWidget>(root, nullptr,
            DockItemView::Services {&applications, &activity, &speechService, &pointer, std::move(menu),
                &desktopApplications, nullptr, &catalog, &clock},
            drag);
        widget->resize(size);
        widget->show();
    }

    QPointF centreOf(int item) const { return widget->contentLayout().itemFrames.at(item).center(); }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons buttons
            = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(widget.get(), &event);
    }
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, modifiers);
    }
    void moveTo(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton); }
    void enter(QPointF at)
    {
        QEnterEvent event(at, widget->mapTo(widget.get(), at), widget->mapToGlobal(at));
        QApplication::sendEvent(widget.get(), &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget.get(), &event);
    }

    // Frames and the long press move only when the test steps them.
    FakeClock clock;
    FakePointerState pointer;
    FakeRunningApplications running;
    ApplicationStateService applications;
    FakeApplications desktopApplications;
    FakeApplicationCatalog catalog;
    ItemActivityState activity;
    FakeSpeech speech;
    AccessibilitySpeechService speechService;
    RecordingItemActionSink sink;
    DragState drag;
    std::unique_ptr<DockContentWidget> widget;
    QStringList opened;
    QList<double> offsets;
    QStringList menus;
};

TEST(DockContentWidgetTest, ClickOpensTheItemUnderThePointer)
{
    WidgetFixture fx(dock(ScreenEdge::bottom, 3), VerticalInitialScroll::centered(), QSize(800, 260));
    fx.click(fx.centreOf(1));
    EXPECT_EQ(fx.opened, QStringList {QStringLiteral("Item 1")});
    // Between items (a slot) and beside the row: nothing.
    fx.click(fx.widget->contentLayout().slots.at(1).rect.center());
    fx.click(QPointF(5, 5));
    EXPECT_EQ(fx.opened.size(), 1);
}

TEST(DockContentWidgetTest, PressOnOneItemReleasedOnAnotherOpensNothing)
{
    WidgetFixture fx(dock(ScreenEdge::left, 3));
    fx.mouse(QEvent::MouseButtonPress, fx.centreOf(0));
    fx.mouse(QEvent::MouseButtonRelease, fx.centreOf(2));
    EXPECT_TRUE(fx.opened.isEmpty());
}

TEST(DockContentWidgetTest, OptionClickRevealsReadingTheCurrentModifiers)
{
    WidgetFixture fx(dock(ScreenEdge::left, 2), VerticalInitialScroll::centered(), QSize(492, 400));
    fx.pointer.setModifiers(Qt::AltModifier);
    fx.click(fx.centreOf(1));
    EXPECT_EQ(fx.sink.titles(ItemAction::Kind::revealInFinder), QStringList {QStringLiteral("Item 1")});
    EXPECT_TRUE(fx.opened.isEmpty());
}

TEST(DockContentWidgetTest, ControlClickShowsTheMenuAndNeverOpens)
{
    QStringList shown;
    const auto menu = [&shown](DockItemView& view, const QPoint&) { shown.append(view.item().title); };
    {
        WidgetFixture fx(
            dock(ScreenEdge::right, 2), VerticalInitialScroll::centered(), QSize(492, 400), menu);
        fx.pointer.setModifiers(Qt::ControlModifier);
        fx.click(fx.centreOf(0), Qt::ControlModifier);
        EXPECT_EQ(shown, QStringList {QStringLiteral("Item 0")});
        EXPECT_EQ(fx.menus, (QStringList {QStringLiteral("willOpen"), QStringLiteral("didClose")}));
        EXPECT_TRUE(fx.opened.isEmpty());

        // The next plain click opens: nothing of the menu's gesture lingers.
        fx.pointer.setModifiers(Qt::NoModifier);
        fx.click(fx.centreOf(0));
        EXPECT_EQ(fx.opened, QStringList {QStringLiteral("Item 0")});

        // The desktop's context-menu button does the same.
        fx.mouse(QEvent::MouseButtonPress, fx.centreOf(1), Qt::RightButton);
        fx.mouse(QEvent::MouseButtonRelease, fx.centreOf(1), Qt::RightButton);
        EXPECT_EQ(shown.size(), 2);
        fx.click(fx.centreOf(1));
        EXPECT_EQ(fx.opened.size(), 2);
    }
}

TEST(DockContentWidgetTest, LongPressShowsTheMenuUnlessThePointerMoves)
{
    QStringList shown;
    const auto menu = [&shown](DockItemView& view, const QPoint&) { shown.append(view.item().title); };
    {
        WidgetFixture fx(dock(ScreenEdge::left, 2), VerticalInitialScroll::centered(), QSize(492, 400), menu);
        fx.mouse(QEvent::MouseButtonPress, fx.centreOf(0));
        fx.clock.advance(0.8);
        EXPECT_TRUE(shown.isEmpty()) << "not yet a long press";
        fx.clock.advance(0.1);
        EXPECT_EQ(shown.size(), 1);
        fx.mouse(QEvent::MouseButtonRelease, fx.centreOf(0));
        EXPECT_EQ(shown, QStringList {QStringLiteral("Item 0")});
        EXPECT_TRUE(fx.opened.isEmpty());
        EXPECT_FALSE(fx.widget->itemView(0).longPressOpenedMenu());
        EXPECT_FALSE(fx.widget->itemView(0).suppressNextPrimaryClick());

        // Moving more than 10 points during the press is no long press; released on the item it is a click.
        fx.mouse(QEvent::MouseButtonPress, fx.centreOf(1));
        fx.mouse(QEvent::MouseMove, fx.centreOf(1) + QPointF(0, 11), Qt::LeftButton);
        fx.clock.advance(5);
        EXPECT_EQ(shown.size(), 1);
        fx.mouse(QEvent::MouseButtonRelease, fx.centreOf(1) + QPointF(0, 11));
        fx.click(fx.centreOf(0));
        EXPECT_EQ(fx.opened, (QStringList {QStringLiteral("Item 1"), QStringLiteral("Item 0")}));
    }
}

TEST(DockContentWidgetTest, AReleaseStillOnItsWayMakesALatePressAClick)
{
    QStringList shown;
    const auto menu = [&shown](DockItemView& view, const QPoint&) { shown.append(view.item().title); };
    WidgetFixture fx(dock(ScreenEdge::left, 2), VerticalInitialScroll::centered(), QSize(492, 400), menu);
    // The program was too busy to read the release before the long press fell due; the display has
    // the button up already.
    fx.mouse(QEvent::MouseButtonPress, fx.centreOf(0));
    fx.pointer.setButtonsHeldNow(Qt::NoButton);
    fx.clock.advance(5);
    EXPECT_TRUE(shown.isEmpty());
    fx.mouse(QEvent::MouseButtonRelease, fx.centreOf(0));
    EXPECT_EQ(fx.opened, QStringList {QStringLiteral("Item 0")});

    // Still held at the display: the long press shows the menu.
    fx.mouse(QEvent::MouseButtonPress, fx.centreOf(1));
    fx.pointer.setButtonsHeldNow(Qt::LeftButton);
    fx.clock.advance(5);
    EXPECT_EQ(shown, QStringList {QStringLiteral("Item 1")});
    fx.mouse(QEvent::MouseButtonRelease, fx.centreOf(1));
    EXPECT_EQ(fx.opened.size(), 1);
}

TEST(DockContentWidgetTest, RightClickWithoutAMenuDoesNotOpen)
{
    WidgetFixture fx(dock(ScreenEdge::left, 1));
    fx.mouse(QEvent::MouseButtonPress, fx.centreOf(0), Qt::RightButton);
    fx.mouse(QEvent::MouseButtonRelease, fx.centreOf(0), Qt::RightButton);
    EXPECT_TRUE(fx.opened.isEmpty());
}

TEST(DockContentWidgetTest, EnteringSpeaksTheNameOnceThenEachItemLabel)
{
    LumarelConfig config = dock(ScreenEdge::left, 2);
    config.speakLabelsOnHover = true;
    WidgetFixture fx(config);
    fx.enter(QPointF(2, 2));
    fx.moveTo(QPointF(3, 3)); // moving within the Mini-Dock says nothing more
    fx.moveTo(fx.centreOf(0));
    fx.moveTo(fx.centreOf(0));
    fx.moveTo(fx.centreOf(1));
    EXPECT_EQ(fx.speech.spoken(),
        (QStringList {QStringLiteral("Tools"), QStringLiteral("Item 0"), QStringLiteral("Item 1")}));
    // Every request cuts off the one before.
    EXPECT_EQ(fx.speech.calls().count(QStringLiteral("stop")), 3);
    EXPECT_EQ(fx.widget->hoveredItemID(), fx.widget->itemView(1).item().id);

    fx.leave();
    EXPECT_FALSE(fx.widget->isHoveringDock());
    EXPECT_FALSE(fx.widget->itemView(1).isHovering());
    EXPECT_EQ(fx.widget->hoveredItemID(), std::nullopt);
    fx.enter(QPointF(2, 2));
    EXPECT_EQ(fx.speech.spoken().last(), QStringLiteral("Tools"));
}

TEST(DockContentWidgetTest, OverridesDecideSpeechAndItemInputs)
{
    LumarelConfig config = dock(ScreenEdge::left, 1);
    config.speakLabelsOnHover = true;
    config.speakLabelsOnHoverOverride = false;
    config.accessibilityMode = true;
    config.accessibilityIconSizeOverride = false;
    WidgetFixture fx(config);
    fx.enter(fx.centreOf(0));
    EXPECT_TRUE(fx.speech.calls().isEmpty());
    const DockItemView::Inputs& inputs = fx.widget->itemView(0).inputs();
    EXPECT_EQ(inputs.iconSize, 48); // normal sizes
    EXPECT_TRUE(inputs.accessibilityMode); // large labels all the same
    EXPECT_FALSE(inputs.speakLabelsOnHover);
}

TEST(DockContentWidgetTest, LateLeaveOfThePreviousItemKeepsTheNewHover)
{
    WidgetFixture fx(dock(ScreenEdge::bottom, 3), VerticalInitialScroll::centered(), QSize(800, 260));
    fx.widget->handleItemHoverChanged(fx.widget->itemView(2).item(), true);
    fx.widget->handleItemHoverChanged(fx.widget->itemView(1).item(), false);
    EXPECT_EQ(fx.widget->hoveredItemID(), fx.widget->itemView(2).item().id);
}

TEST(DockContentWidgetTest, InitialScrollIsAppliedOnceAndReported)
{
    // 20 items: 21 x 27 + 20 x 48 + 16 = 1543 high in a viewport of 400.
    WidgetFixture fx(dock(ScreenEdge::left, 20), VerticalInitialScroll::end());
    ASSERT_FALSE(fx.offsets.isEmpty());
    EXPECT_DOUBLE_EQ(fx.offsets.first(), -(1543 - 400));
    EXPECT_DOUBLE_EQ(fx.widget->verticalScrollOffset(), -1143);
    EXPECT_DOUBLE_EQ(fx.widget->contentLayout().background.top(), -1143);

    // A taller viewport re-clamps instead of starting over.
    fx.offsets.clear();
    fx.widget->resize(492, 1000);
    QApplication::processEvents();
    ASSERT_FALSE(fx.offsets.isEmpty());
    EXPECT_DOUBLE_EQ(fx.offsets.last(), -543);
    fx.widget->resize(492, 2000);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(fx.offsets.last(), 0);
}

TEST(DockContentWidgetTest, WheelScrollsASideColumnWithinItsEnds)
{
    WidgetFixture fx(dock(ScreenEdge::right, 20), VerticalInitialScroll::offset(0));
    const auto wheel = [&fx](int dy) {
        QWheelEvent event(QPointF(450, 100), fx.widget->mapToGlobal(QPointF(450, 100)), QPoint(),
            QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(fx.widget.get(), &event);
    };
    wheel(-480); // four notches down
    EXPECT_DOUBLE_EQ(fx.widget->verticalScrollOffset(), -120);
    wheel(-120000);
    EXPECT_DOUBLE_EQ(fx.widget->verticalScrollOffset(), -1143);
    wheel(120000);
    EXPECT_DOUBLE_EQ(fx.widget->verticalScrollOffset(), 0);
    EXPECT_DOUBLE_EQ(fx.offsets.last(), 0);
}

TEST(DockContentWidgetTest, BottomRowAndEmptyDockReportNoScrollOffset)
{
    WidgetFixture row(dock(ScreenEdge::bottom, 3), VerticalInitialScroll::end(), QSize(800, 260));
    WidgetFixture empty(dock(ScreenEdge::left, 0), VerticalInitialScroll::end(), QSize(492, 80));
    EXPECT_TRUE(row.offsets.isEmpty());
    EXPECT_TRUE(empty.offsets.isEmpty());
    EXPECT_EQ(empty.widget->contentLayout().content, DockContentLayout::Content::empty);
}

TEST(DockContentWidgetTest, ItemViewsGetTheDockContext)
{
    LumarelConfig config = dock(ScreenEdge::bottom, 2);
    config.labelMode = DockLabelMode::hoverBubble;
    config.iconSize = 64;
    config.accessibilityIconSizeOverride = true;
    WidgetFixture fx(config, VerticalInitialScroll::centered(), QSize(900, 300));
    const DockItemView::Inputs& inputs = fx.widget->itemView(1).inputs();
    EXPECT_EQ(inputs.item.title, QStringLiteral("Item 1"));
    EXPECT_EQ(inputs.edge, ScreenEdge::bottom);
    EXPECT_EQ(inputs.iconSize, 80);
    EXPECT_EQ(inputs.labelMode, DockLabelMode::hoverBubble);
    EXPECT_EQ(inputs.currentDockID, config.id);
    EXPECT_EQ(inputs.scale, 1.0);
    EXPECT_EQ(fx.widget->contentLayout().itemFrames.at(1).size(), QSizeF(80, 80));
}

TEST(DockContentWidgetTest, TheFactoryMakesPanelsDrawTheDockViews)
{
    DockContentView root;
    root.config = dock(ScreenEdge::left, 1);
    FakeItemContextMenuServices menuServices;
    FakeSpeech speech;
    AccessibilitySpeechService speechService(speech);
    FakePointerState pointer;
    FakeRunningApplications running;
    ApplicationStateService applicationState(running);
    DockItemView::Services services;
    FakeApplications applications;
    FakeApplicationCatalog catalog;
    services.applicationState = &applicationState;
    services.speech = &speechService;
    services.pointer = &pointer;
    services.applications = &applications;
    services.applicationCatalog = &catalog;
    FakeClock clock;
    services.clock = &clock;
    DragState drag;
    std::unique_ptr<DockContentHostingView> view(
        DockContentHostingView::make(dockContentViewFactory(services, menuServices, drag), root, nullptr));
    EXPECT_NE(dynamic_cast<DockContentWidget*>(view.get()), nullptr);
    std::unique_ptr<DockContentHostingView> plain(DockContentHostingView::make({}, root, nullptr));
    EXPECT_EQ(dynamic_cast<DockContentWidget*>(plain.get()), nullptr);
}

TEST(DockContentWidgetTest, DrawsTheMaterialOnlyBehindTheItems)
{
    WidgetFixture fx(dock(ScreenEdge::left, 3), VerticalInitialScroll::centered(), QSize(492, 300));
    const QImage image = fx.widget->grab().toImage();
    const QRectF background = fx.widget->contentLayout().background;
    // Inside the column (between two icons) the material; far out in the transparent room nothing.
    const QPoint inside(
        int(background.center().x()), int(fx.widget->contentLayout().slots.at(1).rect.center().y()));
    EXPECT_GT(qAlpha(image.pixel(inside)), 150);
    EXPECT_EQ(qAlpha(image.pixel(400, 290)), 0);
}

// A long side column draws only the cells inside its viewport, and a magnified cell's repaint area holds
// everything it draws (its label bubble included).
TEST(DockContentWidgetTest, DrawsOnlyVisibleCellsAndKnowsWhereEachPaints)
{
    LumarelConfig config = dock(ScreenEdge::left, 40);
    config.labelMode = DockLabelMode::hoverBubble;
    WidgetFixture fx(config, VerticalInitialScroll::offset(0), QSize(492, 400));
    fx.widget->grab();
    EXPECT_GT(fx.widget->lastPaintedCellCount(), 0);
    EXPECT_LT(fx.widget->lastPaintedCellCount(), 12) << "cells below the viewport are skipped";

    fx.enter(fx.centreOf(2));
    fx.moveTo(fx.centreOf(2));
    for (int i = 0; i < 200 && !fx.widget->isSettled(); ++i)
        fx.clock.stepFrames(1);
    ASSERT_TRUE(fx.widget->isSettled());
    EXPECT_DOUBLE_EQ(fx.widget->itemView(2).inputs().scale, 1.75);

    const QRect area = fx.widget->cellPaintRect(2);
    const QRectF frame = fx.widget->contentLayout().itemFrames.at(2);
    const DockItemView::LabelLayout label = fx.widget->itemView(2).labelLayout(frame);
    EXPECT_TRUE(area.contains(label.bubble.toAlignedRect())) << "the hover bubble";
    const double s = fx.widget->itemView(2).inputs().iconSize;
    const QRectF magnified(
        frame.center() - QPointF(s * 1.75 / 2, s * 1.75 / 2 + 4), QSizeF(s * 1.75, s * 1.75));
    EXPECT_TRUE(area.contains(magnified.toAlignedRect())) << "the magnified, lifted icon";
}

// Counts the paints of a widget and unites their areas.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (counting && event->type() == QEvent::Paint) {
            ++paints;
            area += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
    int paints = 0;
    QRegion area;
    bool counting = true;
};

// While the cells move, what the pointer changes is painted with the next frame of the springs, in one
// paint with the frame: a frame paints at most once and nothing paints between frames. A frame that moves
// no icon by a whole pixel paints nothing (a spring's last frames); the frame that settles the last spring
// still paints what was asked before it, at rest.
TEST(DockContentWidgetTest, WhileCellsMoveOnePaintAFrameCarriesThePointersChanges)
{
    LumarelConfig config = dock(ScreenEdge::left, 8);
    config.labelMode = DockLabelMode::hoverBubble;
    config.iconSize = 45;
    WidgetFixture fx(config, VerticalInitialScroll::offset(0), QSize(492, 600));
    QApplication::processEvents();
    fx.enter(fx.centreOf(2));
    fx.moveTo(fx.centreOf(2));
    ASSERT_TRUE(fx.widget->springClock().isRunning());
    // Past the first frame, and half a frame on: the next move comes too early to carry a frame.
    fx.clock.stepFrames(2);
    QApplication::processEvents();

    PaintCounter counter(fx.widget.get());
    int frames = 0;
    QObject::connect(&fx.widget->springClock(), &SpringClock::advanced, [&frames] { ++frames; });
    fx.moveTo(fx.centreOf(4)); // the hover moves on: its highlight and bubble change at once
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "the pointer's change waits for a frame";
    fx.clock.stepFrames(1);
    QApplication::processEvents();
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(counter.paints, 1);
    const QRectF frame4 = fx.widget->contentLayout().itemFrames.at(4);
    const QRect bubble = fx.widget->itemView(4).labelLayout(frame4).bubble.toAlignedRect();
    EXPECT_TRUE(counter.area.contains(bubble)) << "the new hover bubble";
    // At rest the magnification is exactly where it settled, though the steps on the way were whole pixels.
    for (int i = 0; i < 400 && fx.widget->springClock().isRunning(); ++i) {
        fx.clock.stepFrames(1);
        QApplication::processEvents();
    }
    EXPECT_DOUBLE_EQ(fx.widget->itemView(4).inputs().scale, fx.widget->itemScale(4));
    EXPECT_NE(std::round(fx.widget->itemScale(4) * 45), fx.widget->itemScale(4) * 45) << "off the steps";

    // The pointer leaves: nothing paints before the next frame; then the cells shrink back, frame by frame,
    // and the last frame paints them at rest.
    const int framesBefore = frames;
    const int paintsBefore = counter.paints;
    counter.area = QRegion();
    fx.leave();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, paintsBefore);
    for (int i = 0; i < 400 && fx.widget->springClock().isRunning(); ++i) {
        const int paints = counter.paints;
        fx.clock.stepFrames(1);
        QApplication::processEvents();
        ASSERT_LE(counter.paints, paints + 1) << "frame " << frames - framesBefore;
    }
    EXPECT_GT(frames - framesBefore, 2);
    EXPECT_GT(counter.paints - paintsBefore, 2) << "the icon shrinks frame by frame";
    EXPECT_LT(counter.paints - paintsBefore, frames - framesBefore)
        << "the last frames move it by less than a pixel";
    EXPECT_TRUE(fx.widget->isSettled());
    EXPECT_EQ(fx.clock.pendingCount(), 0) << "no frame once everything rests";
    EXPECT_DOUBLE_EQ(fx.widget->itemView(4).inputs().scale, 1.0);
    const QRect rest = fx.widget->cellPaintRect(4);
    EXPECT_TRUE(counter.area.contains(rest)) << "the cell at rest";
}

// What the window shows after a sweep painted piece by piece, frame by frame, is what a paint of the whole
// view draws: no repaint misses a part that changed (a label that came or went, an icon that grew or
// shrank, a hover that moved on), and the frames that carry a pointer move paint with it. The window's
// picture is kept here as a backing store keeps it: each paint's area cleared and drawn again.
TEST(DockContentWidgetTest, FramesPaintedPieceByPieceShowWhatAWholePaintShows)
{
    LumarelConfig config = dock(ScreenEdge::left, 40);
    config.labelMode = DockLabelMode::hoverBubble;
    WidgetFixture fx(config, VerticalInitialScroll::offset(0), QSize(492, 600));
    QApplication::processEvents();
    const auto wholePaint = [&fx] {
        QImage image(fx.widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        fx.widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage shown = wholePaint();
    PaintCounter counter(fx.widget.get());
    const auto paintAsked = [&fx, &counter, &shown] {
        QApplication::processEvents();
        if (counter.area.isEmpty())
            return;
        QPainter clear(&shown);
        clear.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& rect : counter.area)
            clear.fillRect(rect, Qt::transparent);
        clear.end();
        counter.counting = false;
        fx.widget->render(&shown, counter.area.boundingRect().topLeft(), counter.area, QWidget::DrawChildren);
        counter.counting = true;
        counter.area = QRegion();
    };

    const QPointF start = fx.centreOf(1);
    fx.enter(start);
    int movesPainting = 0;
    // Down over five items and back, 4 points a move; each move comes a frame and a little after the last.
    for (int move = 0; move < 140; ++move) {
        fx.clock.advance(Clock::frameInterval * 1.1);
        const int paints = counter.paints;
        fx.moveTo(QPointF(start.x(), start.y() + 4 * (move < 70 ? move : 140 - move)));
        const int painted = counter.paints - paints;
        paintAsked();
        if (move > 0) { // the first frame came by the clock, before the first move
            EXPECT_LE(painted, 1) << "one paint a frame";
            EXPECT_EQ(counter.paints, paints + painted) << "the move carries the frame: no paint after it";
            movesPainting += painted;
        }
        if (move % 35 == 17)
            ASSERT_TRUE(shown == wholePaint()) << "after move " << move;
    }
    EXPECT_GT(movesPainting, 70) << "most moves grow or shrink an icon by a pixel or more";
    fx.leave();
    for (int i = 0; i < 6; ++i) {
        fx.clock.stepFrames(1);
        paintAsked();
    }
    EXPECT_TRUE(shown == wholePaint()) << "shrinking back";
    for (int i = 0; i < 400 && fx.widget->springClock().isRunning(); ++i) {
        fx.clock.stepFrames(1);
        paintAsked();
    }
    EXPECT_TRUE(shown == wholePaint()) << "at rest";
}

} // namespace

} // namespace lumarel
