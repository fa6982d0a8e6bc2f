#include "launcher/PixelAlignedImage.h"

#include <QCache>
#include <QHashFunctions>
#include <QPainter>

#include <cmath>

namespace lumarel {

namespace {

struct ScaledKey
{
    qint64 source = 0;
    QSize size;
    bool operator==(const ScaledKey&) const = default;
};

size_t qHash(const ScaledKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.source, key.size.width(), key.size.height());
}

// The sizes drawn lately: a resting magnified icon is drawn again at the size it was drawn at.
QImage scaledImage(const QImage& source, const QSize& size)
{
    // Costs are in kilobytes: about 4 MB of recent scalings.
    static QCache<ScaledKey, QImage> cache(4096);
    const ScaledKey key {source.cacheKey(), size};
    if (const QImage* found = cache.object(key))
        return *found;
    QImage scaled = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int cost = std::max(1, int(scaled.sizeInBytes() / 1024));
    cache.insert(key, new QImage(scaled), cost);
    return scaled;
}

} // namespace

std::optional<QRect> pixelAlignedRect(const QPainter& painter, const QRectF& target)
{
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0)
        return std::nullopt;
    const QRectF mapped = device.mapRect(target);
    const QPoint topLeft(int(std::lround(mapped.left())), int(std::lround(mapped.top())));
    return QRect(topLeft,
        QSize(
            int(std::lround(mapped.right())) - topLeft.x(), int(std::lround(mapped.bottom())) - topLeft.y()));
}

void drawPixelAligned(QPainter& painter, const QRectF& target, const QImage& image)
{
    if (image.isNull() || target.isEmpty())
        return;
    const std::optional<QRect> pixels = pixelAlignedRect(painter, target);
    if (!pixels) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
        painter.restore();
        return;
    }
    const QSize size = pixels->size();
    if (size.isEmpty())
        return;
    // Source and target rectangles in pixels, so that no device pixel ratio of the picture applies.
    const QImage picture = image.size() == size ? image : scaledImage(image, size);
    // A world transform that undoes the redirection to the window and the device pixel ratio: the copy
    // lands on device pixels as they are. Only the world transform changes, so only it is put back (a
    // whole save and restore of the painter costs more than the copy of a small icon).
    const bool onlyWorld = painter.worldMatrixEnabled() && !painter.viewTransformEnabled();
    const QTransform world = painter.worldTransform();
    if (!onlyWorld)
        painter.save();
    painter.resetTransform();
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.drawImage(QRectF(pixels->topLeft(), QSizeF(size)), picture, QRectF(QPointF(0, 0), QSizeF(size)));
    if (onlyWorld)
        painter.setWorldTransform(world);
    else
        painter.restore();
}

void drawPixelAligned(QPainter& painter, const QRectF& target, const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    drawPixelAligned(painter, target, pixmap.toImage());
}

} // namespace lumarel
