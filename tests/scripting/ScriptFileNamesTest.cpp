/*
 * Checks the rules that turn free text into file names, folder names and slugs, and the edits that
 * move an item within its list. The naming cases are plain input and output pairs, while the
 * free-name search runs against a real temporary folder. The tree cases build small item lists in
 * memory and compare the resulting order.
 */
#include "scripting/ScriptFileNames.h"
#include "scripting/ItemTreeEdits.h"
#include "support/ModelBuilders.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

TEST(ScriptFileNamesTest, NamesMadeSafe)
{
    // Slash and colon each become a space, so "a/b:c" gives "a b c". An extension already there is
    // kept in its own letter case. Input with nothing left after cleaning falls back to the
    // default name.
    const std::pair<QString, QString> exportNames[] = {
        {QStringLiteral("  Backup "), QStringLiteral("Backup.json")},
        {QStringLiteral("a/b:c"), QStringLiteral("a b c.json")},
        {QStringLiteral("Dock.JSON"), QStringLiteral("Dock.JSON")},
        {QString(), QStringLiteral("Lumarel Export.json")},
        {QStringLiteral("   "), QStringLiteral("Lumarel Export.json")},
        {QStringLiteral(" /:\\?%*|\"<> "), QStringLiteral("Lumarel Export.json")},
    };
    for (const auto& [given, expected] : exportNames)
        EXPECT_EQ(ScriptFileNames::sanitizedExportFileName(given), expected) << given.toStdString();

    // The colon becomes a space beside the one already there, so two spaces are expected: runs are
    // not collapsed.
    EXPECT_EQ(ScriptFileNames::sanitizedMiniDockFolderName(QStringLiteral("Work: Tools")),
        QStringLiteral("Work  Tools"));
    EXPECT_EQ(ScriptFileNames::sanitizedMiniDockFolderName(QStringLiteral("???")),
        QStringLiteral("Lumarel Mini-Dock"));

    // Each space turns into a hyphen and a written hyphen stays, so "a - b" gives three in a row.
    // Accented letters and underscores survive; exclamation marks are dropped.
    const std::pair<QString, QString> slugs[] = {
        {QStringLiteral("My Tools"), QStringLiteral("my-tools")},
        {QStringLiteral("  Déjà vu! "), QStringLiteral("déjà-vu")},
        {QStringLiteral("a - b"), QStringLiteral("a---b")},
        {QStringLiteral("A_B"), QStringLiteral("a_b")},
        {QStringLiteral("!!!"), QStringLiteral("lumarel-mini-dock")},
    };
    for (const auto& [given, expected] : slugs)
        EXPECT_EQ(ScriptFileNames::miniDockFileSlug(given), expected) << given.toStdString();
}

TEST(ScriptFileNamesTest, UniqueChildTakesTheFirstFreeName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the suffixed name is taken here, so the plain name must still win.
    QDir(dir.path()).mkdir(QStringLiteral("Shared-1"));
    EXPECT_EQ(ScriptFileNames::uniqueChildPath(dir.path(), QStringLiteral("Shared")),
        dir.filePath(QStringLiteral("Shared")));
    // With "Shared" and "Shared-1" both taken, the search has to go on to 2.
    QDir(dir.path()).mkdir(QStringLiteral("Shared"));
    EXPECT_EQ(ScriptFileNames::uniqueChildPath(dir.path(), QStringLiteral("Shared")),
        dir.filePath(QStringLiteral("Shared-2")));
}

TEST(ItemTreeEditsTest, RepositionStaysInItsListAndClamps)
{
    const DockItem a = makeItem(DockItemKind::file, QStringLiteral("a"));
    const DockItem b = makeItem(DockItemKind::file, QStringLiteral("b"));
    const DockItem c = makeItem(DockItemKind::file, QStringLiteral("c"));
    const QList<DockItem> start {a, b, c};
    // Works on a fresh copy of the start list, so no case depends on the one before it.
    auto titlesAfter = [&](const DockItem& moved, qint64 position) {
        QList<DockItem> items = start;
        EXPECT_TRUE(ItemTreeEdits::repositionItemInTree(moved.id, items, position));
        QString order;
        for (const DockItem& item : items)
            order += item.title;
        return order;
    };
    // Positions count from 1 and mean the place after the move: a to 2 gives "bac". Below 1 clamps
    // to the front, beyond 3 to the end.
    const std::tuple<const DockItem*, qint64, QString> cases[] = {
        {&c, 1, QStringLiteral("cab")},
        {&c, 0, QStringLiteral("cab")},
        {&c, -5, QStringLiteral("cab")},
        {&a, 3, QStringLiteral("bca")},
        {&a, 99, QStringLiteral("bca")},
        {&a, ItemTreeEdits::endPosition, QStringLiteral("bca")},
        {&a, 2, QStringLiteral("bac")},
    };
    for (const auto& [item, position, expected] : cases)
        EXPECT_EQ(titlesAfter(*item, position), expected) << position;

    const DockItem child = makeItem(DockItemKind::file, QStringLiteral("second"));
    // The position is counted inside the folder's own list, where b is 1 and the child is 2.
    const QList<DockItem> nested {a, makeFolder(QStringLiteral("f"), {b, child})};
    EXPECT_EQ(ItemTreeEdits::oneBasedItemPosition(child.id, nested), 2);
    EXPECT_EQ(ItemTreeEdits::oneBasedItemPosition(QUuid::createUuid(), nested), std::nullopt);
}

} // namespace

} // namespace lumarel
