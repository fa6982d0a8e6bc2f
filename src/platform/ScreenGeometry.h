#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <memory>
#include <optional>

namespace lumarel {

// Screens in the program's coordinates: points with the origin at the bottom-left corner of the
// primary screen and y growing upwards. Qt gives top-left logical pixels; every conversion between
// the two goes through here.
class ScreenGeometry
{
public:
    struct Screen
    {
        int index = 0; // position in the screen list, primary first
        QRectF frame; // y-up
        QRectF visibleFrame; // y-up, without panels that reserve space
        bool operator==(const Screen&) const = default;
    };

    virtual ~ScreenGeometry() = default;

    // Qt geometries (top-left, logical pixels), the primary screen first.
    virtual QList<QRect> qtGeometries() const = 0;
    // The same screens without the space that desktop panels reserve; same order and length.
    virtual QList<QRect> qtAvailableGeometries() const = 0;

    QList<Screen> screens() const;

    QPointF toYUp(const QPointF& qtPoint) const;
    QPointF toQt(const QPointF& yUpPoint) const;
    QRectF toYUp(const QRectF& qtRect) const;
    QRectF toQt(const QRectF& yUpRect) const;
    // The point at the bottom-left corner of the pixel: the point whose unit square is that pixel, so
    // that the last pixel row of the bottom edge reads as y = 0, as the trigger strips count it.
    QPointF pixelToYUp(const QPoint& qtPixel) const;

    // The first screen whose frame contains the point (left and bottom borders inside, right and top
    // outside), else the first screen; nothing when there are no screens.
    std::optional<Screen> screenContainingPoint(const QPointF& yUpPoint) const;

    // The desktop's screens, as QGuiApplication reports them. The program makes one and hands it on;
    // tests hand fakes.
    static std::unique_ptr<ScreenGeometry> createSystem();

private:
    QRectF primaryQtRect() const;
};

// A fixed list of screens, for tests and for callers that already know their screens.
class FixedScreenGeometry final : public ScreenGeometry
{
public:
    explicit FixedScreenGeometry(QList<QRect> geometries, QList<QRect> available = {})
        : m_geometries(std::move(geometries))
        , m_available(available.size() == m_geometries.size() ? std::move(available) : m_geometries)
    { }
    QList<QRect> qtGeometries() const override { return m_geometries; }
    QList<QRect> qtAvailableGeometries() const override { return m_available; }

private:
    QList<QRect> m_geometries;
    QList<QRect> m_available;
};

} // namespace lumarel
