#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>

#include <optional>

class QPainter;

namespace lumarel {

// Draws a picture into `target` (in the painter's current coordinates) as a plain copy at whole device
// pixels: the picture is scaled once to the size it lands at, smoothly, and then blitted without a
// transform. The raster engine hands a transformed, smoothed picture to worker threads row band by row
// band; for a few icons a frame the thread switches cost far more than the pixels. Transforms that
// rotate or shear are drawn the ordinary way.
void drawPixelAligned(QPainter& painter, const QRectF& target, const QImage& image);
void drawPixelAligned(QPainter& painter, const QRectF& target, const QPixmap& pixmap);
// The device pixels `target` lands on, as drawPixelAligned rounds it; none when the transform rotates or
// shears.
std::optional<QRect> pixelAlignedRect(const QPainter& painter, const QRectF& target);

} // namespace lumarel
