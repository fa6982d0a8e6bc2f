/*
 * Checks that the decoder returns images within its pixel cap and nothing for oversized, broken or
 * empty data. One table of byte arrays goes through both entry points, the raw one and the base64
 * one, which must agree on what is decodable.
 */
#include "launcher/IconImageDecoder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

// Encodes in memory, so the table can ask for a PNG of a given size without needing files.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A GIF that declares a 1273×512 frame over a 1273×20841 logical screen, which Qt's reader allocates and
// fills (seconds of work and 100 MB for 26 bytes). Found by fuzzing.
const QByteArray screenLargerThanDeclared
    = QByteArray::fromHex("474946383961f90469516b41002c00000000017e000244"
                          "01003b");
const QByteArray onePixelGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

TEST(IconImageDecoderTest, DecodesOnlyImagesWithinThePixelCap)
{
    const qint64 side = 4096;
    // Pins the cap at 4096 × 4096 = 16,777,216 pixels; the rows below are chosen against that
    // number.
    ASSERT_EQ(IconImageDecoder::maximumPixels, side * side);
    struct Case
    {
        const char* name;
        QByteArray data;
        std::optional<QSize> decoded;
    };
    // The oversized GIF shows why the frame size is not enough: 1273 × 512 = 651,776 pixels would
    // pass, but its screen of 1273 × 20841 = 26,530,593 is over the cap.
    const Case cases[] = {
        {"small png", png({32, 16}), QSize(32, 16)},
        {"png at the cap", png({4096, 1}), QSize(4096, 1)},
        {"one-pixel gif", onePixelGif, QSize(1, 1)},
        {"gif whose screen is over the cap", screenLargerThanDeclared, std::nullopt},
        {"garbage", QByteArray("not an image"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QImage> image = IconImageDecoder::decode(c.data);
        // Fatal on purpose: past this point either both sides hold a value or neither does, so the
        // expected size can be dereferenced.
        ASSERT_EQ(image.has_value(), c.decoded.has_value()) << c.name;
        if (image) {
            EXPECT_EQ(image->size(), *c.decoded) << c.name;
        }
        const std::optional<QImage> fromBase64
            = IconImageDecoder::decodeBase64(QString::fromLatin1(c.data.toBase64()));
        EXPECT_EQ(fromBase64.has_value(), c.decoded.has_value()) << c.name;
    }
}

} // namespace
} // namespace lumarel
