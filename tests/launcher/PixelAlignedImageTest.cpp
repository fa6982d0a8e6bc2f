#include "launcher/PixelAlignedImage.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace lumarel {

namespace {

// A square picture: an opaque red disc on transparency, with a blue corner to tell its orientation.
QImage picture()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawEllipse(QRectF(4, 4, 56, 56));
    p.fillRect(QRect(0, 0, 8, 8), Qt::blue);
    return image;
}

QRect drawnBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

struct Case
{
    const char* name;
    qreal devicePixelRatio;
    QTransform transform;
    QRectF target;
};

} // namespace

// Drawn as a copy at whole device pixels, the picture lands where the ordinary smooth drawing puts it,
// within a pixel, at the same size and the right way round, under the painter's transform and on devices
// with more pixels than points.
TEST(PixelAlignedImageTest, LandsWhereTheOrdinaryDrawingPutsIt)
{
    const QImage source = picture();
    const Case cases[] = {
        {"plain", 1, QTransform(), QRectF(10, 12, 48, 48)},
        {"fractional place", 1, QTransform::fromTranslate(0.4, 0.7), QRectF(10.3, 12.6, 48, 48)},
        {"magnified about a centre", 1, QTransform::fromTranslate(40, 40).scale(1.6, 1.6).translate(-40, -40),
            QRectF(16, 16, 48, 48)},
        {"shrunk", 1, QTransform::fromScale(0.5, 0.5), QRectF(20, 20, 48, 48)},
        {"two pixels a point", 2, QTransform::fromTranslate(3.25, 1.5), QRectF(10, 12, 48, 48)},
        {"rotated (drawn the ordinary way)", 1, QTransform().translate(60, 60).rotate(30),
            QRectF(-24, -24, 48, 48)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto render = [&](bool aligned) {
            QImage canvas(QSize(120, 120) * c.devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(c.devicePixelRatio);
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setTransform(c.transform);
            if (aligned)
                drawPixelAligned(p, c.target, source);
            else
                p.drawImage(c.target, source, QRectF(source.rect()));
            return canvas;
        };
        const QImage ours = render(true);
        const QImage reference = render(false);
        const QRect a = drawnBounds(ours);
        const QRect b = drawnBounds(reference);
        ASSERT_FALSE(b.isEmpty());
        EXPECT_LE(std::abs(a.left() - b.left()), 1);
        EXPECT_LE(std::abs(a.top() - b.top()), 1);
        EXPECT_LE(std::abs(a.right() - b.right()), 1);
        EXPECT_LE(std::abs(a.bottom() - b.bottom()), 1);
        // The blue corner stays where the reference has it.
        const QPoint corner
            = c.transform.map(c.target.topLeft() + QPointF(2, 2)).toPoint() * c.devicePixelRatio;
        EXPECT_GT(qBlue(ours.pixel(corner)), 200);
        EXPECT_LT(qRed(ours.pixel(corner)), 60);
    }
}

// The painter's opacity and clip hold for the copy as for any drawing.
TEST(PixelAlignedImageTest, KeepsThePaintersOpacityAndClip)
{
    QImage source(20, 20, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::white);
    QImage canvas(60, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setOpacity(0.5);
        p.setClipRect(QRect(0, 0, 30, 60));
        p.translate(5, 5);
        drawPixelAligned(p, QRectF(10, 10, 40, 40), source);
    }
    EXPECT_NEAR(qAlpha(canvas.pixel(20, 30)), 128, 3);
    EXPECT_EQ(qAlpha(canvas.pixel(40, 30)), 0) << "outside the clip";
    EXPECT_EQ(qAlpha(canvas.pixel(10, 10)), 0) << "before the target";
}

} // namespace lumarel
