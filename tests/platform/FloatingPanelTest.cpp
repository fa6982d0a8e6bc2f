#include "platform/FloatingPanel.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// A translucent window whose child draws a rounded card and a round badge beside it, as a panel does.
class Card : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(10.5, 20.25, 70, 150), 18, 18);
        painter.fillPath(card, QColor(30, 30, 34, 218));
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(95.5, 60.5, 31, 23));
    }
};

// A translucent window with the card filling it.
struct CardWindow
{
    CardWindow()
    {
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.resize(160, 200);
        card.setGeometry(window.rect());
    }
    QWidget window;
    Card card {&window};
};

} // namespace

// Without a compositor the shape of a panel follows what is drawn; it is looked at again only where the
// panel painted, which must give what looking at the whole panel gives there.
TEST(FloatingPanelTest, PaintedRegionOfAPartIsThatPartOfTheWhole)
{
    CardWindow fixture;
    QWidget& window = fixture.window;
    const QRegion whole = FloatingPanel::paintedRegion(window);
    ASSERT_FALSE(whole.isEmpty());
    for (const QRect& part : {QRect(0, 0, 160, 200), QRect(0, 0, 40, 40), QRect(30, 100, 90, 80),
             QRect(90, 50, 50, 50), QRect(150, 190, 30, 30), QRect(200, 200, 10, 10)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4")
                         .arg(part.x())
                         .arg(part.y())
                         .arg(part.width())
                         .arg(part.height())
                         .toStdString());
        EXPECT_EQ(FloatingPanel::paintedRegion(window, part), whole & part);
    }
}

// The shape is read from the window's pixels: at least half-covered pixels are drawn, whatever the
// picture's format, and only inside the area asked for.
TEST(FloatingPanelTest, PaintedRegionOfAnImageIsItsHalfCoveredPixels)
{
    CardWindow fixture;
    QWidget& window = fixture.window;
    QImage drawn(window.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    window.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // A single pixel a quarter covered, and one just at half coverage.
    drawn.setPixel(150, 5, qRgba(0, 0, 0, 64));
    drawn.setPixel(152, 5, qRgba(0, 0, 0, 128));
    const QRegion reference(QBitmap::fromImage(drawn.createAlphaMask(Qt::ThresholdAlphaDither)));
    ASSERT_TRUE(reference.contains(QPoint(152, 5)));
    ASSERT_FALSE(reference.contains(QPoint(150, 5)));

    for (const QImage& image : {drawn, drawn.convertToFormat(QImage::Format_ARGB32),
             drawn.convertToFormat(QImage::Format_RGBA8888_Premultiplied)}) {
        SCOPED_TRACE(int(image.format()));
        for (const QRect& part : {image.rect(), QRect(0, 0, 40, 40), QRect(30, 100, 90, 80),
                 QRect(90, 50, 50, 50), QRect(150, 190, 30, 30), QRect(200, 200, 10, 10)})
            EXPECT_TRUE((FloatingPanel::paintedRegion(image, part) ^ (reference & part)).isEmpty());
    }
    // Without an alpha channel every pixel is drawn.
    const QImage opaque = drawn.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(FloatingPanel::paintedRegion(opaque, QRect(5, 6, 20, 30)), QRegion(5, 6, 20, 30));
}

} // namespace lumarel
