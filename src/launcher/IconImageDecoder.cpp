#include "launcher/IconImageDecoder.h"

#include "platform/Bookmarks.h"
#include "platform/ImageReading.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QFile>

namespace lumarel {

namespace {

std::optional<QImage> read(QIODevice* device)
{
    return readImageWithin(device, IconImageDecoder::maximumPixels);
}

} // namespace

std::optional<QImage> IconImageDecoder::decode(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer);
}

std::optional<QImage> IconImageDecoder::decodeBase64(const QString& base64)
{
    // Keyed by a digest of the text: the same icon in many items and panels is decoded once.
    static QCache<QByteArray, std::optional<QImage>> cache(64 * 1024 * 1024);
    const QByteArray key = QCryptographicHash::hash(base64.toUtf8(), QCryptographicHash::Sha256);
    if (const std::optional<QImage>* hit = cache.object(key))
        return *hit;

    std::optional<QImage> image;
    if (const std::optional<QByteArray> data = Bookmarks::decodeBase64(base64))
        image = decode(*data);
    const qsizetype cost = image ? std::max<qsizetype>(image->sizeInBytes(), 1) : 1;
    cache.insert(key, new std::optional<QImage>(image), cost);
    return image;
}

std::optional<QImage> IconImageDecoder::decodeFile(const QString& path)
{
    RegularFileRead file = readRegularFile(path);
    if (!file)
        return std::nullopt;
    QBuffer buffer(&file.data);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer);
}

} // namespace lumarel
