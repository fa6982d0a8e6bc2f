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
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_media = m_dir.filePath(QStringLiteral("song.mp3"));
        QFile file(m_media);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void TearDown() override { ItemDragSource::setMediaDragURLProvider(nullptr); }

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
        = ItemDragSource::makeItemDragData(m_drag.record, item, config, panelDock);
    const QString idText = item.id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(data->text(), idText);
    EXPECT_EQ(data->data(internalDragTypeIdentifier), idText.toUtf8());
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
    for (int i = 0; i < 5; ++i) {
        palette.items.append(reportItem(i == 2 ? DockItemKind::separator : DockItemKind::file));
        ids.append(palette.items.last().id);
    }
    m_drag.record.optionHeldAtDrop = true; // from an earlier drop
    ItemDragSource::makeItemDragData(m_drag.record, palette.items.at(2), palette, palette.id);
    EXPECT_EQ(m_drag.record.paletteItemIDs, ids);
    EXPECT_EQ(m_drag.record.draggedItemID, ids.at(2));
    EXPECT_FALSE(m_drag.record.optionHeldAtDrop);
}

TEST_F(DragSourceTest, MediaItemsOfferTheirFileToOtherPrograms)
{
    struct Case
    {
        const char* name;
        DockItem item;
        bool offersFile;
    };
    DockItem local = reportItem(DockItemKind::media, m_media);
    DockItem trimmed = local;
    trimmed.mediaStartTime = 3;
    DockItem music = reportItem(DockItemKind::media, QStringLiteral("https://music.apple.com/x"));
    music.mediaReferenceKind = MediaReferenceKind::appleMusicSong;
    const Case cases[] = {
        {"local file", local, true},
        {"clip", trimmed, false},
        {"Apple Music", music, false},
        {"missing file", reportItem(DockItemKind::media, m_media + QStringLiteral(".gone")), false},
        {"plain file item", reportItem(DockItemKind::file, m_media), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMimeData> data
            = ItemDragSource::makeItemDragData(m_drag.record, c.item, LumarelConfig {}, QUuid());
        EXPECT_TRUE(data->hasFormat(internalDragTypeIdentifier));
        EXPECT_EQ(data->hasUrls(), c.offersFile);
        if (c.offersFile) {
            EXPECT_EQ(data->urls(), QList<QUrl> {QUrl::fromLocalFile(m_media)});
        }
    }

    // The media services can offer a clip made for the drag.
    const QUrl clip = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("clip.m4a")));
    ItemDragSource::setMediaDragURLProvider([clip](const DockItem& item) -> std::optional<QUrl> {
        return item.isTrimmedLocalMedia() ? std::optional<QUrl>(clip) : std::nullopt;
    });
    EXPECT_EQ(ItemDragSource::makeItemDragData(m_drag.record, trimmed, LumarelConfig {}, QUuid())->urls(),
        QList<QUrl> {clip});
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
    const QPixmap palettePreview = ItemDragSource::dragPreview(longer, palette);
    ASSERT_FALSE(palettePreview.isNull());
    // The palette's plate shows "3 items", not the long title.
    EXPECT_LT(palettePreview.width(), ItemDragSource::dragPreview(longer, plain).width());
    EXPECT_DOUBLE_EQ(ItemDragSource::dragPreview(item, plain, 2).devicePixelRatio(), 2);
}

} // namespace

} // namespace lumarel
