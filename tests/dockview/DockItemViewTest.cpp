/*
 * Drives DockItemView through clicks, hover, menus, long presses, drags and painting, with fakes
 * for the pointer, the running applications and speech. ItemViewFixture owns the fakes and joins
 * the view's callbacks and the actions it sends into one list, calls, so a test can check both
 * what happened and in which order. A view keeps hover and click suppression between calls, so the
 * steps within a test cannot be reordered freely. Running applications reach a view only after the
 * fake has been set and the state service refreshed. Geometry and the reveal and pairing rules are
 * static functions, tested without a view.
 */
#include "dockview/DockItemView.h"
#include "dockview/AccessibilitySpeechService.h"
#include "dockview/ApplicationStateService.h"
#include "launcher/ItemActivityState.h"
#include "platform/DefaultApplications.h"
#include "support/FakePointerState.h"
#include "support/FakeRunningApplications.h"
#include "support/FakeSpeech.h"
#include "support/ModelBuilders.h"
#include "support/RecordingItemActionSink.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace lumarel {

namespace {

// The default title is not empty. A test that wants the label to come from the target has to pass
// an empty title itself.
DockItem make(
    DockItemKind kind, const QString& title = QStringLiteral("Item"), const QString& target = QString())
{
    return makeItem(kind, title, target);
}

// An item view wired to fakes, recording every callback it makes.
class ItemViewFixture
{
public:
    // The callback set here captures this, so a fixture must stay where it was built and not be
    // copied or moved.
    ItemViewFixture()
        : applications(running)
        , speechService(speech)
    {
        // Actions are stored as short words such as open or reveal in the same list as the
        // callbacks, which makes their relative order visible.
        sink.onPerform
            = [this](const ItemAction& action) { calls.append(RecordingItemActionSink::describe(action)); };
    }

    // Fills in the item, the dock and the three callbacks, replacing whatever the caller put
    // there; other inputs, such as scale or label mode, are kept. The view holds pointers into the
    // fixture and callbacks that use it, so it must not outlive the fixture.
    DockItemView view(DockItem item, DockItemView::Inputs inputs = {})
    {
        inputs.item = std::move(item);
        inputs.currentDockID = dockID;
        inputs.onHoverChanged
            = [this](bool h) { calls.append(h ? QStringLiteral("hover:1") : QStringLiteral("hover:0")); };
        inputs.onMenuWillOpen = [this] { calls.append(QStringLiteral("menuWillOpen")); };
        inputs.onMenuDidClose = [this] { calls.append(QStringLiteral("menuDidClose")); };
        // The menu is handed over as it is at this moment, so useRecordingMenu has to be called
        // first. Left empty, it gives a view without a context menu.
        DockItemView::Services services {&applications, &activity, &speechService, &pointer, menu};
        services.actions = &sink;
        return DockItemView(std::move(inputs), services);
    }

    // Views made from now on have a context menu that records its showing and returns at once.
    void useRecordingMenu()
    {
        // A real menu would wait for the user. This one returns at once, so opening and closing
        // are both over when the call that showed it returns.
        menu = [this](DockItemView& view, const QPoint&) {
            calls.append(QStringLiteral("menu:") + view.item().title);
        };
    }

