#include "platform/linux/X11SystemDockPreferences.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using Strut = X11SystemDockPreferences::Strut;

TEST(X11SystemDockPreferencesTest, EdgeOfTheLargestReservationBesidesTheTop)
{
    const struct
    {
        const char* label;
        QList<Strut> struts;
        std::optional<QString> edge;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"bottomPanel", {{0, 0, 0, 48}}, QStringLiteral("bottom")},
        {"leftDock", {{64, 0, 0, 0}}, QStringLiteral("left")},
        {"rightDock", {{0, 56, 0, 0}}, QStringLiteral("right")},
        {"topBarOnly", {{0, 0, 32, 0}}, std::nullopt},
        {"topBarAndLeftDock", {{0, 0, 32, 0}, {60, 0, 0, 0}}, QStringLiteral("left")},
        {"largerWins", {{0, 0, 0, 30}, {0, 70, 0, 0}}, QStringLiteral("right")},
        {"tieGoesToTheEarlierWindow", {{0, 0, 0, 40}, {40, 0, 0, 0}}, QStringLiteral("bottom")},
        {"emptyStruts", {{0, 0, 0, 0}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(X11SystemDockPreferences::edgeOfReservedSpace(c.struts), c.edge) << c.label;
}

TEST(X11SystemDockPreferencesTest, NoDisplayMeansNoDock)
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    X11SystemDockPreferences preferences;
    EXPECT_FALSE(preferences.orientation().isValid());
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
}

} // namespace

} // namespace lumarel
