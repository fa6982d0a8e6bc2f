#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace lumarel {

// The system symbols that item icons, badges and indicators use, bundled as monochrome SVGs under the
// symbol names ("folder", "link", "diamond.fill"…) and drawn in one colour.
class SymbolImages
{
public:
    // Whether a symbol of that name is bundled.
    static bool hasSymbol(const QString& name);
    static QStringList symbolNames();

    // The symbol in `color`, `size` device-independent pixels; a null pixmap for an unknown name.
    static QPixmap pixmap(
        const QString& name, const QSizeF& size, const QColor& color, qreal devicePixelRatio = 1);
    // Fitted into `rect` with its aspect ratio kept, centred.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
};

} // namespace lumarel
