/*
 * Wraps one content widget in padding and paints a faint plate and outline behind it, both tinted
 * from the palette's placeholder text colour.
 */
#include "editor/ControlPanelCardStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lumarel {

ControlPanelCardStyle::ControlPanelCardStyle(QWidget* content, QWidget* parent)
    : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(0);
    // Without content the card stays empty. The alignment keeps the content at its own preferred
    // size in the top leading corner instead of stretching it over the card.
    if (content)
        layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
}

void ControlPanelCardStyle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(plate, 10, 10);
    QColor secondary = palette().color(QPalette::PlaceholderText);
    secondary.setAlphaF(0.08);
    painter.fillPath(path, secondary);
    secondary.setAlphaF(0.12);
    painter.setPen(QPen(secondary, 1));
    painter.drawPath(path);
}

} // namespace lumarel
