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

std::optional<QByteArray> readAll(const QString& path, QString* error = nullptr)
{
    RegularFileRead read = readRegularFile(path);
    if (!read) {
        if (error)
            *error = read.reason;
        return std::nullopt;
    }
    return std::move(read.data);
}

} // namespace

CustomIconFolder::Result CustomIconFolder::ensureCustomIconFolder()
{
    const QString folder = DataPaths::customIconsFolder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return {{}, tr("The folder “%1” could not be created.").arg(folder)};
    return {folder, {}};
}

CustomIconFolder::Result CustomIconFolder::copyImageToCustomIconFolder(const QString& sourcePath)
{
    const Result folder = ensureCustomIconFolder();
    if (!folder.succeeded())
        return folder;

    const QString source = QDir::cleanPath(QFileInfo(sourcePath).absoluteFilePath());
    const QString folderPath = QDir::cleanPath(folder.path);
    if (QFileInfo(source).absolutePath() == folderPath)
        return {source, {}};

    QString error;
    const std::optional<QByteArray> bytes = readAll(source, &error);
    if (!bytes)
        return {{}, tr("The file “%1” could not be read: %2").arg(QFileInfo(source).fileName(), error)};

    // "photo.png" -> "photo" + "png"; a leading dot does not start an extension.
    const QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    QString base = dot > 0 ? name.left(dot) : name;
    if (base.isEmpty())
        base = QStringLiteral("Custom Icon");

    for (int n = 1;; ++n) {
        QString candidate = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
        const QString path = folderPath + QLatin1Char('/') + candidate;
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            if (!QFile::copy(source, path))
                return {{}, tr("The file “%1” could not be copied to “%2”.").arg(name, folderPath)};
            return {path, {}};
        }
        const std::optional<QByteArray> existing = readAll(path);
        if (existing && *existing == *bytes)
            return {path, {}};
    }
}

std::optional<QString> CustomIconFolder::encodeIconImageAsPNGBase64(const QImage& image)
{
    const QSizeF size = image.deviceIndependentSize();
    if (image.isNull() || !(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    const double scale = std::min(512.0 / std::max(size.width(), size.height()), 1.0);
    const int width = std::max(int(std::round(size.width() * scale)), 1);
    const int height = std::max(int(std::round(size.height() * scale)), 1);

    QImage bitmap(width, height, QImage::Format_ARGB32);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    {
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
