#include "docks/EffectiveConfiguration.h"
#include "support/ModelBuilders.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

DockItem app(const QString& title, const QString& path = {})
{
    return makeItem(DockItemKind::application, title,
        path.isEmpty() ? QStringLiteral("/Applications/%1.app").arg(title) : path);
}

DockItem separator()
{
    DockItem item = DockItem::makeSeparatorItem();
    return item;
}

LumarelConfig dock(ScreenEdge edge, int apps, double iconSize = 48)
{
    LumarelConfig config = makeMiniDock(QStringLiteral("Work"), edge);
    config.iconSize = iconSize;
    for (int i = 0; i < apps; ++i)
        config.items.append(app(QStringLiteral("App%1").arg(i)));
    return config;
}

struct SizeCase
{
    const char* name;
    LumarelConfig config;
    double visibleHeight;
    bool natural;
    QSizeF content;
    QSizeF panel;
};

class PanelSizeTest : public ::testing::TestWithParam<SizeCase>
{ };

TEST_P(PanelSizeTest, ItemAreaAndPanel)
{
    const SizeCase& c = GetParam();
    EXPECT_EQ(dockContentSize(c.config, 1920, c.visibleHeight, c.natural), c.content);
    EXPECT_EQ(dockPanelSize(c.config, 1920, c.visibleHeight, c.natural), c.panel);
}

LumarelConfig withHeader(LumarelConfig config)
{
    config.shiftHeaderTitle = QStringLiteral("Work");
    return config;
}

LumarelConfig accessible(LumarelConfig config)
{
    config.accessibilityMode = true;
    return config;
}

LumarelConfig withSeparator(LumarelConfig config)
{
    config.items.append(separator());
    return config;
}

