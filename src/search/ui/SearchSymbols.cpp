/*
 * Draws the icons with painter calls instead of loading images, so they fit any size and colour.
 * The two magnifying glasses are outlines; the other names give a filled shape with a white mark
 * on it.
 */
#include "search/ui/SearchSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace lumarel {

namespace {

// A stroke lies half on each side of its path, so lens and handle are moved inward by half the pen
// width to stay inside r.
void magnifier(QPainter& p, const QRectF& r, const QColor& color, qreal width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const qreal d = r.width() * 0.62;
    const QRectF lens(r.left() + width / 2, r.top() + width / 2, d, d);
    p.drawEllipse(lens);
    // The handle starts at the lower right of the rim. For d = 20 it begins 7.2 right and 7.2
    // down, about 10.2 from the centre, so it meets the circle of radius 10.
    const QPointF from = lens.center() + QPointF(d / 2 * 0.72, d / 2 * 0.72);
    p.drawLine(from, QPointF(r.right() - width / 2, r.bottom() - width / 2));
}

} // namespace

QPixmap searchSymbol(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    // The size is in logical pixels: 30 at a ratio of 2 gives 60 by 60 real ones, while drawing
    // still runs from 0 to 30.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1, 1, size - 2, size - 2);
    // Size 30 gives a line of 2.5; size 12 would give 1 and is raised to 1.5.
    const qreal line = std::max<qreal>(1.5, size / 12.0);
    if (name == QLatin1String("magnifyingglass")) {
        magnifier(p, r, color, line);
    } else if (name == QLatin1String("doc.text.magnifyingglass")) {
        p.setPen(QPen(color, line * 0.8));
        p.setBrush(Qt::NoBrush);
        const QRectF page(r.left() + r.width() * 0.12, r.top(), r.width() * 0.62, r.height() * 0.86);
        p.drawRoundedRect(page, line, line);
        for (int i = 0; i < 3; ++i) {
            const qreal y = page.top() + page.height() * (0.25 + 0.18 * i);
            p.drawLine(
                QPointF(page.left() + page.width() * 0.2, y), QPointF(page.right() - page.width() * 0.2, y));
        }
        magnifier(p,
            QRectF(r.center().x() - r.width() * 0.05, r.center().y(), r.width() * 0.55, r.height() * 0.5),
            color, line);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        if (name == QLatin1String("xmark.octagon.fill")) {
            QPolygonF octagon;
            for (int i = 0; i < 8; ++i) {
                // Starting at 22.5 degrees gives the octagon a flat top.
                const qreal angle = M_PI / 8 + i * M_PI / 4;
                octagon << r.center() + QPointF(std::cos(angle), std::sin(angle)) * (r.width() / 2);
            }
            p.drawPolygon(octagon);
        } else {
            p.drawEllipse(r);
        }
        p.setPen(QPen(Qt::white, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        const QPointF c = r.center();
        const qreal u = r.width() / 2;
        if (name == QLatin1String("checkmark.circle.fill")) {
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({c + QPointF(-0.45 * u, 0.02 * u), c + QPointF(-0.12 * u, 0.35 * u),
                c + QPointF(0.45 * u, -0.32 * u)}));
        } else if (name == QLatin1String("stop.circle.fill")) {
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(c - QPointF(0.36 * u, 0.36 * u), QSizeF(0.72 * u, 0.72 * u)), 2, 2);
        } else {
            // An unknown name ends here too, as a cross on a disc.
            p.drawLine(c + QPointF(-0.35 * u, -0.35 * u), c + QPointF(0.35 * u, 0.35 * u));
            p.drawLine(c + QPointF(0.35 * u, -0.35 * u), c + QPointF(-0.35 * u, 0.35 * u));
        }
    }
    return pixmap;
}

} // namespace lumarel
