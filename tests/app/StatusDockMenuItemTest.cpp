#include "app/StatusDockMenuItem.h"
#include "support/ModelBuilders.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

LumarelConfig dock(const QString& name, ScreenEdge edge, bool enabled, bool shiftItems = false)
{
    LumarelConfig config = makeMiniDock(name, edge);
    config.isEnabled = enabled;
    config.isShiftItemsDock = shiftItems;
    return config;
}

TEST(StatusDockMenuItemTest, EveryMiniDockInStoredOrderMarkedOnlyWhenActive)
{
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    settings.docks = {
        dock(QStringLiteral("Work"), ScreenEdge::left, true),
        dock(QStringLiteral("Off"), ScreenEdge::right, false),
        dock(QStringLiteral("Shift"), ScreenEdge::right, true, true),
        dock(QStringLiteral("Second Left"), ScreenEdge::left, true),
        dock(QStringLiteral("On Dock Edge"), ScreenEdge::bottom, true),
        dock(QStringLiteral("Right"), ScreenEdge::right, true),
    };
    const QList<StatusDockMenuItem> items = StatusDockMenuItem::makeList(settings);

    const struct
    {
        QString title;
        bool active;
    } expected[] = {
        {QStringLiteral("Work (left)"), true},
        {QStringLiteral("Off (right)"), false},
        {QStringLiteral("Shift (right)"), false},
        {QStringLiteral("Second Left (left)"), false},
        {QStringLiteral("On Dock Edge (bottom)"), false},
        {QStringLiteral("Right (right)"), true},
    };
    ASSERT_EQ(items.size(), std::size(expected));
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items.at(i).title, expected[i].title);
        EXPECT_EQ(items.at(i).isActive, expected[i].active) << expected[i].title.toStdString();
        EXPECT_EQ(items.at(i).dockID, settings.docks.at(i).id);
        EXPECT_EQ(items.at(i).sortName, settings.docks.at(i).name);
    }
}

} // namespace

} // namespace lumarel
