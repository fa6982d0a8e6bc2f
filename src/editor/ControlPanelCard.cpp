/*
 * Lays out and paints one section card: a column that callers fill through addHeader and column(),
 * over a rounded background drawn in paintEvent. Both the fill and the outline are the palette's
 * text colour at low opacity, so the card follows a light or dark palette.
 */
#include "editor/ControlPanelCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lumarel {

ControlPanelCard::ControlPanelCard(QWidget* parent)
    : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 8, 12, 8);
    m_column->setSpacing(8);
}

QWidget* ControlPanelCard::addHeader(const QString& text, int pixelSize, QWidget* helpButton)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(text, row);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label);
    if (helpButton) {
        // The row becomes the button's parent and deletes it along with the header.
        helpButton->setParent(row);
        layout->addWidget(helpButton);
    }
    layout->addStretch(1);
    m_column->addWidget(row);
    return row;
}

void ControlPanelCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor secondary = palette().color(QPalette::WindowText);
    QPainterPath card;
    // Half a pixel in on each side keeps the 1-wide outline inside the widget instead of clipped
    // at its edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    secondary.setAlphaF(0.08);
    painter.fillPath(card, secondary);
    secondary.setAlphaF(0.12);
    painter.setPen(QPen(secondary, 1));
    painter.drawPath(card);
}

} // namespace lumarel
