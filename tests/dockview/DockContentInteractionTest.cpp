/*
 * Sends pointer, drag, click and menu events to a DockContentWidget and checks what arrives at its
 * callbacks and its action sink. The Panel helper builds the widget over fakes, records drops,
 * actions and scroll offsets, and turns items or slots into positions. A fake clock moves the
 * animations on, while file drops, menu choices and auto-scroll need the real event loop, so those
 * tests wait or queue timers. The last two tests check how long the widget lives when its panel is
 * rebuilt or destroyed while a menu is open.
 */
#include "dockview/DockContentWidget.h"
#include "dockview/FakeApplicationCatalog.h"

#include "DropTestSupport.h"
#include "FakeItemContextMenuServices.h"
#include "docks/FloatingDockPanel.h"
#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/ItemContextMenuPresenter.h"
#include "launcher/ItemActivityState.h"
#include "platform/CompositorWatch.h"
#include "platform/FloatingPanel.h"
#include "platform/ScreenGeometry.h"
#include "support/EventLoop.h"
#include "support/FakeApplications.h"
#include "support/FakeClock.h"
#include "support/FakePointerState.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeSpeech.h"
#include "support/ModelBuilders.h"
#include "support/RecordingItemActionSink.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using namespace lumarel::testing;

// A content widget over fakes, with the panel's drop callbacks recorded.
class Panel
{
public:
    // `shown`: on screen, where the windowing system may report the real pointer leaving the widget.
    Panel(ScreenEdge edge, QList<DockItem> items, QSize size,
        VerticalInitialScroll scroll = VerticalInitialScroll::centered(), bool shown = true,
        DockItemView::ContextMenuPresenter menu = {})
        : applications(running)
        , speechService(speech)
    {
        DockContentView root;
        root.config.id = QUuid::createUuid();
        root.config.edge = edge;
        root.config.iconSize = 48;
        root.config.items = std::move(items);
        root.currentDockID = root.config.id;
        root.initialVerticalScroll = scroll;
        // This and the callbacks below capture this, so a Panel has to stay at the address where
        // it was built.
        root.onVerticalScrollOffsetChanged = [this](double offset) { offsets.append(offset); };
        // Notes the number of providers, the item the drop goes before and whether it came from a
        // dock, then returns true so that the drop counts as accepted.
        root.onDropProviders = [this](const QList<ItemProviderPtr>& providers,
                                   const std::optional<QUuid>& before, bool internal) {
            providerDrops.append({providers.size(), before, internal});
            return true;
        };
        // Refuses folder drops offered this way. Files dropped on a folder item are recorded by
        // the second callback of the drop state below.
        root.onDropIntoFolder = [](const QUuid&) { return false; };
        root.actions = &sink;
        // Passes a remove action on to the test's own handler while the widget's call is still on
        // the stack, which lets a test replace the widget from inside a menu entry.
        sink.onPerform = [this](const ItemAction& action) {
            if (RecordingItemActionSink::describe(action) == QStringLiteral("remove") && onRemoveItem)
                onRemoveItem(action.item);
        };
        // Shared by the view and this object, so the tests read the very drop state that the
        // widget changes. The first callback takes files dropped between items, the second files
        // dropped on a folder.
        dropState = std::make_shared<DockExternalDropState>(
            [this](const QList<QUrl>& urls, const std::optional<QUuid>& before) {
                fileDrops.append({urls, before});
            },
            [this](const QList<QUrl>& urls, const QUuid& folder) {
                folderDrops.append({urls, folder});
            },
            monitors, dragState);
        root.externalDropState = dropState;
        // The services are passed as plain addresses of members, so the widget must not outlive
        // this object.
        widget = std::make_unique<DockContentWidget>(root, nullptr,
            DockItemView::Services {&applications, &activity, &speechService, &pointer, std::move(menu),
                &desktopApplications, nullptr, &catalog, &clock},
            dragState);
        widget->resize(size);
        if (shown)
            widget->show();
    }

