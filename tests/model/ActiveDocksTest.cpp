/*
 * Checks which docks are shown and on which screen edge, how the system dock's orientation becomes
 * an edge, and how a point is matched to a screen. The selection tests build settings from short
 * dock descriptions, run the functions on them and compare the names and ids that come back. The
 * other tests feed tables of values to fake preferences and to a fixed set of screens, so no real
 * desktop is consulted.
 */
#include "model/ActiveDocks.h"

#include "support/FakeSystemDockPreferences.h"
#include "support/ModelBuilders.h"

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

// The parts of a dock that the selection cases vary. The last one defaults to false, so most rows
// need three values.
struct DockShape
{
    const char* name;
    ScreenEdge edge;
    bool enabled;
    bool shiftItems = false;
};

// Appends the docks in the order given. That order matters, because the first suitable dock takes
// an edge.
AppSettings settingsWith(ScreenEdge reserved, std::initializer_list<DockShape> shapes)
{
    AppSettings settings;
    settings.reservedSystemDockEdge = reserved;
    for (const DockShape& shape : shapes) {
        LumarelConfig dock = makeMiniDock(QString::fromLatin1(shape.name), shape.edge);
        dock.isEnabled = shape.enabled;
        dock.isShiftItemsDock = shape.shiftItems;
        settings.docks.append(dock);
    }
    return settings;
}

// Keeps the order of the docks, so comparing the names checks the order of the result too.
QStringList names(const QList<LumarelConfig>& docks)
{
    QStringList out;
    for (const LumarelConfig& dock : docks)
        out.append(dock.name);
    return out;
}

// One row of the table below. The name becomes part of the test name, so it must be unique and
// made of letters, digits or underscores.
struct ActiveCase
{
    const char* name;
    AppSettings settings;
    QStringList active;
};

// Its tests run under the prefix Cases/, which keeps them apart from the plain tests that use the
// same suite name.
class ActiveDocksTest : public ::testing::TestWithParam<ActiveCase>
{ };

} // namespace

TEST(ActiveDocksTest, AvailableEdgesLeaveOutTheReservedOne)
{
    using E = ScreenEdge;
    // Lists are compared, so the order left, right, bottom with the reserved edge taken out is
    // part of the check.
    EXPECT_EQ(availableDockEdges(settingsWith(E::bottom, {})), (QList<E> {E::left, E::right}));
    EXPECT_EQ(availableDockEdges(settingsWith(E::left, {})), (QList<E> {E::right, E::bottom}));
    EXPECT_EQ(availableDockEdges(settingsWith(E::right, {})), (QList<E> {E::left, E::bottom}));
}

TEST_P(ActiveDocksTest, PicksTheFirstEnabledDockOfEachAvailableEdge)
{
    const AppSettings& settings = GetParam().settings;
    const QList<LumarelConfig> active = activeDocks(settings);
    EXPECT_EQ(names(active), GetParam().active);
    // The ids are collected from the docks just found, so both functions must agree on the same
    // selection.
    QSet<QUuid> expectedIds;
    for (const LumarelConfig& dock : active)
        expectedIds.insert(dock.id);
    EXPECT_EQ(activeDockIDs(settings), expectedIds);
}

