#include "platform/ImageReading.h"

#include <QIODevice>
#include <QImageReader>
#include <QtEndian>

namespace lumarel {

namespace {

bool isWithin(QSize size, qint64 maxPixels)
{
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= maxPixels;
}

} // namespace

std::optional<QImage> readImageWithin(QIODevice* device, qint64 maxPixels)
{
    const QByteArray head = device->peek(10);
    QImageReader reader(device);
    reader.setAutoTransform(true);
    if (!isWithin(reader.size(), maxPixels))
        return std::nullopt;
    // Qt's GIF reader declares the first frame's height but allocates the whole logical screen, which the
    // header gives (width and height after the six-byte signature).
    if (reader.format() == "gif" && head.size() == 10) {
        const qint64 screenPixels = qint64(qFromLittleEndian<quint16>(head.constData() + 6))
            * qFromLittleEndian<quint16>(head.constData() + 8);
        if (screenPixels > maxPixels)
            return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image) || !isWithin(image.size(), maxPixels))
        return std::nullopt;
    return image;
}

} // namespace lumarel
