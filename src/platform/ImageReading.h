#pragma once

#include <QImage>

#include <optional>

class QIODevice;

namespace lumarel {

// Decodes an image from outside (stored icons, downloaded favicons, chosen files) only when it has at most
// `maxPixels` pixels, checked before decoding so a few hostile bytes cannot make it allocate or work for
// long. The decoded image is checked again: a format may declare less than it makes.
std::optional<QImage> readImageWithin(QIODevice* device, qint64 maxPixels);

} // namespace lumarel
