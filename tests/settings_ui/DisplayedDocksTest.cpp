#include "settings_ui/DisplayedDocks.h"

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

LumarelConfig dock(const QString& name, ScreenEdge edge = ScreenEdge::left)
{
    LumarelConfig config;
    config.id = QUuid::createUuid();
    config.name = name;
    config.edge = edge;
    return config;
}

QStringList names(const QList<LumarelConfig>& docks)
{
    QStringList result;
    for (const LumarelConfig& d : docks)
        result.append(d.name);
    return result;
}

AppSettings groupedSettings()
{
    // Stored order: rest, palette+shift (inactive), palette, default+active, default-only shadow, active.
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    LumarelConfig rest = dock(QStringLiteral("Rest"));
    LumarelConfig shiftPalette = dock(QStringLiteral("ShiftPalette"));
    shiftPalette.isShiftItemsDock = true;
    shiftPalette.isPalette = true;
    LumarelConfig palette = dock(QStringLiteral("Palette"));
    palette.isPalette = true;
    LumarelConfig activeDefault = dock(QStringLiteral("ActiveDefault"), ScreenEdge::right);
    activeDefault.isEnabled = true;
    LumarelConfig active = dock(QStringLiteral("Active"), ScreenEdge::left);
    active.isEnabled = true;
    settings.docks = {rest, shiftPalette, palette, activeDefault, active};
    settings.userDefaultMiniDockID = activeDefault.id;
    return settings;
}

} // namespace

TEST(DisplayedDocksTest, StoredOrderWithoutSorting)
{
    AppSettings settings;
    settings.docks = {dock(QStringLiteral("b")), dock(QStringLiteral("a")), dock(QStringLiteral("c"))};
    EXPECT_EQ(names(displayedDocks(settings, false, false)), (QStringList {"b", "a", "c"}));
}

TEST(DisplayedDocksTest, AlphabeticalOrdersDigitRunsByValueAndKeepsTiesInStoredOrder)
{
    AppSettings settings;
    LumarelConfig firstTwin = dock(QStringLiteral("Twin"));
    LumarelConfig secondTwin = dock(QStringLiteral("Twin"));
    settings.docks = {dock(QStringLiteral("Dock 10")), secondTwin, dock(QStringLiteral("Dock 2")), firstTwin,
        dock(QStringLiteral("apple"))};
    const QList<LumarelConfig> shown = displayedDocks(settings, false, true);
    EXPECT_EQ(names(shown), (QStringList {"apple", "Dock 2", "Dock 10", "Twin", "Twin"}));
    EXPECT_EQ(shown[3].id, secondTwin.id);
    EXPECT_EQ(shown[4].id, firstTwin.id);
}

TEST(DisplayedDocksTest, ActiveFirstGroupsAndWinsOverAlphabetical)
{
    const AppSettings settings = groupedSettings();
    const QStringList expected {"ActiveDefault", "Active", "ShiftPalette", "Palette", "Rest"};
    EXPECT_EQ(names(displayedDocks(settings, true, false)), expected);
    EXPECT_EQ(names(displayedDocks(settings, true, true)), expected);
}

TEST(DisplayedDocksTest, EmptySettingsGiveAnEmptyList)
{
    EXPECT_TRUE(displayedDocks(AppSettings(), true, true).isEmpty());
}