    const QList<DockItem>& items() const { return widget->rootView().config.items; }
    // Frames are in the widget's own coordinates, the same ones the events below use. The index
    // must be valid, as at() does not allow one outside the list.
    QPointF centreOf(int item) const { return widget->contentLayout().itemFrames.at(item).center(); }
    // std::nullopt asks for the slot behind the last item. If no slot matches, the failure is
    // recorded and the origin returned, so the test runs on with a position that means nothing.
    QPointF slotBefore(const std::optional<QUuid>& id) const
    {
        for (const DockContentLayout::Slot& slot : widget->contentLayout().slots)
            if (slot.beforeItemID == id)
                return slot.rect.center();
        ADD_FAILURE() << "no such slot";
        return {};
    }
    // Sends a hover without buttons straight to the widget. The real cursor does not move, and the
    // handler has finished when this returns.
    void moveTo(QPointF at)
    {
        QMouseEvent event(
            QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget.get(), &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget.get(), &event);
    }
    // A drag entering at `from`, moving to `to` and, when asked, dropped there.
    bool drag(
        const QMimeData& data, QPointF from, QPointF to, bool drop, Qt::KeyboardModifiers modifiers = {})
    {
        // The events go out in the order of a real drag. Without a drop the result is whether the
        // move was accepted, and the drag stays open, so a test can look at the hover state or
        // send its own drop. With a drop the result is whether the drop was accepted. No leave
        // event is sent in either case.
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(from.toPoint(), actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(widget.get(), &enter);
        QDragMoveEvent move(to.toPoint(), actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(widget.get(), &move);
        if (!drop)
            return move.isAccepted();
        QDropEvent dropEvent(to, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(widget.get(), &dropEvent);
        return dropEvent.isAccepted();
    }

    struct ProviderDrop
    {
        qsizetype count;
        // No value means the drop goes to the end.
        std::optional<QUuid> before;
        bool internal;
    };

    // Order matters here: members are built from top to bottom, so running and speech must precede
    // the services that take them. The widget comes after the fakes it points to and is therefore
    // destroyed before them.
    DragState dragState;
    SilentMouseUpMonitors monitors;
    FakePointerState pointer;
    FakeRunningApplications running;
    ApplicationStateService applications;
    FakeApplications desktopApplications;
    FakeApplicationCatalog catalog;
    FakeClock clock;
    ItemActivityState activity;
    FakeSpeech speech;
    AccessibilitySpeechService speechService;
    std::shared_ptr<DockExternalDropState> dropState;
    RecordingItemActionSink sink;
    std::unique_ptr<DockContentWidget> widget;
    std::function<void(const DockItem&)> onRemoveItem;
    QList<double> offsets;
    QList<ProviderDrop> providerDrops;
    // The dropped files and the item they go before, with no value for the end.
    QList<std::pair<QList<QUrl>, std::optional<QUuid>>> fileDrops;
    // The dropped files and the id of the folder item that takes them.
    QList<std::pair<QList<QUrl>, QUuid>> folderDrops;
};

// Titles count from zero, so "Item 1" is the second entry. The menu tests look for that title.
QList<DockItem> files(int count)
{
    QList<DockItem> items;
    for (int i = 0; i < count; ++i)
        items.append(makeItem(DockItemKind::file, QStringLiteral("Item %1").arg(i)));
    return items;
}

TEST(DockContentInteractionTest, PointerMagnifiesTheItemAndItsNeighbours)
{
    // Kept hidden, since a leave event from the real pointer would undo the magnification halfway
    // through the test.
    Panel panel(ScreenEdge::bottom, files(7), QSize(1100, 260), VerticalInitialScroll::centered(), false);
    panel.moveTo(panel.centreOf(3));
    QList<double> scales;
    for (int i = 0; i < 7; ++i)
        scales.append(panel.widget->itemScale(i));
    // The pointer is on item 3, which gets 1.75. Items 2 and 4 get 1.1, items 1 and 5 get 1.03,
    // and the two outer ones keep their size.
    EXPECT_EQ(scales, (QList<double> {1.0, 1.03, 1.1, 1.75, 1.1, 1.03, 1.0}));

    // The drawn scales follow with the spring; the hovered item rises by 4 on a bottom Mini-Dock.
    panel.clock.advance(5);
    // Exact values are compared below, and they hold only once the spring has come to rest.
    ASSERT_TRUE(panel.widget->isSettled());
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(panel.widget->itemView(i).inputs().scale, scales.at(i)) << i;
    EXPECT_EQ(panel.widget->cellOffset(3), QPointF(0, -4));

    panel.leave();
    // The target scale drops back at once, so the clock need not advance; only the drawn scale
    // would take time.
    EXPECT_DOUBLE_EQ(panel.widget->itemScale(3), 1.0);
}

TEST(DockContentInteractionTest, FileDragOverASlotOpensAGapAndDropsThere)
{
    Panel panel(ScreenEdge::bottom, files(5), QSize(900, 260));
    // A slot is named by the item that follows it, so this one lies between items 2 and 3.
    const QUuid before = panel.items().at(3).id;
    const QPointF slot = panel.slotBefore(before);
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/dropped.txt"));
    const auto data = fileDrag({file});

    // Hovers without dropping, which leaves the gap open for the checks below.
    EXPECT_TRUE(panel.drag(*data, slot, slot, false));
    EXPECT_TRUE(panel.dropState->isActive());
    EXPECT_EQ(panel.dropState->beforeItemID(), before);
    EXPECT_TRUE(panel.widget->contentState().isActiveSlot(before));
    // The hover index names the item in front of the gap: the slot before item 3 gives 2.
    EXPECT_EQ(panel.widget->contentState().dragHoverIndex(), 2);
    panel.clock.advance(5);
    ASSERT_TRUE(panel.widget->isSettled());
    // The neighbours move 36 apart in opposite directions, which opens a gap of 72 in total.
    EXPECT_EQ(panel.widget->cellOffset(2), QPointF(-36, 0));
    EXPECT_EQ(panel.widget->cellOffset(3), QPointF(36, 0));
    EXPECT_DOUBLE_EQ(panel.widget->itemView(3).inputs().scale, 0.94);

    // Continues the drag begun above. It is built here and not through drag() because the test
    // also needs to read the chosen drop action.
    QDropEvent drop(slot, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.widget.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Move was offered as well, but answering with it would tell the source that it may remove its
    // original.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // The file callback is not expected during the drop event itself, so the event loop has to run
    // before the record is read.
    ASSERT_TRUE(waitUntil([&panel] { return !panel.fileDrops.isEmpty(); }));
    EXPECT_EQ(panel.fileDrops.at(0).first, QList<QUrl> {file});
    EXPECT_EQ(panel.fileDrops.at(0).second, before);
    EXPECT_FALSE(panel.widget->contentState().showInsertionIndicator());
}

TEST(DockContentInteractionTest, TextDroppedAtTheEndGoesToTheProviders)
{
    Panel panel(ScreenEdge::left, files(3), QSize(492, 500));
    const QPointF end = panel.slotBefore(std::nullopt);
    const auto data = textDrag(QStringLiteral("a note"));
    EXPECT_TRUE(panel.drag(*data, end, end, true));
    // Checked without waiting: a text drop reaches the provider callback while the drop event is
    // being handled.
    ASSERT_EQ(panel.providerDrops.size(), 1);
    EXPECT_EQ(panel.providerDrops.at(0).before, std::nullopt);
    EXPECT_FALSE(panel.providerDrops.at(0).internal);
    EXPECT_FALSE(panel.dropState->isDragInProgress());
}

TEST(DockContentInteractionTest, DockItemsDroppedOnAnEmptyMiniDockAppend)
{
    Panel panel(ScreenEdge::left, {}, QSize(492, 200));
    // Starts the drag on the same DragState the widget was given, and the drop is then reported as
    // internal.
    const auto data = itemDrag(panel.dragState, QUuid::createUuid(), QUuid::createUuid());
    // There is no item to aim at, so the middle of the padded area is used; the drop must still be
    // taken and go to the end.
    const QPointF centre = panel.widget->contentLayout().paddedArea.center();
    EXPECT_TRUE(panel.drag(*data, centre, centre, true, Qt::AltModifier));
    ASSERT_EQ(panel.providerDrops.size(), 1);
    EXPECT_TRUE(panel.providerDrops.at(0).internal);
    EXPECT_EQ(panel.providerDrops.at(0).before, std::nullopt);
    // The Alt key sent with the drag is kept in the shared record, where it can still be read
    // after the drop.
    EXPECT_TRUE(panel.dragState.record.optionHeldAtDrop);
}

TEST(DockContentInteractionTest, FilesDroppedOnAFolderItemGoIntoIt)
{
    QList<DockItem> items = files(2);
    // Put between the two files, so index 1 is the folder and index 0 a plain file to compare
    // with.
    items.insert(1, makeItem(DockItemKind::folder, QStringLiteral("Inbox")));
    Panel panel(ScreenEdge::bottom, items, QSize(700, 260));
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/into-folder.txt"));
    const auto data = fileDrag({file});
    const QPointF folder = panel.centreOf(1);

    EXPECT_TRUE(panel.drag(*data, folder, folder, false));
    EXPECT_EQ(panel.dropState->targetedFolderItemID(), items.at(1).id);
    // The drop state knows its target at once, but the item view shows it only after the event
    // loop has run.
    ASSERT_TRUE(waitUntil([&panel] { return panel.widget->itemView(1).isCompatibleFileDragTargeted(); }));
    EXPECT_GE(panel.widget->itemView(1).effectiveScale(), 1.25);

    // A plain file item refuses the drag.
    QDragMoveEvent overFile(
        panel.centreOf(0).toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel.widget.get(), &overFile);
    EXPECT_FALSE(overFile.isAccepted());
    // Moving on to an item that refuses the files must also release the folder, or a drop there
    // would still go into it.
    EXPECT_EQ(panel.dropState->targetedFolderItemID(), std::nullopt);

    // Begins again with a new enter event, as the refused move above had cleared the target.
    EXPECT_TRUE(panel.drag(*data, folder, folder, true));
    ASSERT_TRUE(waitUntil([&panel] { return !panel.folderDrops.isEmpty(); }));
    EXPECT_EQ(panel.folderDrops.at(0).first, QList<QUrl> {file});
    EXPECT_EQ(panel.folderDrops.at(0).second, items.at(1).id);
    // The files went into the folder only and were not added to the Mini-Dock as well.
    EXPECT_TRUE(panel.fileDrops.isEmpty());
    ASSERT_TRUE(waitUntil([&panel] { return !panel.widget->itemView(1).isCompatibleFileDragTargeted(); }));
}

TEST(DockContentInteractionTest, PointerNearTheEndsScrollsASideColumn)
{
    // 20 items: 1543 high in a viewport of 400.
    Panel panel(ScreenEdge::left, files(20), QSize(492, 400), VerticalInitialScroll::end());
    // The offset is the top of the column relative to the viewport. At the end that is 400 - 1543
    // = -1143, and 0 would be the start.
    ASSERT_DOUBLE_EQ(panel.widget->verticalScrollOffset(), -1143);
    // Two points below the top edge. Scrolling towards the start raises the offset, so passing
    // -1100 means more than 43 points of movement.
    panel.moveTo(QPointF(40, 2));
    EXPECT_TRUE(panel.widget->verticalScroller().isAutoScrollTimerRunning());
    ASSERT_TRUE(waitUntil([&panel] { return panel.widget->verticalScrollOffset() > -1100; }));
    // The layout must follow the scroll offset, otherwise items would be drawn in one place and
    // hit in another.
    EXPECT_EQ(panel.widget->contentLayout().background.top(), panel.widget->verticalScrollOffset());
    // The middle of the viewport is outside both scroll zones, so the timer stops although the
    // pointer is still on the widget.
    panel.moveTo(QPointF(40, 200));
    EXPECT_FALSE(panel.widget->verticalScroller().isAutoScrollTimerRunning());

    // Near the bottom edge, with room to scroll again because the offset has left its end
    // position.
    panel.moveTo(QPointF(40, 398));
    EXPECT_TRUE(panel.widget->verticalScroller().isAutoScrollTimerRunning());
    panel.leave();
    EXPECT_FALSE(panel.widget->verticalScroller().isAutoScrollTimerRunning());
}

TEST(DockContentInteractionTest, HidingStopsTheAutoScroll)
{
    // Starts at the top and puts the pointer near the bottom, so there is a long way to scroll. A
    // timer that kept running would show as a changed offset.
    Panel panel(ScreenEdge::right, files(20), QSize(492, 400), VerticalInitialScroll::offset(0));
    panel.moveTo(QPointF(450, 398));
    ASSERT_TRUE(panel.widget->verticalScroller().isAutoScrollTimerRunning());
    panel.widget->hide();
    EXPECT_FALSE(panel.widget->verticalScroller().isAutoScrollTimerRunning());
    const double offset = panel.widget->verticalScrollOffset();
    // Lets the scroll timer's interval pass. Without this wait the offset would be unchanged even
    // if the timer were still active.
    ASSERT_TRUE(waitTimerTicks(DockVerticalScroller::autoScrollIntervalMs));
    EXPECT_DOUBLE_EQ(panel.widget->verticalScrollOffset(), offset);
}

// Triggers the entry of the open pop-up menu, or of one of its submenus, that has this text.
bool chooseMenuEntry(QMenu* menu, const QString& text)
{
    // Searches depth first and stops at the first match. An entry that opens a submenu is only
    // searched, not triggered, even if its own text fits. The menu stays open, so the caller has
    // to close it.
    for (QAction* action : menu->actions()) {
        if (action->menu() && chooseMenuEntry(action->menu(), text))
            return true;
        if (!action->menu() && action->text() == text) {
            action->trigger();
            return true;
        }
    }
    return false;
}

// Clicks and the item menu's entries each reach the panel's sink as one action on the item under the
// pointer, in the panel's Mini-Dock.
TEST(DockContentInteractionTest, ClicksAndMenuEntriesReachTheSinkWithTheItemAndMiniDock)
{
    // Declared before the panel, whose presenter is made from it, so it is destroyed after the
    // panel.
    FakeItemContextMenuServices services;
    Panel panel(ScreenEdge::bottom, files(3), QSize(600, 260), VerticalInitialScroll::centered(), true,
        ItemContextMenuPresenter::presenter(services));
    const DockItem target = panel.items().at(1);
    const QUuid dockID = panel.widget->rootView().currentDockID;
    const QPointF at = panel.centreOf(1);

    struct Case
    {
        const char* name;
        QString entry; // empty: a left click
        Qt::KeyboardModifiers modifiers;
        const char* action; // as the recording sink describes it
    };
    // Clicks first: the click right after a menu belongs to its gesture and is swallowed.
    const Case cases[] = {
        {"click", {}, Qt::NoModifier, "open"},
        {"Option-click", {}, Qt::AltModifier, "reveal"},
        {"menu: Open", QStringLiteral("Open"), Qt::NoModifier, "open"},
        {"menu: Reveal in Finder", QStringLiteral("Reveal in Finder"), Qt::NoModifier, "reveal"},
        {"menu: Open all", QStringLiteral("Open all items in this Mini-Dock"), Qt::NoModifier, "open all"},
        {"menu: Remove", QStringLiteral("Remove Item 1 from Mini-Dock"), Qt::NoModifier, "remove"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the size check below counts the actions of this case
        // alone.
        panel.sink.actions.clear();
        // Held keys are set in the fake pointer state as well as in the mouse events, so both
        // sources agree whichever the widget reads.
        panel.pointer.setModifiers(c.modifiers);
        if (c.entry.isEmpty()) {
            // On the press the left button is part of the held buttons, on the release it no
            // longer is, as in real Qt events.
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, at, panel.widget->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, c.modifiers);
                QApplication::sendEvent(panel.widget.get(), &event);
            }
        } else {
            bool chosen = false;
            // Queued before the press because the menu runs its own event loop inside that call.
            // The timer fires in that loop, when the menu is already the active pop-up.
            QTimer::singleShot(0, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                // A failure here leaves only this lambda. The flag then stays false and the check
                // after the press reports it too.
                ASSERT_NE(menu, nullptr);
                chosen = chooseMenuEntry(menu, c.entry);
                // Ends the menu's event loop; until then the press event sent below does not
                // return.
                menu->close();
            });
            QMouseEvent press(QEvent::MouseButtonPress, at, panel.widget->mapToGlobal(at), Qt::RightButton,
                Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(panel.widget.get(), &press);
            EXPECT_TRUE(chosen);
        }
        ASSERT_EQ(panel.sink.actions.size(), 1);
        const ItemAction& action = panel.sink.actions.at(0);
        EXPECT_EQ(RecordingItemActionSink::describe(action), QString::fromLatin1(c.action));
        EXPECT_EQ(action.itemID(), target.id);
        EXPECT_EQ(action.dockID, dockID);
        // Opening all still names the clicked item as its item, which the check above covers, and
        // carries the whole list in addition.
        if (action.kind == ItemAction::Kind::openAll) {
            EXPECT_EQ(action.dockItems, panel.items());
        }
    }
}

// Removing an item from its menu rebuilds the panel at once, which schedules this content's deletion.
// The widget that asked for the menu must still be there when the menu call returns into it.
TEST(DockContentInteractionTest, MenuEntryThatRebuildsThePanelLeavesTheWidgetAliveUntilTheEventEnds)
{
    FakeItemContextMenuServices services;
    Panel panel(ScreenEdge::bottom, files(3), QSize(600, 260), VerticalInitialScroll::centered(), true,
        ItemContextMenuPresenter::presenter(services));
    // Becomes null when the widget is deleted, so it can follow the widget after the helper has
    // given up ownership.
    QPointer<DockContentWidget> widget(panel.widget.get());
    QStringList removed;
    // Once the widget is released the helper's own pointer is empty. The rest of the test
    // therefore goes through the QPointer and uses positions worked out beforehand.
    panel.onRemoveItem = [&](const DockItem& item) {
        removed.append(item.title);
        panel.widget.release()->deleteLater(); // what the panel does with its old content
    };
    // Has to be queued first, since the right click below returns only after the menu has closed.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Remove Item 1 from Mini-Dock"))
                action->trigger();
        menu->close();
    });
    const QPointF at = panel.centreOf(1);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget.data(), &press);
    EXPECT_EQ(removed, QStringList {QStringLiteral("Item 1")});
    EXPECT_FALSE(widget.isNull()) << "deleted while its own event handler was still running";
    // Runs the pending deletion by hand, as no event loop is active at this point. The widget must
    // go now and not stay behind forever.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

// The dock-edge poll, app pairing or a favicon rebuild the panels at any moment, also while an item's
// menu (or a dialog opened from it) runs its own event loop. The content that opened the menu used to be
// deleted inside that loop, and closing the menu then used freed memory.
TEST(DockContentInteractionTest, PanelRebuiltOrClosedWhileAMenuIsOpenKeepsItsContentUntilTheMenuEnds)
{
    // The press reaches the content straight, or, as the window system delivers it, through the panel's
    // window: then the window's own handler is on the stack while the menu runs.
    const struct
    {
        const char* what;
        // True destroys the whole panel while the menu is open; false gives it new content, which
        // replaces the old.
        bool destroyPanel;
        bool throughWindow;
    } cases[] = {{"panel rebuilt", false, false}, {"panel destroyed", true, false},
        {"panel destroyed under its window's handler", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool destroyPanel = c.destroyPanel;
        // Supplies the services and the root view only. Its own widget stays hidden and is not the
        // one under test.
        Panel fakes(ScreenEdge::bottom, files(3), QSize(600, 260), VerticalInitialScroll::centered(), false);
        bool aliveWhenMenuClosed = false;
        // Set once the panel has created its content. The menu callback captures it by reference
        // and so sees the later value.
        QPointer<DockContentWidget> content;
        FixedScreenGeometry screens({QGuiApplication::primaryScreen()->geometry()});
        // Panel windows go later than the panel; the watch they follow stays for the whole run.
        static CompositorWatch& compositor = *CompositorWatch::createSystem().release();
        // Declared ahead of the menu callback, which captures it by reference, and filled only
        // further down. The callback runs no earlier than the right click, when the panel exists.
        std::unique_ptr<FloatingDockPanel> panel;
        const DockContentView root = fakes.widget->rootView();
        DockItemView::ContextMenuPresenter menu = [&](DockItemView&, const QPoint&) {
            // What QMenu::exec does: a nested event loop, during which a timer rebuilds the panel.
            QEventLoop menuLoop;
            // Tied to the loop as its context object, so the callback cannot run after the loop is
            // gone.
            QTimer::singleShot(0, &menuLoop, [&] {
                if (destroyPanel)
                    panel.reset();
                else
                    panel->setContent(root, QSizeF(600, 260), QRectF(0, 0, 600, 260));
                // Deletes right now whatever has been passed to deleteLater, although the menu is
                // still open. Content that was merely scheduled for deletion would not survive
                // this.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                menuLoop.quit();
            });
            menuLoop.exec();
            // A second round after the loop has ended but before the presenter returns to the item
            // view. The content must outlast this one too, since the code that opened the menu is
            // still using it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveWhenMenuClosed = !content.isNull();
        };
        // The panel calls this factory when it needs content. The menu callback is copied into it,
        // so content made during a rebuild gets the same menu.
        panel = std::make_unique<FloatingDockPanel>(
            &screens, &compositor, [&fakes, menu](const DockContentView& view, QWidget* parent) {
                return new DockContentWidget(view, parent,
                    DockItemView::Services {&fakes.applications, &fakes.activity, &fakes.speechService,
                        &fakes.pointer, menu, &fakes.desktopApplications, nullptr, &fakes.catalog,
                        &fakes.clock},
                    fakes.dragState);
            });
        panel->setFrame(QRectF(100, 100, 600, 260));
        panel->setContent(root, QSizeF(600, 260), QRectF(0, 0, 600, 260));
        // Looks for the content among the window's children. The factory has been used by one
        // setContent call so far, so this is the widget that will open the menu.
        for (QWidget* child : panel->window()->findChildren<QWidget*>())
            if (auto* widget = dynamic_cast<DockContentWidget*>(child))
                content = widget;
        ASSERT_FALSE(content.isNull());
        content->resize(600, 260);

        const QPointF at = content->contentLayout().itemFrames.at(1).center();
        if (c.throughWindow) {
            // The window has to take mouse events, be visible and own a native window before an
            // event can be sent to its handle.
            panel->setIgnoresMouseEvents(false);
            panel->orderFrontRegardless();
            QWidget* window = panel->window();
            ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->windowHandle(); }));
            // A place of an item that the window shows.
            std::optional<QPointF> shown;
            // Steps over the content in a grid of 4 points until one lies on an item. Finding it
            // ends both loops, since each of them tests shown.
            for (int y = 0; y < content->height() && !shown; y += 4)
                for (int x = 0; x < content->width() && !shown; x += 4)
                    if (content->itemIndexAt(QPointF(x, y)))
                        shown = QPointF(x, y);
            ASSERT_TRUE(shown);
            // An event for the window needs window coordinates, so the point is mapped from the
            // content to the window that holds it.
            const QPointF inWindow = content->mapTo(window, *shown);
            QMouseEvent press(QEvent::MouseButtonPress, inWindow, inWindow, window->mapToGlobal(inWindow),
                Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            // Goes to the native window and not to the content, so Qt passes it down through the
            // window's handler, which then stays on the stack until the menu ends.
            QApplication::sendEvent(window->windowHandle(), &press);
        } else {
            QMouseEvent press(QEvent::MouseButtonPress, at, content->mapToGlobal(at), Qt::RightButton,
                Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(content.data(), &press);
        }
        EXPECT_TRUE(aliveWhenMenuClosed) << "the content was deleted while its menu was open";
        // The press has fully returned, yet the deletion is still only pending, because no event
        // loop has run since the menu ended.
        EXPECT_FALSE(content.isNull());
        // With the menu gone, this flush must remove the old content. Together with the check
        // above it shows that the content is kept long enough, but not for good.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(content.isNull()) << "the replaced content is deleted once the menu has ended";
    }
}

} // namespace

} // namespace lumarel
