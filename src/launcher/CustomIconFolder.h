#pragma once

#include "platform/Result.h"

#include <QImage>
#include <QString>

#include <optional>

namespace lumarel {

// The user's icon library: the folder "Custom Icons" in the data folder, where every picture chosen as
// an item's custom icon is kept, and the encoding of a picture as the base64 PNG that items store.
class CustomIconFolder
{
public:
    // Creates the folder with every missing parent and gives its path; an existing folder is no error.
    static Result<QString> ensureCustomIconFolder();
    // A copy of the picture in the folder: the source itself when it already lies there; a file there
    // with the same bytes under the source's name or a numbered one ("photo-2.png") is reused; otherwise
    // the first free name of that series.
    static Result<QString> copyImageToCustomIconFolder(const QString& sourcePath);
    // PNG of at most 512 on the longer side (never enlarged) as base64 text without line breaks; nothing
    // for an empty picture.
    static std::optional<QString> encodeIconImageAsPNGBase64(const QImage& image);
};

} // namespace lumarel
