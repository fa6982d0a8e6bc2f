/*
 * Reads a DockContentWidget through Qt's accessibility interfaces and presses one of its items. A
 * web page, a separator and a script go into a DockContentView, and their unread and running marks
 * come from a small ItemActivityState subclass. The panel's interface is then compared with these
 * items by name, description, role, value and position. The press goes from the action interface
 * through the event loop to the recording sink, whose callback notes the title of the opened item.
 */
#include "dockview/DockContentAccessibility.h"
#include "docks/DragState.h"
#include "dockview/DockContentWidget.h"

#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationStateService.h"
#include "dockview/FakeApplicationCatalog.h"
#include "launcher/ItemActivityState.h"
#include "support/EventLoop.h"
#include "support/FakeApplications.h"
#include "support/FakeClock.h"
#include "support/FakePointerState.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeSpeech.h"
#include "support/ModelBuilders.h"
#include "support/RecordingItemActionSink.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

// Answers from two public sets keyed by item id. Filling them sends no change signal, so the test
// does it before the widget is built.
class UnreadActivity final : public ItemActivityState
{
public:
    bool hasUnreadWebPageChange(const QUuid& itemID) const override { return unread.contains(itemID); }
    bool isScriptRunning(const QUuid& itemID) const override { return running.contains(itemID); }
    QSet<QUuid> unread;
    QSet<QUuid> running;
};

// A screen reader reads the panel as a list of its items and can press them.
TEST(DockContentAccessibilityTest, ItemsAreAccessibleChildrenWithStatesAndAPressAction)
{
    // The widget receives the addresses of these objects, so they are declared before it and
    // destroyed after it.
    FakePointerState pointer;
    FakeRunningApplications running;
    ApplicationStateService applications(running);
    UnreadActivity activity;
    FakeSpeech speech;
    AccessibilitySpeechService speechService(speech);
    FakeApplications desktopApplications;
    FakeApplicationCatalog catalog;
    FakeClock clock;
    QStringList opened;

    const DockItem page
        = makeItem(DockItemKind::url, QStringLiteral("News"), QStringLiteral("https://example.com"));
    const DockItem separator = makeItem(DockItemKind::separator, QString());
    const DockItem script = makeItem(DockItemKind::appleScript, QStringLiteral("Backup"));
    activity.unread.insert(page.id);
    activity.running.insert(script.id);

    DockContentView root;
    root.config.id = QUuid::createUuid();
    root.config.name = QStringLiteral("Mini-Dock A");
    root.config.edge = ScreenEdge::left;
    root.config.iconSize = 48;
    root.config.items = {page, separator, script};
    root.currentDockID = root.config.id;
    RecordingItemActionSink sink;
    // Notes only open actions, so the list stays empty if the press arrives as some other kind of
    // action.
    sink.onPerform = [&opened](const ItemAction& action) {
        if (action.kind == ItemAction::Kind::open)
            opened.append(action.item.title);
    };
    root.actions = &sink;
    DragState drag;
    DockContentWidget widget(root, nullptr,
        DockItemView::Services {&applications, &activity, &speechService, &pointer, {}, &desktopApplications,
            nullptr, &catalog, &clock},
        drag);
    // Size and visibility are settled before the interfaces are asked, since the item rectangle
    // checked below depends on the layout.
    widget.resize(120, 400);
    widget.show();

    // Qt keeps the interface in its own cache, so the pointer is borrowed and must not be deleted
    // here.
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(&widget);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(QAccessible::Name), QStringLiteral("Mini-Dock A"));
    // The separator counts as a child as well, so the indexes follow the item list: 0 is the page,
    // 1 the separator and 2 the script.
    ASSERT_EQ(panel->childCount(), 3);

    QAccessibleInterface* first = panel->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->child(0), nullptr);
    EXPECT_EQ(panel->child(0), first) << "one interface per item";
    EXPECT_EQ(first->parent(), panel);
    EXPECT_EQ(panel->indexOfChild(first), 0);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("News"));
    EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("Web page has changed"));
    EXPECT_EQ(panel->child(1)->role(), QAccessible::Separator);
    // The running state is given as the value, while the unread state of the page above is given
    // as the description.
    EXPECT_EQ(panel->child(2)->text(QAccessible::Value), QStringLiteral("Running"));

    const QRect frame = first->rect();
    EXPECT_FALSE(frame.isEmpty());
    // Accessibility rectangles and childAt both use screen coordinates, so the centre can be
    // passed on unchanged and must lead back to the same item.
    EXPECT_EQ(panel->childAt(frame.center().x(), frame.center().y()), first);

    QAccessibleActionInterface* actions = first->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList {QAccessibleActionInterface::pressAction()});
    // The press comes after the answer: a menu it opens must not hold the screen reader's call.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList {QStringLiteral("News")});
    // The separator still provides an action interface, but one without actions, so a screen
    // reader has nothing to press.
    EXPECT_TRUE(panel->child(1)->actionInterface()->actionNames().isEmpty());
}

} // namespace
} // namespace lumarel
