/*
 * Renders an image file at seven square sizes and wraps the results in a QIcon whose engine picks
 * one, scaling it if needed. The sizes are read in rising order, which the engine's search relies
 * on.
 */
#include "app/WindowIcon.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace lumarel {

namespace {

class RenderedIconEngine final : public QIconEngine
{
public:
    explicit RenderedIconEngine(QList<QPixmap> pixmaps)
        : m_pixmaps(std::move(pixmaps))
    { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    // The smallest rendering that covers the size, else the largest, scaled when it is not exact.
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (m_pixmaps.isEmpty() || size.isEmpty())
            return {};
        // The largest is the fallback. A request for 40x40 takes the 48 rendering and shrinks it;
        // 300x300 enlarges the 256 one.
        const QPixmap* best = &m_pixmaps.last();
        for (const QPixmap& pixmap : m_pixmaps) {
            if (pixmap.width() >= size.width() && pixmap.height() >= size.height()) {
                best = &pixmap;
                break;
            }
        }
        if (best->size() == size)
            return *best;
        return best->scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const QPixmap& pixmap : m_pixmaps)
            sizes.append(pixmap.size());
        return sizes;
    }

    // The caller owns the copy. QPixmap shares its data implicitly, so no image is rendered again.
    QIconEngine* clone() const override { return new RenderedIconEngine(m_pixmaps); }
    QString key() const override { return QStringLiteral("RenderedIconEngine"); }
    bool isNull() override { return m_pixmaps.isEmpty(); }

private:
    QList<QPixmap> m_pixmaps; // smallest first
};

} // namespace

QIcon renderedWindowIcon(const QString& path)
{
    QList<QPixmap> pixmaps;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        // A new reader for each size, since read() uses up the input.
        QImageReader reader(path);
        reader.setScaledSize(QSize(side, side));
        const QImage image = reader.read();
        // A size that fails to load is left out, and the icon works with the rest.
        if (!image.isNull())
            pixmaps.append(QPixmap::fromImage(image));
    }
    if (pixmaps.isEmpty())
        return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new RenderedIconEngine(std::move(pixmaps)));
}

} // namespace lumarel
