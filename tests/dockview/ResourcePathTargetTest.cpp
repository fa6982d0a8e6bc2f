#include "docks/DockExternalDropState.h"
#include "dockview/DockItemIcons.h"
#include "dockview/DockItemView.h"
#include "model/DockItem.h"
#include "model/ItemRules.h"
#include "support/ModelBuilders.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace lumarel {

namespace {

// Every place that takes an item's target or a dropped path from outside, asked whether it finds the
// file. The resources below are linked into this test, so Qt's file classes would find them by their
// ":" paths; on the disk the same names exist only in the twin folder.
struct EntryPoint
{
    const char* name;
    bool folder; // asked about the folder, else about a file in it
    std::function<bool(const QString& path)> findsFile;
};

const QString resourceFolder = QStringLiteral(":/dockview/symbols");
const QString resourceFile = QStringLiteral(":/dockview/symbols/app.svg");

const EntryPoint entryPoints[] = {
    {"a file item counts as a folder target", true,
        [](const QString& path) { return isFolderTarget(makeItem(DockItemKind::file, {}, path)); }},
    {"the item's target as a file URL", false,
        [](const QString& path) { return !targetFileURL(makeItem(DockItemKind::file, {}, path)).isEmpty(); }},
    {"a bookmark is made anew for the target", false,
        [](const QString& path) {
            return DockItem::refreshBookmark(makeItem(DockItemKind::file, {}, path)).ok();
        }},
    {"the target exists for its icon", false,
        [](const QString& path) { return itemTargetExists(makeItem(DockItemKind::file, {}, path)); }},
    {"a folder item shows the folder icon", true,
        [](const QString& path) {
            return resolveDockItemIcon(makeItem(DockItemKind::folder, {}, path)).assetName
                != missingItemIcon().assetName;
        }},
    {"an unsupported item can be revealed", false,
        [](const QString& path) {
            return DockItemView::canRevealInFinder(makeItem(DockItemKind::unsupported, {}, path));
        }},
    {"a dropped file URL", false,
        [](const QString& path) {
            return standardizedFileURL(QUrl(QStringLiteral("file:") + path)).has_value();
        }},
};

class ResourcePathTargetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(resourceFile).isFile()) << "the symbols are linked into this test";
        ASSERT_TRUE(QDir().mkpath(m_twin.path() + QStringLiteral("/dockview/symbols")));
        ASSERT_TRUE(QFile::copy(resourceFile, diskPath(resourceFile)));
    }

    // The same name on the disk.
    QString diskPath(const QString& resource) const { return m_twin.path() + resource.mid(1); }

    TempHome m_home;
    QTemporaryDir m_twin;
};

TEST_F(ResourcePathTargetTest, AResourcePathIsNoFileWhereTheSameNameOnTheDiskIsOne)
{
    for (const EntryPoint& entry : entryPoints) {
        const QString resource = entry.folder ? resourceFolder : resourceFile;
        EXPECT_TRUE(entry.findsFile(diskPath(resource))) << entry.name;
        EXPECT_FALSE(entry.findsFile(resource)) << entry.name;
    }
}

TEST_F(ResourcePathTargetTest, AnItemPointingAtAResourceHasNoValidPath)
{
    const BookmarkRefreshAttemptResult refreshed
        = DockItem::refreshBookmark(makeItem(DockItemKind::file, {}, resourceFile));
    ASSERT_FALSE(refreshed.ok());
    EXPECT_EQ(refreshed.error(), QStringLiteral("Item has no valid file path."));
}

} // namespace

} // namespace lumarel
