#include "platform/FloatingPanel.h"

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

} // namespace

// Without a compositor the shape of a panel follows what is drawn; it is looked at again only where the
// panel painted, which must give what looking at the whole panel gives there.
TEST(FloatingPanelTest, PaintedRegionOfAPartIsThatPartOfTheWhole)
{
    QWidget window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(160, 200);
    Card card(&window);
    card.setGeometry(window.rect());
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

} // namespace lumarel
