// Custom icons and favicons are stored as base64 image data inside settings files that anyone can send.
// Decoding must never crash, and never yields an image larger than the decoder's pixel cap.

#include "FuzzSupport.h"
#include "launcher/IconImageDecoder.h"

#include <QGuiApplication>

using namespace lumarel;
using namespace lumarel::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    for (const std::optional<QImage>& image :
        {IconImageDecoder::decodeBase64(QString::fromLatin1(bytes)), IconImageDecoder::decode(bytes)}) {
        if (image)
            require(qint64(image->width()) * image->height() <= IconImageDecoder::maximumPixels);
    }
    return 0;
}
