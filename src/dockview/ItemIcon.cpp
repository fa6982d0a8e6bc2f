#include "dockview/ItemIcon.h"

#include "launcher/PixelAlignedImage.h"
#include "launcher/SymbolImages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumarel {

namespace {

QRectF fitted(const QSizeF& natural, const QRectF& rect)
{
    QSizeF size = natural.isEmpty() ? rect.size() : natural;
    size.scale(rect.size(), Qt::KeepAspectRatio);
    return QRectF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
        size.height());
}

} // namespace

ItemIcon ItemIcon::fromImage(const QImage& image)
{
    ItemIcon icon;
    icon.source = Source::image;
    icon.image = image;
    return icon;
}

ItemIcon ItemIcon::fromSymbol(const QString& symbolName, const QString& description)
{
    ItemIcon icon;
    icon.source = Source::symbol;
    icon.symbolName = symbolName;
    icon.description = description;
    return icon;
}

void ItemIcon::paint(QPainter& painter, const QRectF& rect, const QColor& symbolColor) const
{
    if (rect.isEmpty())
        return;
    switch (source) {
    case Source::empty:
        return;
    case Source::image: {
        drawPixelAligned(painter, fitted(image.deviceIndependentSize(), rect), image);
        return;
    }
    case Source::named:
    case Source::file:
        if (!desktopIcon.isNull()) {
            // The next quarter step of the scale: a magnifying animation reuses a few renderings.
            const qreal scale = std::max(std::ceil(painter.worldTransform().m11() * 4 - 0.01) / 4, 0.25);
            const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
            const QSize wanted(int(std::ceil(rect.width() * scale)), int(std::ceil(rect.height() * scale)));
            const QPixmap picture = desktopPixmap(wanted, dpr);
            drawPixelAligned(painter, fitted(picture.deviceIndependentSize(), rect), picture);
            return;
        }
        break;
    case Source::symbol:
        break;
    }
    SymbolImages::paint(painter, rect, symbolName, symbolColor);
}

QPixmap ItemIcon::desktopPixmap(const QSize& size, qreal devicePixelRatio) const
{
    const qint64 icon = desktopIcon.cacheKey();
    for (const Rendering& rendering : m_renderings)
        if (rendering.icon == icon && rendering.size == size && rendering.devicePixelRatio == devicePixelRatio
            && !rendering.picture.isNull())
            return rendering.picture;
    Rendering& slot = m_renderings.at(m_nextRendering);
    m_nextRendering = (m_nextRendering + 1) % m_renderings.size();
    slot = {icon, size, devicePixelRatio, desktopIcon.pixmap(size, devicePixelRatio)};
    return slot.picture;
}

QPixmap ItemIcon::pixmap(const QSize& size, const QColor& symbolColor, qreal dpr) const
{
    QPixmap result(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))));
    result.setDevicePixelRatio(dpr);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), symbolColor);
    return result;
}

} // namespace lumarel