INSTANTIATE_TEST_SUITE_P(Examples, PanelSizeTest,
    ::testing::Values(SizeCase {"left5", dock(ScreenEdge::left, 5), 1000, false, {80, 418}, {492, 418}},
        SizeCase {"right5", dock(ScreenEdge::right, 5), 1000, false, {80, 418}, {492, 418}},
        SizeCase {"bottom5", dock(ScreenEdge::bottom, 5), 1000, false, {778, 136}, {778, 266}},
        SizeCase {
            "bottom5Header", withHeader(dock(ScreenEdge::bottom, 5)), 1000, false, {996, 136}, {996, 266}},
        SizeCase {"side64WithSeparator", withSeparator(dock(ScreenEdge::left, 3, 64)), 1000, false, {96, 375},
            {508, 375}},
        SizeCase {"emptySide", dock(ScreenEdge::left, 0), 1000, false, {80, 80}, {492, 80}},
        SizeCase {"emptyBottom", dock(ScreenEdge::bottom, 0), 1000, false, {190, 136}, {190, 266}},
        // 20 items at 48 points: 27 x 21 + 16 + 960 = 1543, limited to the visible height less 20.
        SizeCase {"limitedByScreen", dock(ScreenEdge::left, 20), 700, false, {80, 680}, {492, 680}},
        SizeCase {"naturalHeight", dock(ScreenEdge::left, 20), 700, true, {80, 1543}, {492, 1543}},
        SizeCase {"tinyScreenLimitIs160", dock(ScreenEdge::left, 20), 100, false, {80, 160}, {492, 160}},
        // Accessibility: 80 points, pad 8, slot 27, cell 96 at the sides and 128 at the bottom.
        SizeCase {
            "accessibleSide", accessible(dock(ScreenEdge::left, 2)), 1000, false, {112, 257}, {524, 257}},
        SizeCase {"accessibleBottom", accessible(dock(ScreenEdge::bottom, 2)), 1000, false, {353, 144},
            {353, 274}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SideDockContentHeightTest, SeparatorsCountHalfAnIconAtLeast12)
{
    LumarelConfig config = dock(ScreenEdge::left, 3, 64);
    config.items.insert(1, separator());
    EXPECT_EQ(sideDockContentHeight(config, 64), 375);
    config.items = {separator()};
    EXPECT_EQ(sideDockContentHeight(config, 20), 27 * 2 + 16 + 12);
}

struct FitCase
{
    const char* name;
    LumarelConfig config;
    double visibleHeight;
    double expected;
};

class AutoFitTest : public ::testing::TestWithParam<FitCase>
{ };

TEST_P(AutoFitTest, LargestSizeThatFits)
{
    EXPECT_EQ(autoFitIconSize(GetParam().config, GetParam().visibleHeight), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, AutoFitTest,
    ::testing::Values(FitCase {"ten", dock(ScreenEdge::left, 10), 875, 54},
        FitCase {"twentyFallsBackTo38", dock(ScreenEdge::right, 20), 875, 38},
        FitCase {"fewFitAt65", dock(ScreenEdge::left, 3), 875, 65},
        FitCase {"bottomAlways65", dock(ScreenEdge::bottom, 40), 300, 65},
        // The Shift header takes 58 points of the row.
        FitCase {"headerCounts", withHeader(dock(ScreenEdge::left, 10)), 875, 48}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyAutoFitTest, OnlyWhenAskedAndNotInAccessibilityMode)
{
    LumarelConfig config = dock(ScreenEdge::left, 10);
    EXPECT_EQ(applyAutoFitIconSize(config, 875).iconSize, 54);
    config.autoSizeIcons = false;
    EXPECT_EQ(applyAutoFitIconSize(config, 875).iconSize, 48);
    config.autoSizeIcons = true;
    config.accessibilityIconSizeOverride = true;
    EXPECT_EQ(applyAutoFitIconSize(config, 875).iconSize, 48);
    config.accessibilityIconSizeOverride = false;
    config.accessibilityMode = true;
    EXPECT_EQ(applyAutoFitIconSize(config, 875).iconSize, 54) << "the override wins over the stored mode";
    config.accessibilityIconSizeOverride.reset();
    EXPECT_EQ(applyAutoFitIconSize(config, std::nullopt).iconSize, 48) << "no screen";
}

class ShiftItemsTest : public ::testing::Test
{
protected:
    EffectiveConfigEnvironment environment(
        std::optional<QString> mail = QStringLiteral("/usr/share/applications/thunderbird.desktop"))
    {
        EffectiveConfigEnvironment env;
        env.visibleHeight = [] { return std::optional<double>(2000); };
        env.defaultMailApplication = [mail] { return mail; };
        env.programPath = [] { return QStringLiteral("/opt/lumarel/bin/lumarel"); };
        env.shortVersion = QStringLiteral("1.4");
        env.buildVersion = QStringLiteral("77");
        return env;
    }

    static QStringList titles(const QList<DockItem>& items)
    {
        QStringList out;
        for (const DockItem& item : items)
            out.append(item.title);
        return out;
    }
};

TEST_F(ShiftItemsTest, WithoutShiftOnlyTheIconSizeChanges)
{
    const LumarelConfig config = dock(ScreenEdge::left, 2);
    const LumarelConfig effective = effectiveConfig(config, {config}, false, environment());
    EXPECT_EQ(effective.items, config.items);
    EXPECT_FALSE(effective.shiftHeaderTitle);
    EXPECT_EQ(effective.iconSize, 65);
}

TEST_F(ShiftItemsTest, DefaultsSkipApplicationsTheDockAlreadyHolds)
{
    struct Case
    {
        const char* name;
        QList<DockItem> own;
        QStringList expected;
    };
    const QList<Case> cases {
        {"none", {}, {"Finder", "Notes", "thunderbird", "Lumarel"}},
        {"finderOtherCase", {app("F", "/system/library/coreservices/FINDER.app")},
            {"Notes", "thunderbird", "Lumarel", "F"}},
        {"finderTrailingSlash", {app("F", "/System/Library/CoreServices/Finder.app/")},
            {"Notes", "thunderbird", "Lumarel", "F"}},
        {"finderAsFileDoesNotCount", {[] {
             DockItem item = app("F", "/System/Library/CoreServices/Finder.app");
             item.kind = DockItemKind::file;
             return item;
         }()},
            {"Finder", "Notes", "thunderbird", "Lumarel", "F"}},
        {"ownProgram", {app("L", "/opt/lumarel/bin/../bin/lumarel")},
            {"Finder", "Notes", "thunderbird", "L"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumarelConfig config = dock(ScreenEdge::left, 0);
        config.items = c.own;
        const LumarelConfig effective = effectiveConfig(config, {config}, true, environment());
        EXPECT_EQ(titles(effective.items), c.expected);
        EXPECT_EQ(effective.shiftHeaderTitle, QStringLiteral("Work"));
        EXPECT_EQ(effective.shiftHeaderSubtitle, QStringLiteral("Lumarel\n1.4\n(77)"));
    }
}

TEST_F(ShiftItemsTest, NoMailApplicationAndMissingVersions)
{
    EffectiveConfigEnvironment env = environment(std::nullopt);
    env.shortVersion.reset();
    env.buildVersion = QString();
    const LumarelConfig config = dock(ScreenEdge::bottom, 0);
    const LumarelConfig effective = effectiveConfig(config, {config}, true, env);
    EXPECT_EQ(titles(effective.items), QStringList({"Finder", "Notes", "Lumarel"}));
    EXPECT_EQ(effective.shiftHeaderSubtitle, QStringLiteral("Lumarel\n?\n(?)"));
    for (const DockItem& item : effective.items) {
        EXPECT_EQ(item.kind, DockItemKind::application);
        EXPECT_EQ(item.childItems, QList<DockItem> {});
    }
}

TEST_F(ShiftItemsTest, ShiftItemsDockGivesFreshCopiesInFront)
{
    LumarelConfig shift = dock(ScreenEdge::right, 2);
    shift.isShiftItemsDock = true;
    shift.isEnabled = false;
    LumarelConfig laterShift = dock(ScreenEdge::right, 5);
    laterShift.isShiftItemsDock = true;
    const LumarelConfig config = dock(ScreenEdge::left, 1);
    const LumarelConfig effective = effectiveConfig(config, {config, shift, laterShift}, true, environment());
    ASSERT_EQ(effective.items.size(), 3);
    EXPECT_EQ(titles(effective.items), QStringList({"App0", "App1", "App0"}));
    EXPECT_NE(effective.items.at(0).id, shift.items.at(0).id);
    EXPECT_EQ(effective.items.at(2).id, config.items.at(0).id);

    shift.items.clear();
    const LumarelConfig empty = effectiveConfig(config, {shift, config}, true, environment());
    EXPECT_EQ(empty.items, config.items);
    EXPECT_EQ(empty.shiftHeaderTitle, QStringLiteral("Work"));
}

TEST_F(ShiftItemsTest, FittedSizeAccountsForShiftItemsAndHeader)
{
    EffectiveConfigEnvironment env = environment();
    env.visibleHeight = [] { return std::optional<double>(875); };
    const LumarelConfig config = dock(ScreenEdge::left, 6);
    EXPECT_EQ(effectiveConfig(config, {config}, false, env).iconSize, 65);
    // 10 items and the 58-point header.
    EXPECT_EQ(effectiveConfig(config, {config}, true, env).iconSize, 48);
}

} // namespace

} // namespace lumarel
