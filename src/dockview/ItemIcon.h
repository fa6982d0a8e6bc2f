#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <array>

class QPainter;

namespace lumarel {

// The picture of a Dock Item and where it came from: image data stored in the item, one of the named
// item images (the desktop theme's picture for the role, else its bundled symbol), a symbol alone, the
// desktop's icon for a file or application, or nothing.
struct ItemIcon
{
    enum class Source
    {
        empty,
        image,
        named,
        symbol,
        file,
    };

    Source source = Source::empty;
    QImage image; // image
    QString assetName; // named
    QString symbolName; // named, symbol
    QString path; // file: the file or application shown
    QIcon desktopIcon; // named (when the theme has the role's picture), file
    QString description; // what a screen reader says

    bool isNull() const { return source == Source::empty; }

    // Fitted into `rect` with its aspect ratio kept; symbols in `symbolColor`.
    void paint(QPainter& painter, const QRectF& rect, const QColor& symbolColor) const;
    QPixmap pixmap(const QSize& size, const QColor& symbolColor, qreal devicePixelRatio = 1) const;

    static ItemIcon fromImage(const QImage& image);
    static ItemIcon fromSymbol(const QString& symbolName, const QString& description);

private:
    // The desktop icon's renderings asked for lately: a magnifying cell asks for the same few sizes
    // every frame, and the icon's own lookup costs more than the drawing.
    struct Rendering
    {
        qint64 icon = 0;
        QSize size;
        qreal devicePixelRatio = 0;
        QPixmap picture;
    };
    mutable std::array<Rendering, 4> m_renderings;
    mutable size_t m_nextRendering = 0;
    QPixmap desktopPixmap(const QSize& size, qreal devicePixelRatio) const;
};

} // namespace lumarel
