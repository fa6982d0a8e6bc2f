/*
 * Pins down the order in which displayedDocks() hands back the docks of an AppSettings. Its second
 * argument puts active docks and palettes first, its third sorts by name, and the first of these
 * wins when both are set. The tests build docks in a chosen stored order, call the function and
 * compare names, or ids where two names are equal.
 */
#include "settings_ui/DisplayedDocks.h"
#include "support/ModelBuilders.h"

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

// Reduces docks to their names, keeping order and repeats, so that a whole order can be compared
// at once.
QStringList names(const QList<LumarelConfig>& docks)
{
    QStringList result;
    for (const LumarelConfig& d : docks)
        result.append(d.name);
    return result;
}

// The two enabled docks stand last in stored order and on edges other than the reserved one, so a
// result in stored order cannot pass for a grouped one.
AppSettings groupedSettings()
{
    // Stored order: rest, palette+shift (inactive), palette, default+active, default-only shadow, active.
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    LumarelConfig rest = makeMiniDock(QStringLiteral("Rest"));
    LumarelConfig shiftPalette = makeMiniDock(QStringLiteral("ShiftPalette"));
    shiftPalette.isShiftItemsDock = true;
    shiftPalette.isPalette = true;
    LumarelConfig palette = makeMiniDock(QStringLiteral("Palette"));
    palette.isPalette = true;
    LumarelConfig activeDefault = makeMiniDock(QStringLiteral("ActiveDefault"), ScreenEdge::right);
    activeDefault.isEnabled = true;
    LumarelConfig active = makeMiniDock(QStringLiteral("Active"), ScreenEdge::left);
    active.isEnabled = true;
    settings.docks = {rest, shiftPalette, palette, activeDefault, active};
    settings.userDefaultMiniDockID = activeDefault.id;
    return settings;
}

} // namespace

TEST(DisplayedDocksTest, StoredOrderWithoutSorting)
{
    AppSettings settings;
    settings.docks = {makeMiniDock(QStringLiteral("b")), makeMiniDock(QStringLiteral("a")),
        makeMiniDock(QStringLiteral("c"))};
    EXPECT_EQ(names(displayedDocks(settings, false, false)), (QStringList {"b", "a", "c"}));
}

TEST(DisplayedDocksTest, AlphabeticalOrdersDigitRunsByValueAndKeepsTiesInStoredOrder)
{
    AppSettings settings;
    LumarelConfig firstTwin = makeMiniDock(QStringLiteral("Twin"));
    LumarelConfig secondTwin = makeMiniDock(QStringLiteral("Twin"));
    // A comparison by character codes would give "Dock 10", "Dock 2", "Twin", "Twin", "apple". The
    // twin made second is stored first, so the order of creation cannot pass for stored order.
    settings.docks = {makeMiniDock(QStringLiteral("Dock 10")), secondTwin,
        makeMiniDock(QStringLiteral("Dock 2")), firstTwin, makeMiniDock(QStringLiteral("apple"))};
    const QList<LumarelConfig> shown = displayedDocks(settings, false, true);
    EXPECT_EQ(names(shown), (QStringList {"apple", "Dock 2", "Dock 10", "Twin", "Twin"}));
    EXPECT_EQ(shown[3].id, secondTwin.id);
    EXPECT_EQ(shown[4].id, firstTwin.id);
}

TEST(DisplayedDocksTest, ActiveFirstGroupsAndWinsOverAlphabetical)
{
    const AppSettings settings = groupedSettings();
    // Sorting by name would start with "Active" and end with "ShiftPalette", so the same list from
    // both calls shows that the grouping wins.
    const QStringList expected {"ActiveDefault", "Active", "ShiftPalette", "Palette", "Rest"};
    EXPECT_EQ(names(displayedDocks(settings, true, false)), expected);
    EXPECT_EQ(names(displayedDocks(settings, true, true)), expected);
}

TEST(DisplayedDocksTest, EmptySettingsGiveAnEmptyList)
{
    EXPECT_TRUE(displayedDocks(AppSettings(), true, true).isEmpty());
}
