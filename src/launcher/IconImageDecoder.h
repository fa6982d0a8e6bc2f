#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace lumarel {

// Decodes the pictures that items carry (custom icons, favicons) and pictures the user picks. Image data
// can come from imported files, so only images whose size the header gives and whose pixels stay within
// `maximumPixels` are decoded.
class IconImageDecoder
{
public:
    static constexpr qint64 maximumPixels = 4096LL * 4096LL;

    // Nothing when the bytes are no image or one too large.
    static std::optional<QImage> decode(const QByteArray& data);
    // Strict base64 (standard alphabet, padding, nothing else) of image data, decoded once per distinct
    // text and kept in a small cache.
    static std::optional<QImage> decodeBase64(const QString& base64);
    // A file the user chose, with the same limits.
    static std::optional<QImage> decodeFile(const QString& path);
};

} // namespace lumarel
