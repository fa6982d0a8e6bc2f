#include "launcher/SymbolImages.h"

#include "launcher/PixelAlignedImage.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace lumarel {

namespace {

const QString symbolFolder = QStringLiteral(":/dockview/symbols/");

QSvgRenderer* renderer(const QString& name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const auto found = renderers.constFind(name);
    if (found != renderers.constEnd())
        return found->get();
    std::shared_ptr<QSvgRenderer> loaded;
    const QString path = symbolFolder + name + QStringLiteral(".svg");
    // Names are looked up in the bundle only; a name with a separator never leaves it.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(path)) {
        loaded = std::make_shared<QSvgRenderer>(path);
        if (!loaded->isValid())
            loaded.reset();
    }
    renderers.insert(name, loaded);
    return loaded.get();
}

} // namespace

bool SymbolImages::hasSymbol(const QString& name)
{
    return renderer(name) != nullptr;
}

QStringList SymbolImages::symbolNames()
{
    QStringList names;
    for (const QString& file :
        QDir(symbolFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        names.append(file.chopped(4));
    return names;
}

QPixmap SymbolImages::pixmap(const QString& name, const QSizeF& size, const QColor& color, qreal dpr)
{
    QSvgRenderer* svg = renderer(name);
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (!svg || pixels.isEmpty())
        return {};
    // Every frame of a hover sweep asks for the same few renderings: those are found here without
    // building the shared cache's key, which cost more than drawing the symbol.
    struct Recent
    {
        QString name;
        QSize pixels;
        QRgb rgba = 0;
        qreal dpr = 0;
        QPixmap pixmap;
    };
    static std::array<Recent, 16> recent;
    static size_t nextRecent = 0;
    const QRgb rgba = color.rgba();
    for (const Recent& entry : recent)
        if (entry.pixels == pixels && entry.rgba == rgba && entry.dpr == dpr && entry.name == name)
            return entry.pixmap;
    const auto remember = [&](const QPixmap& pixmap) {
        recent.at(nextRecent) = {name, pixels, rgba, dpr, pixmap};
        nextRecent = (nextRecent + 1) % recent.size();
        return pixmap;
    };

    // The ratio too: the same pixels at another ratio are another pixmap.
    const QString key = QStringLiteral("lumarel-symbol:%1:%2x%3:%4:%5")
                            .arg(name)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(rgba, 8, 16)
                            .arg(dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return remember(cached);

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, result);
    return remember(result);
}

void SymbolImages::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color)
{
    QSvgRenderer* svg = renderer(name);
    if (!svg || rect.isEmpty())
        return;
    QSizeF size = svg->defaultSize();
    if (size.isEmpty())
        size = QSizeF(1, 1);
    size.scale(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2,
        size.width(), size.height());
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Magnified symbols are rendered at the next quarter step of the scale, so that an animation reuses a
    // few cached renderings instead of rendering the SVG again at every frame.
    const double scale = std::ceil(painter.worldTransform().m11() * 4 - 0.01) / 4;
    const QPixmap image = pixmap(name, target.size() * std::max(scale, 0.25), color, dpr);
    drawPixelAligned(painter, target, image);
}

} // namespace lumarel
