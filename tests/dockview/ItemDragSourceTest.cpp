/*
 * Checks what a dragged item carries and how it looks: the mime data built by makeItemDragData,
 * the drag record that the same call fills, and the pixmap from dragPreview. The data tests hand
 * in the fixture's record and mostly read it back together with the returned data. File URLs come
 * from a provider callback that the tests supply, so no media services run here. Previews are
 * compared with each other by width instead of with fixed sizes, because the width of text depends
 * on the font.
 */
#include "dockview/ItemDragSource.h"

#include "docks/DragState.h"
#include "support/ModelBuilders.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

DockItem reportItem(DockItemKind kind, const QString& target = {})
{
    return makeItem(kind, QStringLiteral("Quarterly Report"), target);
}

class DragSourceTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running. The file is left empty, since the
    // tests only use its path.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_media = m_dir.filePath(QStringLiteral("song.mp3"));
        QFile file(m_media);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    DragState m_drag;
    QTemporaryDir m_dir;
    QString m_media;
};

TEST_F(DragSourceTest, DragCarriesTheIdAndRecordsWhereItComesFrom)
{
    LumarelConfig config;
    config.id = QUuid::createUuid();
    const DockItem item = reportItem(DockItemKind::file, QStringLiteral("/tmp/a.txt"));
    config.items = {reportItem(DockItemKind::file), item};
    // The panel's own Mini-Dock id, not the effective configuration's.
    const QUuid panelDock = QUuid::createUuid();

    const std::unique_ptr<QMimeData> data
        = ItemDragSource::makeItemDragData(m_drag.record, item, config, panelDock, {});
    // QUuid writes lowercase hex digits, while the drag carries uppercase ones, so the expected
    // text has to be converted before the comparison.
    const QString idText = item.id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(data->text(), idText);
    EXPECT_EQ(data->data(internalDragTypeIdentifier), idText.toUtf8());
    // The item has a target path, but with an empty provider no URL is offered.
    EXPECT_FALSE(data->hasUrls());

    const InternalItemDragRecord& record = m_drag.record;
    EXPECT_EQ(record.draggedItemID, item.id);
    EXPECT_EQ(record.sourceDockID, panelDock);
    EXPECT_TRUE(record.paletteItemIDs.isEmpty());
    EXPECT_FALSE(record.optionHeldAtDrop);
}

TEST_F(DragSourceTest, PaletteDragCarriesAllItsItems)
{
    LumarelConfig palette;
    palette.isPalette = true;
    QList<QUuid> ids;
    // Position 2 is a separator, so the expected five ids show that separators travel with the
    // palette too and that the order is kept.
    for (int i = 0; i < 5; ++i) {
        palette.items.append(reportItem(i == 2 ? DockItemKind::separator : DockItemKind::file));
        ids.append(palette.items.last().id);
    }
    m_drag.record.optionHeldAtDrop = true; // from an earlier drop
    // The returned mime data is destroyed at once. The record is filled during the call, so it can
    // be checked without keeping the data.
    ItemDragSource::makeItemDragData(m_drag.record, palette.items.at(2), palette, palette.id, {});
    EXPECT_EQ(m_drag.record.paletteItemIDs, ids);
    EXPECT_EQ(m_drag.record.draggedItemID, ids.at(2));
    EXPECT_FALSE(m_drag.record.optionHeldAtDrop);
}

// Other programs get the file the media services offer for the item (which of the item's files that is,
// is theirs to say), and no file where they offer none or the program has none.
TEST_F(DragSourceTest, MediaItemsOfferTheFileTheMediaServicesGive)
{
    const DockItem local = reportItem(DockItemKind::media, m_media);
    DockItem trimmed = local;
    // A copy keeps the id of its source. Without a new one the provider below would take the
    // trimmed item for the local one and offer the whole file.
    trimmed.id = QUuid::createUuid();
    trimmed.mediaStartTime = 3;
    const QUrl file = QUrl::fromLocalFile(m_media);
    const QUrl clip = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("clip.m4a")));
    QList<QUuid> asked;
    const ItemDragSource::MediaDragURLProvider media = [&](const DockItem& item) -> std::optional<QUrl> {
        asked.append(item.id);
        if (item.id == local.id)
            return file;
        return std::nullopt; // the clip is still being made
    };
    const ItemDragSource::MediaDragURLProvider clipReady
        = [&](const DockItem&) -> std::optional<QUrl> { return clip; };
    const struct
    {
        const char* name;
        DockItem item;
        ItemDragSource::MediaDragURLProvider provider;
        QList<QUrl> offered;
    } cases[] = {
        {"the media file", local, media, {file}},
        {"a clip not made yet", trimmed, media, {}},
        {"a clip made for the drag", trimmed, clipReady, {clip}},
        {"no media services", local, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMimeData> data
            = ItemDragSource::makeItemDragData(m_drag.record, c.item, LumarelConfig {}, QUuid(), c.provider);
        EXPECT_TRUE(data->hasFormat(internalDragTypeIdentifier));
        EXPECT_EQ(data->urls(), c.offered);
    }
    // The provider was asked once for each of the first two rows. The third row uses clipReady,
    // which records nothing, and the last has no provider to ask.
    EXPECT_EQ(asked, (QList<QUuid> {local.id, trimmed.id}));
}

TEST_F(DragSourceTest, PreviewShowsTitleOrPaletteCount)
{
    LumarelConfig plain;
    const DockItem item = reportItem(DockItemKind::file);
    const QPixmap titlePreview = ItemDragSource::dragPreview(item, plain);
    ASSERT_FALSE(titlePreview.isNull());
    DockItem longer = item;
    longer.title = item.title + QStringLiteral(" for the Second Half of the Year");
    EXPECT_GT(ItemDragSource::dragPreview(longer, plain).width(), titlePreview.width());

    LumarelConfig palette;
    palette.isPalette = true;
    palette.items = {item, item, item};
    // The dragged item is the one with the long title, so a palette preview that used the title
    // would be as wide as the plain one and fail the comparison below.
    const QPixmap palettePreview = ItemDragSource::dragPreview(longer, palette);
    ASSERT_FALSE(palettePreview.isNull());
    // The palette's plate shows "3 items", not the long title.
    EXPECT_LT(palettePreview.width(), ItemDragSource::dragPreview(longer, plain).width());
    // The pixmap has to carry the ratio itself, because Qt divides its pixel size by that ratio
    // when drawing it.
    EXPECT_DOUBLE_EQ(ItemDragSource::dragPreview(item, plain, 2).devicePixelRatio(), 2);
}

} // namespace

} // namespace lumarel
