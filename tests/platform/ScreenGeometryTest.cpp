#include "platform/ScreenGeometry.h"

#include <gtest/gtest.h>

using namespace lumarel;

TEST(ScreenGeometryTest, ConvertsBetweenTopLeftPixelsAndYUpPoints)
{
    const struct
    {
        const char* name;
        QList<QRect> screens;
        QPointF qt;
        QPointF yUp;
    } cases[] = {
        {"top-left of the primary", {QRect(0, 0, 1440, 900)}, QPointF(0, 0), QPointF(0, 900)},
        {"bottom-left of the primary", {QRect(0, 0, 1440, 900)}, QPointF(0, 900), QPointF(0, 0)},
        {"inside", {QRect(0, 0, 1440, 900)}, QPointF(100.5, 200.25), QPointF(100.5, 699.75)},
        {"second screen above", {QRect(0, 1080, 1920, 1080), QRect(0, 0, 1920, 1080)}, QPointF(10, 10),
            QPointF(10, 2150)},
        {"primary not at the origin", {QRect(1920, 0, 1280, 1024), QRect(0, 0, 1920, 1080)}, QPointF(0, 1080),
            QPointF(-1920, -56)},
    };
    for (const auto& c : cases) {
        FixedScreenGeometry geometry(c.screens);
        EXPECT_EQ(geometry.toYUp(c.qt), c.yUp) << c.name;
        EXPECT_EQ(geometry.toQt(c.yUp), c.qt) << c.name;
    }
}

TEST(ScreenGeometryTest, RectsKeepTheirSizeAndFlipTheirOrigin)
{
    FixedScreenGeometry geometry({QRect(0, 0, 1000, 800), QRect(1000, 0, 600, 400)},
        {QRect(0, 30, 1000, 770), QRect(1000, 0, 600, 400)});
    const QRectF qtPanel(10, 100, 80, 300);
    const QRectF yUpPanel = geometry.toYUp(qtPanel);
    EXPECT_EQ(yUpPanel, QRectF(10, 400, 80, 300));
    EXPECT_EQ(geometry.toQt(yUpPanel), qtPanel);

    const QList<ScreenGeometry::Screen> screens = geometry.screens();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 1000, 800));
    EXPECT_EQ(screens[0].visibleFrame, QRectF(0, 0, 1000, 770)) << "a top panel shortens the visible frame";
    EXPECT_EQ(screens[1].frame, QRectF(1000, 400, 600, 400));
    EXPECT_EQ(screens[1].index, 1);
}

TEST(ScreenGeometryTest, ContainmentCountsLeftAndBottomBordersOnly)
{
    FixedScreenGeometry one({QRect(0, 0, 800, 600)});
    const struct
    {
        QPointF point;
        bool inside;
    } cases[] = {
        {QPointF(0, 0), true},
        {QPointF(799.99, 599.99), true},
        {QPointF(800, 300), false},
        {QPointF(300, 600), false},
        {QPointF(-0.01, 300), false},
    };
    FixedScreenGeometry two({QRect(0, 0, 800, 600), QRect(800, 0, 800, 600)});
    for (const auto& c : cases) {
        // With a second screen to the right, a point outside the first lands there or on the first
        // as the fallback; with one screen, the fallback is always that screen.
        ASSERT_TRUE(one.screenContainingPoint(c.point));
        EXPECT_EQ(one.screenContainingPoint(c.point)->index, 0);
        const int expected = c.inside ? 0 : (c.point.x() >= 800 && c.point.y() < 600 ? 1 : 0);
        EXPECT_EQ(two.screenContainingPoint(c.point)->index, expected) << c.point.x() << "," << c.point.y();
    }
    EXPECT_FALSE(FixedScreenGeometry({}).screenContainingPoint(QPointF(0, 0)));
}

TEST(ScreenGeometryTest, DesktopScreensPutThePrimaryAtTheOrigin)
{
    const std::unique_ptr<ScreenGeometry> system = ScreenGeometry::createSystem();
    ScreenGeometry& desktop = *system;
    const QList<ScreenGeometry::Screen> screens = desktop.screens();
    ASSERT_FALSE(screens.isEmpty());
    EXPECT_EQ(screens[0].frame.topLeft(), QPointF(0, 0));
    EXPECT_GT(screens[0].frame.width(), 0);
    const QPointF p(12, 34);
    EXPECT_EQ(desktop.toQt(desktop.toYUp(p)), p);
}
