#include "app/WindowIcon.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

// The window icon is drawn from its file at the sizes an X11 window's icon is asked for when an icon
// names none (16, 32, 64 and 128 pixels), and at any other size from the nearest larger drawing.
TEST(WindowIconTest, GivesTheFileDrawnAtTheSizesAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("icon.svg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
               R"(<rect width="10" height="10" fill="#ff0000"/></svg>)");
    file.close();

    const QIcon icon = renderedWindowIcon(path);
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> available = icon.availableSizes();
    for (const int side : {16, 32, 64, 128})
        EXPECT_TRUE(available.contains(QSize(side, side))) << side;
    for (const int side : {16, 20, 32, 64, 128, 300}) {
        const QImage image = icon.pixmap(QSize(side, side), 1.0).toImage();
        ASSERT_EQ(image.size(), QSize(side, side)) << side;
        EXPECT_EQ(QColor(image.pixel(side / 2, side / 2)), QColor(Qt::red)) << side;
    }

    EXPECT_TRUE(renderedWindowIcon(dir.filePath(QStringLiteral("missing.svg"))).isNull());
}

} // namespace
} // namespace lumarel
