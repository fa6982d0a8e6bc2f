/*
 * Checks the measured size of a Mini-Dock preview, the picture drawn from it and the PNG file
 * written. Docks with a given number of like items are measured or rendered for an edge, and the
 * results are compared with fixed sizes or with the alpha of single pixels. Sizes are in canvas
 * units, while pictures have two pixels to the unit, hence the factors of two in the pixel
 * positions.
 */
#include "settings_ui/MiniDockPreviewImage.h"
#include "support/ModelBuilders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

// The items share one title and differ in their URL, so a change in size between two docks on the
// same edge comes from the number of items.
LumarelConfig dockWith(int items, ScreenEdge edge, const QString& title = QStringLiteral("Item"))
{
    LumarelConfig dock = makeMiniDock(QStringLiteral("Preview"), edge);
    for (int index = 0; index < items; ++index)
        dock.items.append(DockItem::makeURLItem(title, QStringLiteral("https://example.org/%1").arg(index)));
    return dock;
}

struct SizeCase
{
    int items;
    ScreenEdge edge;
    QSizeF measured;
};

} // namespace

TEST(MiniDockPreviewImageTest, MeasuredSizes)
{
    // At a side a further item adds 52 to the height, so five give 162 + 4 * 52 = 370 and twelve
    // 162 + 11 * 52 = 734. At the bottom it adds 122 to the width: 182 + 4 * 122 = 670 and 182 +
    // 11 * 122 = 1524. An empty Mini-Dock is as long as one with a single item, but at a side it
    // is 254 wide instead of 220.
    const SizeCase cases[] = {
        {0, ScreenEdge::left, {254, 162}},
        {0, ScreenEdge::bottom, {182, 196}},
        {1, ScreenEdge::right, {220, 162}},
        {5, ScreenEdge::left, {220, 370}},
        {5, ScreenEdge::bottom, {670, 196}},
        // Thirteen items are measured as twelve.
        {13, ScreenEdge::left, {220, 734}},
        {13, ScreenEdge::bottom, {1524, 196}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, edge " << int(c.edge));
        EXPECT_EQ(measureMiniDockPreviewSize(dockWith(c.items, c.edge, QStringLiteral("A"))), c.measured);
    }
}

TEST(MiniDockPreviewImageTest, LongTitlesWidenTheSideUpToItsLimit)
{
    const QSizeF wide
        = measureMiniDockPreviewSize(dockWith(1, ScreenEdge::left, QString(80, QLatin1Char('W'))));
    EXPECT_EQ(wide.width(), 298);
    DockItem plain = DockItem::makeSeparatorItem();
    plain.title = QStringLiteral("A");
    EXPECT_EQ(sideBubbleWidth(plain), 54);
    // From one letter to 200 the bubble grows from 54 to its limit of 170.
    plain.title = QString(200, QLatin1Char('W'));
    EXPECT_EQ(sideBubbleWidth(plain), 170);
    DockItem link
        = DockItem::makeURLItem(QStringLiteral("Some words"), QStringLiteral("https://example.org"));
    // A copy with another kind keeps the same title, so the 16 extra units belong to the link
    // alone.
    DockItem file = link;
    file.kind = DockItemKind::file;
    EXPECT_EQ(sideBubbleWidth(link), sideBubbleWidth(file) + 16);
}

TEST(MiniDockPreviewImageTest, PicturesAreTwiceTheCanvasAndNeverCropTheMiniDock)
{
    struct Case
    {
        int items;
        ScreenEdge edge;
        QSize pixels;
    };
    // Side canvases are 360 by 720 units. The wide bottom one is twelve cells of 140, eleven gaps
    // of 12 and 24 more, 1836 units or 3672 pixels.
    const Case cases[] = {
        {0, ScreenEdge::left, {720, 1440}},
        {1, ScreenEdge::right, {720, 1440}},
        // Twelve side items are measured taller than the canvas, but their panel fits in it.
        {13, ScreenEdge::left, {720, 1440}},
        // A canvas 1200 wide and 140 high: the bottom panel's bubbles and icons fit in its height.
        {0, ScreenEdge::bottom, {2400, 280}},
        {1, ScreenEdge::bottom, {2400, 280}},
        // Twelve bottom cells are wider than the usual canvas: it grows with them.
        {13, ScreenEdge::bottom, {2 * (12 * 140 + 11 * 12 + 24), 280}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, edge " << int(c.edge));
        // The dock itself is set to the left edge throughout, so the bottom sizes show that the
        // edge passed here decides.
        const QImage image = renderMiniDockPreviewImage(dockWith(c.items, ScreenEdge::left), c.edge);
        EXPECT_EQ(image.size(), c.pixels);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the canvas corner stays transparent";
    }
}

TEST(MiniDockPreviewImageTest, PanelLiesAgainstItsEdge)
{
    // The dock's own edge is the opposite one, so a picture drawn from that would fail both pixel
    // checks below.
    const QImage left = renderMiniDockPreviewImage(dockWith(3, ScreenEdge::right), ScreenEdge::left);
    const int middle = left.height() / 2;
    // The panel's white body near the left side, nothing at the far right.
    EXPECT_GT(left.pixelColor(2 * 30, middle).alpha(), 200);
    EXPECT_EQ(left.pixelColor(left.width() - 4, middle).alpha(), 0);
    const QImage right = renderMiniDockPreviewImage(dockWith(3, ScreenEdge::left), ScreenEdge::right);
    EXPECT_GT(right.pixelColor(right.width() - 2 * 30, middle).alpha(), 200);
    EXPECT_EQ(right.pixelColor(4, middle).alpha(), 0);
    const QImage bottom = renderMiniDockPreviewImage(dockWith(3, ScreenEdge::left), ScreenEdge::bottom);
    EXPECT_GT(bottom.pixelColor(bottom.width() / 2, bottom.height() - 2 * 6).alpha(), 200);
    EXPECT_EQ(bottom.pixelColor(bottom.width() / 2, 4).alpha(), 0);
}

TEST(MiniDockPreviewImageTest, WriterStoresAPngAndReportsFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preview-left.png"));
    ASSERT_TRUE(writeMiniDockPreviewImage(dockWith(2, ScreenEdge::left), ScreenEdge::left, path).ok());
    QImage read(path);
    EXPECT_EQ(read.size(), QSize(720, 1440));
    // The folder "missing" does not exist, so the picture can be made but the file cannot be
    // created.
    const StoreResult<void> failed = writeMiniDockPreviewImage(
        dockWith(2, ScreenEdge::left), ScreenEdge::left, dir.filePath(QStringLiteral("missing/x.png")));
    // The file system's error, not the one of an image that could not be made.
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().domain, StoreError::fileDomain);
    EXPECT_NE(failed.error().code, 3002);
    EXPECT_TRUE(failed.error().message.contains(QStringLiteral("x.png")))
        << failed.error().message.toStdString();
}
