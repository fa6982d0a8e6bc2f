#include "editor/GreenGradientButton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace lumarel {

namespace {

QFont calloutSemibold(QFont font)
{
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

GreenGradientButton::GreenGradientButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent)
{
    setFont(calloutSemibold(font()));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GreenGradientButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 24, 24};
}

void GreenGradientButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.18f, 0.72f, 0.23f));
    gradient.setColorAt(1, QColor::fromRgbF(0.0f, 0.53f, 0.22f));
    painter.fillPath(path, gradient);
    if (isDown()) {
        painter.fillPath(path, QColor(0, 0, 0, 40));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawPath(path);
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, text());
}

GreenGradientButton* makeGreenGradientButtonLabel(const QString& title, QWidget* parent)
{
    return new GreenGradientButton(title, parent);
}

} // namespace lumarel