using E = ScreenEdge;
// In OnePerEdgeInListOrder the left edge is reserved, so R takes right, L is dropped, B1 takes
// bottom and B2 finds bottom taken. The shift items case puts S first to show that it does not use
// up the left edge, which A then gets.
INSTANTIATE_TEST_SUITE_P(Cases, ActiveDocksTest,
    ::testing::Values(
        ActiveCase {"FirstWins", settingsWith(E::bottom, {{"A", E::left, true}, {"B", E::left, true}}),
            {QStringLiteral("A")}},
        ActiveCase {"OrderDecides", settingsWith(E::bottom, {{"B", E::left, true}, {"A", E::left, true}}),
            {QStringLiteral("B")}},
        ActiveCase {"DisabledDoesNotTakeTheEdge",
            settingsWith(E::bottom, {{"A", E::left, false}, {"B", E::left, true}}), {QStringLiteral("B")}},
        ActiveCase {"ReservedEdgeStaysEmpty", settingsWith(E::bottom, {{"A", E::bottom, true}}), {}},
        ActiveCase {"ShiftItemsDockNeverActiveAndLeavesItsEdge",
            settingsWith(E::bottom, {{"S", E::left, true, true}, {"A", E::left, true}}),
            {QStringLiteral("A")}},
        ActiveCase {"OnePerEdgeInListOrder",
            settingsWith(E::left,
                {{"R", E::right, true}, {"L", E::left, true}, {"B1", E::bottom, true},
                    {"B2", E::bottom, true}}),
            {QStringLiteral("R"), QStringLiteral("B1")}},
        ActiveCase {"NothingEnabled", settingsWith(E::bottom, {{"A", E::left, false}}), {}}),
    [](const ::testing::TestParamInfo<ActiveCase>& info) { return std::string(info.param.name); });

TEST(ActiveDocksTest, SystemDockEdgeFromTheDocksOrientation)
{
    // Letter case is ignored but spaces are not trimmed. Anything other than left, right or bottom
    // gives no edge, including a number or an unset value.
    const struct
    {
        QVariant value;
        std::optional<ScreenEdge> edge;
    } cases[] = {
        {QStringLiteral("left"), ScreenEdge::left},
        {QStringLiteral("Right"), ScreenEdge::right},
        {QStringLiteral("BOTTOM"), ScreenEdge::bottom},
        {QStringLiteral("top"), std::nullopt},
        {QStringLiteral(" left"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QVariant(2), std::nullopt},
        {QVariant(), std::nullopt},
    };
    // One object serves all rows, so an answer remembered from an earlier row would show up as a
    // wrong edge.
    FakeSystemDockPreferences preferences;
    for (const auto& c : cases) {
        preferences.setOrientation(c.value);
        EXPECT_EQ(systemDockScreenEdge(preferences), c.edge) << c.value.toString().toStdString();
    }
    // Eight rows must give eight synchronizations, one for each call.
    EXPECT_EQ(preferences.synchronizeCount(), int(std::size(cases))) << "read afresh on every call";
}

TEST(ActiveDocksTest, NoDockPreferencesGiveNoEdge)
{
    NoSystemDockPreferences none;
    EXPECT_FALSE(systemDockScreenEdge(none));
}

TEST(ActiveDocksTest, ScreenUnderAPoint)
{
    // The primary screen at the origin and a smaller one to its right, top edges aligned: in y-up
    // points the second one spans x 1000..1600 and y 400..800.
    FixedScreenGeometry screens({QRect(0, 0, 1000, 800), QRect(1000, 0, 600, 400)});
    // The rectangles count y downwards and the points count it upwards from the bottom of the
    // primary screen, 800 high. The second screen's y 0 to 400 thus becomes 800 - 400 = 400 up to
    // 800 - 0 = 800.
    const struct
    {
        double x, y;
        int screen;
    } cases[] = {
        {0, 0, 0},
        {999.5, 799.5, 0},
        {1000, 400, 1}, // left and bottom borders are inside
        {1599.9, 799.9, 1},
        {1000, 399, 0}, // below the second screen, on no screen: the first one
        {1600, 500, 0}, // right border is outside
        {1300, 800, 0}, // top border is outside
        {-5, -5, 0},
    };
    for (const auto& c : cases) {
        const std::optional<ScreenGeometry::Screen> screen = screens.screenContainingPoint(QPointF(c.x, c.y));
        // A point on no screen still yields the first one, so an empty result would be an error
        // for every row.
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->index, c.screen) << c.x << "," << c.y;
    }
    // Without screens there is no first one to fall back on, and the result is empty.
    FixedScreenGeometry none({});
    EXPECT_FALSE(none.screenContainingPoint(QPointF(10, 10)));

    EXPECT_EQ(productDisplayName(), QStringLiteral("Lumarel"));
}
