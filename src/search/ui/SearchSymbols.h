#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace lumarel {

// The few symbols of the search windows, drawn in one colour: "magnifyingglass",
// "doc.text.magnifyingglass", "checkmark.circle.fill", "stop.circle.fill", "xmark.octagon.fill".
QPixmap searchSymbol(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1);

} // namespace lumarel
