#include "platform/ScreenGeometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumarel {

namespace {

// QGuiApplication's screens, primary first.
class DesktopScreenGeometry final : public ScreenGeometry
{
public:
    QList<QRect> qtGeometries() const override
    {
        QList<QRect> out;
        for (QScreen* screen : orderedScreens())
            out.append(screen->geometry());
        return out;
    }

    QList<QRect> qtAvailableGeometries() const override
    {
        QList<QRect> out;
        for (QScreen* screen : orderedScreens())
            out.append(screen->availableGeometry());
        return out;
    }

private:
    static QList<QScreen*> orderedScreens()
    {
        if (!qGuiApp)
            return {};
        QList<QScreen*> screens = QGuiApplication::screens();
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary && screens.removeOne(primary))
            screens.prepend(primary);
        return screens;
    }
};

QRectF primaryOf(const QList<QRect>& qtGeometries)
{
    return qtGeometries.isEmpty() ? QRectF() : QRectF(qtGeometries.first());
}

QPointF toYUpFrom(const QRectF& primary, const QPointF& qtPoint)
{
    return QPointF(qtPoint.x() - primary.left(), primary.top() + primary.height() - qtPoint.y());
}

QRectF toYUpFrom(const QRectF& primary, const QRectF& qtRect)
{
    // The rect's bottom-left corner in Qt is its origin in y-up points.
    return QRectF(toYUpFrom(primary, QPointF(qtRect.left(), qtRect.top() + qtRect.height())), qtRect.size());
}

} // namespace

QRectF ScreenGeometry::primaryQtRect() const
{
    return primaryOf(qtGeometries());
}

QPointF ScreenGeometry::toYUp(const QPointF& qtPoint) const
{
    return toYUpFrom(primaryQtRect(), qtPoint);
}

QPointF ScreenGeometry::pixelToYUp(const QPoint& qtPixel) const
{
    // Row r covers y-up [height - r - 1, height - r): it reads as its lower bound.
    return toYUp(QPointF(qtPixel.x(), qtPixel.y() + 1));
}

QPointF ScreenGeometry::toQt(const QPointF& yUpPoint) const
{
    const QRectF primary = primaryQtRect();
    return QPointF(yUpPoint.x() + primary.left(), primary.top() + primary.height() - yUpPoint.y());
}

QRectF ScreenGeometry::toYUp(const QRectF& qtRect) const
{
    return toYUpFrom(primaryQtRect(), qtRect);
}

QRectF ScreenGeometry::toQt(const QRectF& yUpRect) const
{
    const QPointF topLeft = toQt(QPointF(yUpRect.left(), yUpRect.top() + yUpRect.height()));
    return QRectF(topLeft, yUpRect.size());
}

QList<ScreenGeometry::Screen> ScreenGeometry::screens() const
{
    // Asked on every pointer move: the screens are listed once, not again for each conversion.
    const QList<QRect> geometries = qtGeometries();
    const QList<QRect> available = qtAvailableGeometries();
    const QRectF primary = primaryOf(geometries);
    QList<Screen> out;
    out.reserve(geometries.size());
    for (qsizetype i = 0; i < geometries.size(); ++i) {
        Screen screen;
        screen.index = int(i);
        screen.frame = toYUpFrom(primary, QRectF(geometries.at(i)));
        screen.visibleFrame
            = toYUpFrom(primary, QRectF(i < available.size() ? available.at(i) : geometries.at(i)));
        out.append(screen);
    }
    return out;
}

std::optional<ScreenGeometry::Screen> ScreenGeometry::screenContainingPoint(const QPointF& p) const
{
    const QList<Screen> all = screens();
    for (const Screen& screen : all) {
        // QRectF::contains counts the right and top borders as inside; here they are outside.
        const QRectF& f = screen.frame;
        if (p.x() >= f.left() && p.x() < f.left() + f.width() && p.y() >= f.top()
            && p.y() < f.top() + f.height())
            return screen;
    }
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

std::unique_ptr<ScreenGeometry> ScreenGeometry::createSystem()
{
    return std::make_unique<DesktopScreenGeometry>();
}

} // namespace lumarel