    FakePointerState pointer;
    // Declared before applications, which is constructed from it; members are built in the order
    // of declaration. The same holds for speech and speechService.
    FakeRunningApplications running;
    ApplicationStateService applications;
    ItemActivityState activity;
    FakeSpeech speech;
    AccessibilitySpeechService speechService;
    const QUuid dockID = QUuid::createUuid();
    RecordingItemActionSink sink;
    QStringList calls;
    DockItemView::ContextMenuPresenter menu;
};

// One click with modifiers held. The expected list is the complete list of calls, so an empty one
// means that the click does nothing at all.
struct ClickCase
{
    const char* name;
    DockItemKind kind;
    Qt::KeyboardModifiers modifiers;
    QStringList expected;
};

void PrintTo(const ClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrimaryClickTest : public testing::TestWithParam<ClickCase>
{ };

TEST_P(PrimaryClickTest, ModifiersReadAtTheMomentOfTheClick)
{
    const ClickCase& c = GetParam();
    ItemViewFixture fx;
    DockItemView view = fx.view(make(c.kind));
    // Set after the view was made and just before the click. A view that remembered the modifiers
    // from its creation would open where reveal is expected.
    fx.pointer.setModifiers(c.modifiers);
    view.handlePrimaryClick();
    EXPECT_EQ(fx.calls, c.expected);
    // Every action sent must name this item and the dock it was clicked in. With no action
    // expected, the loop simply has nothing to check.
    for (const ItemAction& action : std::as_const(fx.sink.actions)) {
        EXPECT_EQ(action.itemID(), view.item().id);
        EXPECT_EQ(action.dockID, fx.dockID);
    }
}

// Control is decisive even together with Option: that pair does nothing, while Option alone
// reveals. For kinds that cannot be revealed Option is ignored, and the click opens as a plain one
// would. Shift changes nothing.
INSTANTIATE_TEST_SUITE_P(Table, PrimaryClickTest,
    testing::Values(
        ClickCase {"PlainOpens", DockItemKind::application, Qt::NoModifier, {QStringLiteral("open")}},
        ClickCase {"ControlDoesNothing", DockItemKind::file, Qt::ControlModifier, {}},
        ClickCase {"ControlOptionDoesNothing", DockItemKind::file, Qt::ControlModifier | Qt::AltModifier, {}},
        ClickCase {"OptionRevealsApplication", DockItemKind::application, Qt::AltModifier,
            {QStringLiteral("reveal")}},
        ClickCase {"OptionRevealsFolder", DockItemKind::folder, Qt::AltModifier, {QStringLiteral("reveal")}},
        // Clippings cannot be revealed: Option-click inserts them as a click does.
        ClickCase {"OptionOpensClipping", DockItemKind::clipping, Qt::AltModifier, {QStringLiteral("open")}},
        ClickCase {"OptionOpensURL", DockItemKind::url, Qt::AltModifier, {QStringLiteral("open")}},
        ClickCase {"ShiftOpens", DockItemKind::file, Qt::ShiftModifier, {QStringLiteral("open")}},
        ClickCase {"SeparatorClickOpens", DockItemKind::separator, Qt::NoModifier, {QStringLiteral("open")}}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// The view passes the request on without checking that the target exists, in line with the
// ApplicationEvenWhenGone row of the reveal rule. Dealing with a missing application is left to
// the receiver of the action.
TEST(DockItemViewTest, OptionClickRevealsAnApplicationThatNoLongerExists)
{
    ItemViewFixture fx;
    DockItemView view = fx.view(
        make(DockItemKind::application, QStringLiteral("Gone"), QStringLiteral("/nowhere/gone.desktop")));
    fx.pointer.setModifiers(Qt::AltModifier);
    view.handlePrimaryClick();
    EXPECT_EQ(fx.calls, QStringList {QStringLiteral("reveal")});
}

TEST(DockItemViewTest, ContextMenuSwallowsExactlyTheClickOfItsGesture)
{
    ItemViewFixture fx;
    fx.useRecordingMenu();
    DockItemView view = fx.view(make(DockItemKind::file, QStringLiteral("Doc")));
    view.handleHover(true);
    // Drops the hover report made while setting up, so that the next comparison sees the menu's
    // calls alone.
    fx.calls.clear();

    ASSERT_TRUE(view.showItemContextMenu(QPoint()));
    // The complete list has no hover:0 in it, although the view stops hovering, as the next check
    // shows. Opening the menu resets the hover state without reporting it through onHoverChanged.
    EXPECT_EQ(fx.calls,
        (QStringList {
            QStringLiteral("menuWillOpen"), QStringLiteral("menu:Doc"), QStringLiteral("menuDidClose")}));
    EXPECT_FALSE(view.isHovering());
    // The menu gesture is also delivered as a click. This flag makes the view drop that one click
    // and is used up by it.
    EXPECT_TRUE(view.suppressNextPrimaryClick());

    fx.calls.clear();
    view.handlePrimaryClick(); // the tap of the same Control-click
    EXPECT_TRUE(fx.calls.isEmpty());
    view.handlePrimaryClick(); // the next real click
    EXPECT_EQ(fx.calls, QStringList {QStringLiteral("open")});
}

// A long press sets two flags, one for the menu it opened and one for the click to drop. The
// release has to clear both in one go; a flag left behind could cost the user the next real click.
TEST(DockItemViewTest, LongPressMenuDoesNotEatTheFollowingClick)
{
    ItemViewFixture fx;
    fx.useRecordingMenu();
    DockItemView view = fx.view(make(DockItemKind::file, QStringLiteral("Doc")));
    // Asserted because the rest only makes sense if the menu was shown: handleLongPress returns
    // false when there is none.
    ASSERT_TRUE(view.handleLongPress(QPoint()));
    EXPECT_TRUE(view.longPressOpenedMenu());
    EXPECT_TRUE(view.suppressNextPrimaryClick());
    fx.calls.clear();

    view.handlePrimaryClick(); // the release of the long press
    EXPECT_FALSE(view.longPressOpenedMenu());
    EXPECT_FALSE(view.suppressNextPrimaryClick());
    EXPECT_TRUE(fx.calls.isEmpty());
    view.handlePrimaryClick();
    EXPECT_EQ(fx.calls, QStringList {QStringLiteral("open")});
}

// Both ways of asking for a menu report failure and must leave no flag behind. If suppression were
// set before the view knew whether it had a menu, the click at the end would be lost.
TEST(DockItemViewTest, WithoutAMenuNothingIsSwallowed)
{
    ItemViewFixture fx;
    DockItemView view = fx.view(make(DockItemKind::file));
    EXPECT_FALSE(view.showItemContextMenu(QPoint()));
    EXPECT_FALSE(view.handleLongPress(QPoint()));
    EXPECT_FALSE(view.suppressNextPrimaryClick());
    EXPECT_FALSE(view.longPressOpenedMenu());
    view.handlePrimaryClick();
    EXPECT_EQ(fx.calls, QStringList {QStringLiteral("open")});
}

// Speech and hover reports follow different rules. Four calls give four reports, but only the two
// that go from outside to inside are spoken.
TEST(DockItemViewTest, HoverSpeaksOncePerEntryWhenAsked)
{
    ItemViewFixture fx;
    DockItemView::Inputs inputs;
    inputs.speakLabelsOnHover = true;
    DockItemView view
        = fx.view(make(DockItemKind::url, QString(), QStringLiteral("https://example.org/docs")), inputs);
    view.handleHover(true);
    // Repeated while already inside: reported again, but not spoken a second time.
    view.handleHover(true); // staying inside
    view.handleHover(false);
    view.handleHover(true);
    EXPECT_EQ(fx.speech.spoken(),
        (QStringList {QStringLiteral("example.org/docs"), QStringLiteral("example.org/docs")}));
    EXPECT_EQ(fx.calls,
        (QStringList {QStringLiteral("hover:1"), QStringLiteral("hover:1"), QStringLiteral("hover:0"),
            QStringLiteral("hover:1")}));

    // A second fixture, so that the speech recorded above cannot mix with this. Its view keeps the
    // default inputs, under which hovering stays silent.
    ItemViewFixture quiet;
    DockItemView silent = quiet.view(make(DockItemKind::file));
    silent.handleHover(true);
    EXPECT_TRUE(quiet.speech.calls().isEmpty());
}

// Three calls, but only one hover:1 and one hover:0 at the end. The pointer leaving while a drag
// is over the item must not add a hover:0 of its own to the one that belongs to the end of the
// drag.
TEST(DockItemViewTest, CompatibleDragKeepsTheItemReportedAsHovered)
{
    ItemViewFixture fx;
    DockItemView view = fx.view(make(DockItemKind::application));
    view.setCompatibleFileDragTargeted(true);
    view.handleHover(false);
    view.handleDropTargetingChange(false);
    EXPECT_EQ(fx.calls, (QStringList {QStringLiteral("hover:1"), QStringLiteral("hover:0")}));
}

// One magnification asked for by the dock, with or without a compatible file drag over the item,
// and the scale the view really uses.
struct ScaleCase
{
    const char* name;
    DockItemKind kind;
    double scale;
    bool targeted;
    double expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class EffectiveScaleTest : public testing::TestWithParam<ScaleCase>
{ };

TEST_P(EffectiveScaleTest, Table)
{
    const ScaleCase& c = GetParam();
    ItemViewFixture fx;
    DockItemView::Inputs inputs;
    inputs.scale = c.scale;
    DockItemView view = fx.view(make(c.kind), inputs);
    // Sets the drag state directly, so a file item can be marked as targeted too and shown to
    // ignore it.
    view.setCompatibleFileDragTargeted(c.targeted);
    EXPECT_DOUBLE_EQ(view.effectiveScale(), c.expected);
}

// A drag sets a minimum, not a fixed scale: 1.75 for an application and 1.25 for a folder. An
// application at 1.0 grows to 1.75, but one already at 2.0 stays there. Files keep their scale,
// and a separator stays at 1.0 whatever is asked.
INSTANTIATE_TEST_SUITE_P(Table, EffectiveScaleTest,
    testing::Values(ScaleCase {"Plain", DockItemKind::file, 1.1, false, 1.1},
        ScaleCase {"SeparatorNeverScales", DockItemKind::separator, 1.75, true, 1.0},
        ScaleCase {"ApplicationUnderDrag", DockItemKind::application, 1.0, true, 1.75},
        ScaleCase {"ApplicationUnderDragKeepsLarger", DockItemKind::application, 2.0, true, 2.0},
        ScaleCase {"FolderUnderDrag", DockItemKind::folder, 0.94, true, 1.25},
        ScaleCase {"FileUnderDrag", DockItemKind::file, 0.94, true, 0.94}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(DockItemViewTest, LiftAndFade)
{
    // The limit itself does not lift: 1.5 gives 0 and only a value above it, here 1.51, gives 4.
    EXPECT_EQ(DockItemView::lift(1.5), 0);
    EXPECT_EQ(DockItemView::lift(1.51), 4);
    // An item at its normal size is fully opaque, and one shrunk to 0.94 is drawn at 0.88. The
    // exact comparison means that these values must come back unrounded.
    EXPECT_EQ(DockItemView::opacity(1.0), 1.0);
    EXPECT_EQ(DockItemView::opacity(0.94), 0.88);
}

// One combination of label mode, accessibility mode and hover. These three and the kind are all
// that the table varies.
struct LabelVisibilityCase
{
    const char* name;
    DockItemKind kind;
    DockLabelMode mode;
    bool accessibility;
    bool hovering;
    bool visible;
};

void PrintTo(const LabelVisibilityCase& c, std::ostream* os)
{
    *os << c.name;
}

class LabelVisibilityTest : public testing::TestWithParam<LabelVisibilityCase>
{ };

TEST_P(LabelVisibilityTest, Table)
{
    const LabelVisibilityCase& c = GetParam();
    ItemViewFixture fx;
    DockItemView::Inputs inputs;
    inputs.labelMode = c.mode;
    inputs.accessibilityMode = c.accessibility;
    DockItemView view = fx.view(make(c.kind), inputs);
    // Called with false as well, which leaves a new view not hovered, so rows with and without
    // hover take the same path.
    view.handleHover(c.hovering);
    EXPECT_EQ(view.isLabelVisible(), c.visible);
}

// In bubble mode either hovering or accessibility mode is enough to show the label, and without
// both it is hidden. The separator row switches on everything that could show a label and still
// expects none, so the kind has to be checked first.
INSTANTIATE_TEST_SUITE_P(Table, LabelVisibilityTest,
    testing::Values(
        LabelVisibilityCase {"AlwaysShow", DockItemKind::file, DockLabelMode::alwaysShow, false, false, true},
        LabelVisibilityCase {
            "BubbleHidden", DockItemKind::file, DockLabelMode::hoverBubble, false, false, false},
        LabelVisibilityCase {
            "BubbleHovered", DockItemKind::file, DockLabelMode::hoverBubble, false, true, true},
        LabelVisibilityCase {
            "BubbleInAccessibility", DockItemKind::file, DockLabelMode::hoverBubble, true, false, true},
        LabelVisibilityCase {
            "SeparatorNever", DockItemKind::separator, DockLabelMode::alwaysShow, true, true, false}),
    [](const testing::TestParamInfo<LabelVisibilityCase>& info) { return std::string(info.param.name); });

// In bubble mode the label depends on the hover state, which opening the menu resets. The
// assertion before it makes sure that there was a bubble to hide.
TEST(DockItemViewTest, OpeningTheMenuHidesAHoverBubble)
{
    ItemViewFixture fx;
    fx.useRecordingMenu();
    DockItemView::Inputs inputs;
    inputs.labelMode = DockLabelMode::hoverBubble;
    DockItemView view = fx.view(make(DockItemKind::file), inputs);
    view.handleHover(true);
    ASSERT_TRUE(view.isLabelVisible());
    view.showItemContextMenu(QPoint());
    EXPECT_FALSE(view.isLabelVisible());
}

// One icon at one screen edge, with the widest label allowed and the fixed point from which the
// bubble is laid out.
struct LabelBoxCase
{
    const char* name;
    ScreenEdge edge;
    double iconSize;
    bool accessibility;
    double maximumWidth;
    QPointF
        anchor; // bottom: the box's top centre; left: its left edge, right: its right edge (y = icon centre)
};

void PrintTo(const LabelBoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class LabelPlacementTest : public testing::TestWithParam<LabelBoxCase>
{ };

// Places two bubbles, one too wide and one narrow, beside the same icon. Checking both against the
// same anchor shows that limiting the width does not move the bubble.
TEST_P(LabelPlacementTest, BoxWidthAndPosition)
{
    const LabelBoxCase& c = GetParam();
    // The icon's top-left corner is the same in all rows, so the expected positions can be worked
    // out from 100 and 200.
    const QRectF frame(100, 200, c.iconSize, c.iconSize);
    EXPECT_DOUBLE_EQ(DockItemView::labelMaximumWidth(c.edge, c.iconSize, c.accessibility), c.maximumWidth);
    // A bubble wider than the box is held to it.
    const QRectF wide
        = DockItemView::labelBubbleRect(frame, c.edge, c.iconSize, c.accessibility, QSizeF(2000, 30));
    EXPECT_DOUBLE_EQ(wide.width(), c.maximumWidth);
    // 40 is below the smallest limit in the table, 96, so this bubble has to keep its own width.
    const QRectF narrow
        = DockItemView::labelBubbleRect(frame, c.edge, c.iconSize, c.accessibility, QSizeF(40, 30));
    EXPECT_DOUBLE_EQ(narrow.width(), 40);
    // At the bottom the bubble is centred over the icon. At the sides the edge facing the icon is
    // fixed, so a longer label grows away from it.
    switch (c.edge) {
    case ScreenEdge::bottom:
        EXPECT_DOUBLE_EQ(wide.center().x(), c.anchor.x());
        EXPECT_DOUBLE_EQ(narrow.center().x(), c.anchor.x());
        EXPECT_DOUBLE_EQ(narrow.top(), c.anchor.y());
        break;
    case ScreenEdge::left:
        EXPECT_DOUBLE_EQ(narrow.left(), c.anchor.x());
        EXPECT_DOUBLE_EQ(wide.left(), c.anchor.x());
        EXPECT_DOUBLE_EQ(narrow.center().y(), c.anchor.y());
        break;
    case ScreenEdge::right:
        // QRectF::right is left plus width, without the offset of one that the integer QRect has,
        // so it can be compared with the anchor directly.
        EXPECT_DOUBLE_EQ(narrow.right(), c.anchor.x());
        EXPECT_DOUBLE_EQ(wide.right(), c.anchor.x());
        EXPECT_DOUBLE_EQ(narrow.center().y(), c.anchor.y());
        break;
    }
}

// Bottom48 has its centre at 100 + 48 / 2 = 124 and its top at 200 - 72 = 128. Bottom120Accessible
// starts at 200 - (120 + 24) = 56. Left48 begins at 100 + 48 + 24 = 172 and Right48 ends at 100 -
// 24 = 76, both level with the icon's centre at 224. At the sides the width limit depends on
// accessibility mode, not on the icon size.
INSTANTIATE_TEST_SUITE_P(Table, LabelPlacementTest,
    testing::Values(
        // Icon top at 200: 72 above whatever S is, except in accessibility mode (S + 24).
        LabelBoxCase {"Bottom48", ScreenEdge::bottom, 48, false, 96, QPointF(124, 128)},
        LabelBoxCase {"Bottom80", ScreenEdge::bottom, 80, false, 116, QPointF(140, 128)},
        LabelBoxCase {"Bottom80Accessible", ScreenEdge::bottom, 80, true, 220, QPointF(140, 96)},
        LabelBoxCase {"Bottom120Accessible", ScreenEdge::bottom, 120, true, 260, QPointF(160, 56)},
        // Beside a side icon, 24 points away from it.
        LabelBoxCase {"Left48", ScreenEdge::left, 48, false, 360, QPointF(172, 224)},
        LabelBoxCase {"Left80Accessible", ScreenEdge::left, 80, true, 520, QPointF(204, 240)},
        LabelBoxCase {"Right48", ScreenEdge::right, 48, false, 360, QPointF(76, 224)},
        LabelBoxCase {"Right80Accessible", ScreenEdge::right, 80, true, 520, QPointF(76, 240)}),
    [](const testing::TestParamInfo<LabelBoxCase>& info) { return std::string(info.param.name); });

// The title needs more room than two lines offer, so the layout has to wrap, stay within the limit
// and cut off the rest.
TEST(DockItemViewTest, LongLabelsWrapToTwoLinesWithinTheBox)
{
    ItemViewFixture fx;
    DockItemView::Inputs inputs;
    inputs.edge = ScreenEdge::bottom;
    inputs.iconSize = 48;
    DockItemView view
        = fx.view(make(DockItemKind::file,
                      QStringLiteral("A rather long title that will never fit on two short lines at all")),
            inputs);
    const DockItemView::LabelLayout label = view.labelLayout(QRectF(100, 200, 48, 48));
    EXPECT_EQ(label.lines.size(), 2);
    // 96 is the limit for a 48 point icon at the bottom, the same as in the Bottom48 row of the
    // placement table.
    EXPECT_LE(label.bubble.width(), 96);
    // The character is the ellipsis. It must end the last line, so the reader can see that the
    // title goes on.
    EXPECT_TRUE(label.lines.last().endsWith(QChar(0x2026)));
    EXPECT_TRUE(label.glyphSymbol.isEmpty());

    // A link's label carries a small symbol, unlike a file's above. The scheme selects it without
    // regard to case: layers for a shortcut, a chain link for a web address.
    DockItemView link
        = fx.view(make(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("SHORTCUTS://x")), inputs);
    EXPECT_EQ(link.labelLayout(QRectF(100, 200, 48, 48)).glyphSymbol,
        QStringLiteral("square.3.layers.3d.top.filled"));
    DockItemView web
        = fx.view(make(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://x.org")), inputs);
    EXPECT_EQ(web.labelLayout(QRectF(100, 200, 48, 48)).glyphSymbol, QStringLiteral("link"));
}

TEST(DockItemViewTest, BadgesAndIndicatorsAroundTheFrame)
{
    // The frame ends at (150, 250). The expected rectangles below are measured from that corner,
    // from the top-left one or from the centre at (125, 225).
    const QRectF frame(100, 200, 50, 50);
    // Open-with badge: 14 + 2 x 2 = 18 across, its corner 4 right and below the frame's.
    EXPECT_EQ(DockItemView::openWithBadgeRect(frame, 50), QRectF(154 - 18, 254 - 18, 18, 18));
    // Unread dot: 9 across, 2 right of and 2 above the bottom-right corner.
    EXPECT_EQ(DockItemView::unreadDotRect(frame, 50), QRectF(152 - 9, 248 - 9, 9, 9));
    // Running script badge: S / 4 across, centred on the top-left corner.
    EXPECT_EQ(DockItemView::runningScriptBadgeRect(frame, 50), QRectF(93.75, 193.75, 12.5, 12.5));
    // Separator line: 2 thick, max(S / 2, 12) long, across the Mini-Dock's axis.
    EXPECT_EQ(DockItemView::separatorLineRect(QRectF(0, 0, 25, 50), ScreenEdge::bottom, 50),
        QRectF(11.5, 12.5, 2, 25));
    // At a side edge the line lies flat. Half of 20 is only 10, so the minimum of 12 applies;
    // centred in a cell of 20 x 12 this gives x = (20 - 12) / 2 = 4 and y = (12 - 2) / 2 = 5.
    EXPECT_EQ(
        DockItemView::separatorLineRect(QRectF(0, 0, 20, 12), ScreenEdge::left, 20), QRectF(4, 5, 12, 2));

    using I = DockItemView::EdgeIndicator;
    // Link: 9 across (50 x 0.17 = 8.5), pushed out by 5 + 7 = 12.
    EXPECT_EQ(DockItemView::edgeIndicatorRect(I::link, frame, ScreenEdge::left, 50), QRectF(88, 220.5, 9, 9));
    // Mirrored for the right edge: the outer side of the mark lies 12 beyond 150, so it starts at
    // 150 + 12 - 9 = 153. Its height is unchanged, 225 - 4.5 = 220.5.
    EXPECT_EQ(
        DockItemView::edgeIndicatorRect(I::link, frame, ScreenEdge::right, 50), QRectF(153, 220.5, 9, 9));
    // At the bottom the mark moves down instead: 250 + 12 - 9 = 253, centred across at 125 - 4.5 =
    // 120.5. In all three cases it sits on the side facing the screen edge.
    EXPECT_EQ(
        DockItemView::edgeIndicatorRect(I::link, frame, ScreenEdge::bottom, 50), QRectF(120.5, 253, 9, 9));
    // Diamond: 7.5 across (50 x 0.15), pushed out by 5 + 3 = 8.
    EXPECT_EQ(DockItemView::edgeIndicatorRect(I::runningApplication, frame, ScreenEdge::bottom, 50),
        QRectF(121.25, 250.5, 7.5, 7.5));
    // Without an indicator the rectangle is null, not merely empty at some position.
    EXPECT_TRUE(DockItemView::edgeIndicatorRect(I::none, frame, ScreenEdge::left, 50).isNull());
}

struct RevealCase
{
    const char* name;
    DockItemKind kind;
    // Empty means that the item does not say what kind of media it refers to, which the rule
    // treats like a local file.
    std::optional<MediaReferenceKind> media;
    bool existingTarget;
    bool expected;
};

void PrintTo(const RevealCase& c, std::ostream* os)
{
    *os << c.name;
}

class RevealRuleTest : public testing::TestWithParam<RevealCase>
{ };

// The target is either the temporary folder itself, which exists, or a name below it that is not
// created. The folder has to live until the rule has been asked.
TEST_P(RevealRuleTest, Table)
{
    const RevealCase& c = GetParam();
    QTemporaryDir dir;
    DockItem item = make(
        c.kind, QStringLiteral("x"), c.existingTarget ? dir.path() : dir.path() + QStringLiteral("/gone"));
    item.mediaReferenceKind = c.media;
    EXPECT_EQ(DockItemView::canRevealInFinder(item), c.expected);
}

// For applications, files and local media the kind is enough, even when the target is gone. Links,
// scripts, searches, workflows, clippings and streamed media are refused although their target
// exists. Only the unsupported kind is shown to depend on the target, with one row for each
// outcome.
INSTANTIATE_TEST_SUITE_P(Table, RevealRuleTest,
    testing::Values(RevealCase {"ApplicationEvenWhenGone", DockItemKind::application, {}, false, true},
        RevealCase {"File", DockItemKind::file, {}, false, true},
        RevealCase {"Folder", DockItemKind::folder, {}, true, true},
        RevealCase {"URL", DockItemKind::url, {}, true, false},
        RevealCase {"Separator", DockItemKind::separator, {}, true, false},
        RevealCase {"AppleScript", DockItemKind::appleScript, {}, true, false},
        RevealCase {"Shell", DockItemKind::shellScript, {}, true, false},
        RevealCase {"Search", DockItemKind::grepSearch, {}, true, false},
        RevealCase {"Workflow", DockItemKind::automatorWorkflow, {}, true, false},
        RevealCase {"Clipping", DockItemKind::clipping, {}, true, false},
        RevealCase {"MediaUnset", DockItemKind::media, {}, false, true},
        RevealCase {"MediaLocal", DockItemKind::media, MediaReferenceKind::localFile, false, true},
        RevealCase {"MediaAppleMusic", DockItemKind::media, MediaReferenceKind::appleMusicSong, true, false},
        RevealCase {"UnsupportedExisting", DockItemKind::unsupported, {}, true, true},
        RevealCase {"UnsupportedGone", DockItemKind::unsupported, {}, false, false}),
    [](const testing::TestParamInfo<RevealCase>& info) { return std::string(info.param.name); });

// Makes a Mini-Dock tied to an application by identifier, by path or by both; nullopt leaves that
// tie out. The tests use its id to mark it as shown.
LumarelConfig pairedDock(bool enabled, std::optional<QString> identifier, std::optional<QString> path)
{
    LumarelConfig dock = makeMiniDock(QString());
    dock.isEnabled = enabled;
    dock.pairedApplicationBundleIdentifier = std::move(identifier);
    dock.pairedApplicationPath = std::move(path);
    return dock;
}

TEST(DockItemViewTest, PairedIndicatorCountsOnlyEnabledOrShownMiniDocks)
{
    const QString target = QStringLiteral("/usr/share/applications/editor.desktop");
    const std::optional<QString> id = QStringLiteral("editor");
    const LumarelConfig disabled = pairedDock(false, id, std::nullopt);
    // Disabled and not in the list of shown docks: the matching identifier alone is not enough.
    // Either of the two changes tried next, shown or enabled, makes it count.
    EXPECT_FALSE(DockItemView::isPairedWithShownDock(id, target, {disabled}, {}));
    EXPECT_TRUE(DockItemView::isPairedWithShownDock(id, target, {disabled}, {disabled.id}));
    EXPECT_TRUE(DockItemView::isPairedWithShownDock(id, target, {pairedDock(true, id, std::nullopt)}, {}));
    // Identifiers compare exactly.
    EXPECT_FALSE(DockItemView::isPairedWithShownDock(
        id, target, {pairedDock(true, QStringLiteral("Editor"), std::nullopt)}, {}));
    // Without an identifier match the standardised paths decide.
    EXPECT_TRUE(DockItemView::isPairedWithShownDock(std::nullopt, target,
        {pairedDock(true, std::nullopt, QStringLiteral("/usr/share//applications/./editor.desktop"))}, {}));
    // The application has no identifier, so the dock's own cannot match, and the paths differ. One
    // matching dock field is not enough without something to compare it with.
    EXPECT_FALSE(DockItemView::isPairedWithShownDock(std::nullopt, target,
        {pairedDock(true, QStringLiteral("editor"), QStringLiteral("/elsewhere.desktop"))}, {}));
}

TEST(DockItemViewTest, RunningApplicationShowsAGreenOrBlackDiamond)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/editor.desktop");
    {
        // The block closes the file, which also flushes it, before a view reads the entry.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    }
    ItemViewFixture fx;
    DockItemView::Inputs inputs;
    // Paired by identifier but neither enabled nor shown, so for now the pairing must not affect
    // the colour.
    const LumarelConfig dock = pairedDock(false, QStringLiteral("editor"), std::nullopt);
    inputs.allDocks = {dock};
    DockItemView view = fx.view(make(DockItemKind::application, QStringLiteral("Editor"), path), inputs);
    EXPECT_FALSE(view.isRunningApplicationItem());
    EXPECT_EQ(view.edgeIndicator(), DockItemView::EdgeIndicator::none);

    // Written in capitals and with a path that does not match, so the identifier has to be found
    // without regard to case. Pairing with a dock is stricter: there editor and Editor are
    // different.
    fx.running.setRunning(
        {FakeRunningApplications::application(QStringLiteral("EDITOR"), QStringLiteral("/other"))});
    // The view asks the state service, not the fake, so a new list takes effect only after this.
    fx.applications.refresh();
    // The same view as before gives the new answer, so the running state is looked up when asked
    // and not fixed at creation.
    EXPECT_TRUE(view.isRunningApplicationItem());
    EXPECT_EQ(view.edgeIndicator(), DockItemView::EdgeIndicator::runningApplication);
    EXPECT_EQ(view.pairedIndicatorColor(), QColor(52, 199, 89));

    // The view already made keeps the inputs it was given, so a second one is needed to see the
    // dock as shown. The pairing now counts and turns the diamond from green to black.
    inputs.activeDockIDs = {dock.id};
    DockItemView shown = fx.view(make(DockItemKind::application, QStringLiteral("Editor"), path), inputs);
    EXPECT_EQ(shown.pairedIndicatorColor(), QColor(Qt::black));

    // Found by path when the identifier is not running.
    fx.running.setRunning({FakeRunningApplications::application(
        std::nullopt, dir.path() + QStringLiteral("/./editor.desktop"))});
    fx.applications.refresh();
    // No identifier is reported this time, and the path contains an extra dot segment. The match
    // shows that paths are brought to a standard form before they are compared.
    EXPECT_TRUE(view.isRunningApplicationItem());
}

// Built-in content names macOS applications by their paths; the desktop's equivalent is what runs.
TEST(DockItemViewTest, ABuiltInApplicationRunsAsTheDesktopsEquivalent)
{
    TempHome home;
    // The only file manager entry this test installs. The identifier thunar expected further down
    // is its file name without the suffix.
    const QString manager = home.dataHome() + QStringLiteral("/applications/thunar.desktop");
    QDir().mkpath(QFileInfo(manager).path());
    {
        QFile file(manager);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Files\nExec=/bin/true %U\n");
    }
    // Has to follow the writing of the entry and come before the view is asked, so that the macOS
    // path can be matched with the new application.
    DefaultApplications::rereadEnvironmentForTesting();
    ItemViewFixture fx;
    DockItemView view = fx.view(make(DockItemKind::application, QStringLiteral("Finder"),
                                    QStringLiteral("/System/Library/CoreServices/Finder.app")),
        {});
    // Having an installed equivalent is not enough; it must also be running.
    EXPECT_FALSE(view.isRunningApplicationItem());

    // Reported by identifier only, without a path. The view has to compare with the equivalent's
    // identifier, since the item's own target is still the macOS path.
    fx.running.setRunning({FakeRunningApplications::application(QStringLiteral("thunar"), std::nullopt)});
    fx.applications.refresh();
    EXPECT_TRUE(view.isRunningApplicationItem());
    EXPECT_EQ(view.edgeIndicator(), DockItemView::EdgeIndicator::runningApplication);
    // Found by its path as well.
    fx.running.setRunning({FakeRunningApplications::application(std::nullopt, manager)});
    fx.applications.refresh();
    EXPECT_TRUE(view.isRunningApplicationItem());
}

struct IndicatorCase
{
    const char* name;
    DockItemKind kind;
    QString target;
    DockItemView::EdgeIndicator expected;
};

void PrintTo(const IndicatorCase& c, std::ostream* os)
{
    *os << c.name;
}

class EdgeIndicatorTest : public testing::TestWithParam<IndicatorCase>
{ };

TEST_P(EdgeIndicatorTest, LinksButNotShortcuts)
{
    ItemViewFixture fx;
    DockItemView view = fx.view(make(GetParam().kind, QStringLiteral("x"), GetParam().target));
    EXPECT_EQ(view.edgeIndicator(), GetParam().expected);
}

// A mail address counts as a link too, while a shortcut does not, whatever the case of its scheme.
// The last row has a link as its target but is a file item, so the kind has to be checked before
// the text.
INSTANTIATE_TEST_SUITE_P(Table, EdgeIndicatorTest,
    testing::Values(IndicatorCase {"WebLink", DockItemKind::url, QStringLiteral("https://x.org"),
                        DockItemView::EdgeIndicator::link},
        IndicatorCase {
            "MailLink", DockItemKind::url, QStringLiteral("mailto:a@b.c"), DockItemView::EdgeIndicator::link},
        IndicatorCase {"ShortcutInCapitals", DockItemKind::url, QStringLiteral("Shortcuts://run"),
            DockItemView::EdgeIndicator::none},
        IndicatorCase {"FileNamedLikeALink", DockItemKind::file, QStringLiteral("https://x.org"),
            DockItemView::EdgeIndicator::none}),
    [](const testing::TestParamInfo<IndicatorCase>& info) { return std::string(info.param.name); });

// Work in progress as the item services report it.
class FakeActivity final : public ItemActivityState
{
public:
    // Both answers come straight from sets that a test may change after the view is made, so it
    // can watch the view react.
    bool isScriptRunning(const QUuid& id) const override { return running.contains(id); }
    bool hasUnreadWebPageChange(const QUuid& id) const override { return unread.contains(id); }
    QSet<QUuid> running;
    QSet<QUuid> unread;
};

// Asks one view before and after the work is reported. Changing the sets without making a new view
// shows that both marks are looked up on demand.
TEST(DockItemViewTest, RunningScriptAndUnreadPageComeFromTheActivityState)
{
    FakeActivity activity;
    ItemViewFixture fx;
    const DockItem script = make(DockItemKind::appleScript);
    DockItemView::Inputs inputs;
    inputs.item = script;
    // Built directly because the fixture's own activity object cannot be told to report anything.
    // The fixture still supplies the other services, and the empty last entry means no context
    // menu.
    DockItemView view(inputs, {&fx.applications, &activity, &fx.speechService, &fx.pointer, {}});
    EXPECT_FALSE(view.showsRunningScriptBadge());
    EXPECT_FALSE(view.showsUnreadPageDot());
    activity.running.insert(script.id);
    activity.unread.insert(script.id); // the dot does not look at the kind
    EXPECT_TRUE(view.showsRunningScriptBadge());
    EXPECT_TRUE(view.showsUnreadPageDot());
}

// The panel draws every cell with one painter and does not save its state around them: whatever a cell
// changes, it puts back.
TEST(DockItemViewTest, EveryKindOfCellLeavesThePainterAsItFoundIt)
{
    // One cell that paints a different set of extras: an indicator, a line, a highlight with a
    // bubble, or the script badge with the dot.
    struct Case
    {
        const char* name;
        DockItem item;
        bool hovered;
        bool running;
    };
    const Case cases[] = {
        {"WebLinkWithItsIndicator",
            make(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://x.org")), false, false},
        {"Separator", make(DockItemKind::separator), false, false},
        {"HoveredWithHighlightAndBubble", make(DockItemKind::file, QStringLiteral("A file")), true, false},
        {"RunningScriptWithUnreadDot", make(DockItemKind::appleScript), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeActivity activity;
        ItemViewFixture fx;
        // The item's id was fixed when the table was built and is kept by the copy given to the
        // view, so the sets refer to the same item.
        if (c.running) {
            activity.running.insert(c.item.id);
            activity.unread.insert(c.item.id);
        }
        DockItemView::Inputs inputs;
        inputs.item = c.item;
        inputs.iconSize = 40;
        // Magnified on purpose, so that painting also has to deal with the scale and cannot leave
        // a changed transform behind unnoticed.
        inputs.scale = 1.5;
        inputs.edge = ScreenEdge::left;
        inputs.labelMode = DockLabelMode::hoverBubble;
        DockItemView view(inputs, {&fx.applications, &activity, &fx.speechService, &fx.pointer, {}});
        if (c.hovered)
            view.handleHover(true);

        QImage canvas(300, 300, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        // Every property set from here on differs from the painter's default or is set explicitly.
        // A cell that reset the painter to defaults, rather than to what it found, would be caught
        // as well.
        painter.setPen(QPen(Qt::red, 3));
        painter.setBrush(Qt::blue);
        painter.setFont(QFont(QStringLiteral("Sans"), 7));
        painter.setOpacity(0.8);
        painter.translate(7, 9);
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setClipRect(QRect(0, 0, 280, 280));
        // Read back from the painter rather than repeated from the values above, so the comparison
        // is between what it reports before and after. The clip is reported in translated
        // coordinates and depends on the transform being restored too.
        const QPen pen = painter.pen();
        const QBrush brush = painter.brush();
        const QFont font = painter.font();
        const QTransform world = painter.worldTransform();
        const QRegion clip = painter.clipRegion();

        view.paint(painter, QRectF(100, 100, 40, 40));

        EXPECT_EQ(painter.pen(), pen);
        EXPECT_EQ(painter.brush(), brush);
        EXPECT_EQ(painter.font(), font);
        EXPECT_EQ(painter.opacity(), 0.8);
        EXPECT_EQ(painter.worldTransform(), world);
        EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceAtop);
        EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
        // Checked apart from the region, because clipping can be switched off as a whole.
        EXPECT_TRUE(painter.hasClipping());
        EXPECT_EQ(painter.clipRegion(), clip);
    }
}

// Paints the same cell at two scales and measures the width of the red area along one row of
// pixels.
TEST(DockItemViewTest, MagnifiedIconIsDrawnLargerAboutItsCentre)
{
    // A custom icon that fills its square in one colour: its drawn extent shows the scale.
    QImage square(64, 64, QImage::Format_ARGB32);
    square.fill(Qt::red);
    // Returns the first and last red column. Fixture, view and canvas are made anew in each call,
    // so nothing drawn at one scale can be counted at the other.
    const auto redExtent = [&](double scale) {
        ItemViewFixture fx;
        DockItem item = make(DockItemKind::file);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        square.save(&buffer, "PNG");
        item.customIconDataBase64 = QString::fromLatin1(png.toBase64());
        DockItemView::Inputs inputs;
        inputs.iconSize = 40;
        inputs.scale = scale;
        inputs.edge = ScreenEdge::left;
        inputs.labelMode = DockLabelMode::hoverBubble;
        DockItemView view = fx.view(item, inputs);
        QImage canvas(200, 200, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&canvas);
            view.paint(painter, QRectF(80, 80, 40, 40));
        }
        // Start values outside the picture, so the first red pixel replaces both. If none is
        // found, 200 and -1 remain and the comparisons fail.
        int left = 200;
        int right = -1;
        // Row 100 runs through the centre of the icon, which covers 80 to 120 both ways. The
        // limits of 200 leave out the faint pixels of a softened edge.
        for (int x = 0; x < 200; ++x)
            if (qRed(canvas.pixel(x, 100)) > 200 && qAlpha(canvas.pixel(x, 100)) > 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        return std::pair(left, right);
    };
    // Unscaled, the 40 columns from 80 to 119 have to be hit exactly.
    EXPECT_EQ(redExtent(1.0), std::pair(80, 119));
    const auto [left, right] = redExtent(1.75);
    // 40 x 1.75 = 70 columns about the centre at 100, which is 65 to 134. One column of tolerance
    // allows for smoothing at the edges; growth from a corner instead of the centre would miss by
    // far more.
    EXPECT_NEAR(left, 65, 1);
    EXPECT_NEAR(right, 134, 1);
}

} // namespace

} // namespace lumarel
