/*
 * Keeps copies of chosen pictures in one folder without storing the same bytes twice under a name
 * series, and separately turns an image into a small base64 PNG. Copying makes sure the folder
 * exists, reads the source whole, then walks the numbered names until one is free or holds equal
 * bytes. The encoder touches no files.
 */
#include "launcher/CustomIconFolder.h"

#include "platform/DataPaths.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CustomIconFolder", text);
}

Result<QByteArray> readAll(const QString& path)
{
    RegularFileRead read = readRegularFile(path);
    if (!read)
        return fail(read.reason);
    return std::move(read.data);
}

} // namespace

Result<QString> CustomIconFolder::ensureCustomIconFolder()
{
    const QString folder = DataPaths::customIconsFolder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return fail(tr("The folder “%1” could not be created.").arg(folder));
    return folder;
}

Result<QString> CustomIconFolder::copyImageToCustomIconFolder(const QString& sourcePath)
{
    const Result<QString> folder = ensureCustomIconFolder();
    if (!folder)
        return folder;

    // Both paths are made absolute or cleaned first because they are compared as text. Only files
    // directly in the folder match, so one in a subfolder is copied.
    const QString source = QDir::cleanPath(QFileInfo(sourcePath).absoluteFilePath());
    const QString folderPath = QDir::cleanPath(folder.value());
    if (QFileInfo(source).absolutePath() == folderPath)
        return source;

    const Result<QByteArray> bytes = readAll(source);
    if (!bytes)
        return fail(
            tr("The file “%1” could not be read: %2").arg(QFileInfo(source).fileName(), bytes.error()));

    // "photo.png" -> "photo" + "png"; a leading dot does not start an extension.
    const QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    QString base = dot > 0 ? name.left(dot) : name;
    if (base.isEmpty())
        base = QStringLiteral("Custom Icon");

    // Tries "photo.png", "photo-2.png", "photo-3.png" and so on. A taken name with other content,
    // or one that cannot be read, moves on to the next number.
    for (int n = 1;; ++n) {
        QString candidate = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
        const QString path = folderPath + QLatin1Char('/') + candidate;
        // exists() follows links and is false for a broken one, so the link test keeps such a name
        // from looking free.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            if (!QFile::copy(source, path))
                return fail(tr("The file “%1” could not be copied to “%2”.").arg(name, folderPath));
            return path;
        }
        const Result<QByteArray> existing = readAll(path);
        if (existing && *existing == *bytes)
            return path;
    }
}

std::optional<QString> CustomIconFolder::encodeIconImageAsPNGBase64(const QImage& image)
{
    const QSizeF size = image.deviceIndependentSize();
    if (image.isNull() || !(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    // 1024 x 256 gives scale 0.5 and 512 x 128; 100 x 50 keeps scale 1. For 2000 x 1 the height
    // rounds to 0 and is raised to 1. Sizes are device-independent, so 1024 pixels at ratio 2
    // count as 512.
    const double scale = std::min(512.0 / std::max(size.width(), size.height()), 1.0);
    const int width = std::max(int(std::round(size.width() * scale)), 1);
    const int height = std::max(int(std::round(size.height() * scale)), 1);

    QImage bitmap(width, height, QImage::Format_ARGB32);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the bitmap is saved.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRectF(0, 0, width, height), image);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "PNG"))
        return std::nullopt;
    return QString::fromLatin1(png.toBase64());
}

} // namespace lumarel
