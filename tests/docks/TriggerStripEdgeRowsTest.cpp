#include "docks/EdgeMonitor.h"
#include "platform/ScreenGeometry.h"

#include <QRect>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

bool inside(const QRectF& r, const QPointF& p)
{
    return p.x() >= r.x() && p.x() < r.right() && p.y() >= r.y() && p.y() < r.bottom();
}

// The pixels the pointer counts as inside the strip are exactly the pixels its outline covers, on every
// edge and for strips of one and a few points, also on a second screen and with the primary offset.
TEST(TriggerStripEdgeRowsTest, PointerAndOutlineAgreeOnEveryEdgeRow)
{
    const QList<QList<QRect>> layouts = {
        {QRect(0, 0, 1280, 800)},
        {QRect(100, 50, 1280, 800), QRect(1380, 0, 1024, 768)},
    };
    for (const QList<QRect>& layout : layouts) {
        const FixedScreenGeometry screens(layout);
        for (const ScreenGeometry::Screen& screen : screens.screens()) {
            const QRect pixels = layout[screen.index];
            for (const ScreenEdge edge : {ScreenEdge::left, ScreenEdge::right, ScreenEdge::bottom}) {
                for (const double thickness : {1.0, 2.0, 5.0}) {
                    SCOPED_TRACE(testing::Message()
                        << "screen " << screen.index << " edge " << int(edge) << " thickness " << thickness);
                    const QRectF strip = edgeTriggerRect(edge, screen.frame, thickness);
                    const QRect outline = screens.toQt(strip).toAlignedRect();
                    // Walk the pixels across the edge, from the edge inwards, through the strip's middle.
                    const QPoint middle = pixels.center();
                    for (int depth = 0; depth < int(thickness) + 2; ++depth) {
                        QPoint pixel;
                        switch (edge) {
                        case ScreenEdge::left:
                            pixel = QPoint(pixels.left() + depth, middle.y());
                            break;
                        case ScreenEdge::right:
                            pixel = QPoint(pixels.right() - depth, middle.y());
                            break;
                        case ScreenEdge::bottom:
                            pixel = QPoint(middle.x(), pixels.bottom() - depth);
                            break;
                        }
                        const bool inStrip = depth < int(thickness);
                        EXPECT_EQ(inside(strip, screens.pixelToYUp(pixel)), inStrip) << "depth " << depth;
                        EXPECT_EQ(outline.contains(pixel), inStrip) << "depth " << depth;
                    }
                }
            }
        }
    }
}

TEST(TriggerStripEdgeRowsTest, CornerPixelsBelongToTheirScreen)
{
    const FixedScreenGeometry screens({QRect(0, 0, 1280, 800)});
    EXPECT_EQ(screens.pixelToYUp(QPoint(0, 799)), QPointF(0, 0));
    EXPECT_EQ(screens.pixelToYUp(QPoint(1279, 0)), QPointF(1279, 799));
    // The top row lies on the screen, not above it.
    const auto top = screens.screenContainingPoint(screens.pixelToYUp(QPoint(640, 0)));
    ASSERT_TRUE(top);
    EXPECT_TRUE(inside(top->frame, screens.pixelToYUp(QPoint(640, 0))));
}

} // namespace
} // namespace lumarel
