/*
 * Pins down how single items are classified and changed: whether a target counts as a folder or a
 * package, what the two folder-mode toggles alter, how search options are filled from a record,
 * and how a typed link is judged. Most checks run through a table of rows, each announced with
 * SCOPED_TRACE so that a failure names its row. The first test builds real directories in a
 * temporary folder, because its answers depend on what is on disk; the others work on values in
 * memory. No state passes from one test to the next.
 */
#include "model/ItemRules.h"

#include "support/ModelBuilders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

// Folder or package: every caller (panel menu, dock manager, editor rows, folder menus) asks these two.
TEST(ItemRulesTest, FolderTargetsAndPackagesByKindAndTarget)
{
    // Removes the folder and all that is in it when the test ends. Every path below hangs on it,
    // so an invalid one stops the test at once.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"Plain", "Tool.app", "Letter.rtfd", "Script.scptd", "Run.workflow",
             "Shout.APP", "Notes.d", "Driver.kext"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
    // Opening for writing creates the file, which may stay empty. The plain-file row needs
    // something that exists and is not a directory.
    QFile file(dir.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // No row expects both answers to be true. Both are false for a plain file, a missing path and
    // an item without a target, so a caller cannot take "not a package" to mean "folder". A folder
    // item counts as a folder target even when its path is gone, while Missing.app is no package
    // because nothing is there.
    const struct
    {
        const char* name;
        DockItemKind kind;
        QString target; // relative to the temporary folder unless empty
        bool folderTarget;
        bool package;
    } cases[] = {
        {"a folder item whatever its target", DockItemKind::folder, {}, true, false},
        {"a folder item on a missing path", DockItemKind::folder, QStringLiteral("Gone"), true, false},
        {"a file item on a plain directory", DockItemKind::file, QStringLiteral("Plain"), true, false},
        {"a directory with a dot in its name", DockItemKind::file, QStringLiteral("Notes.d"), true, false},
        {"an application bundle", DockItemKind::application, QStringLiteral("Tool.app"), false, true},
        {"an extension in capitals", DockItemKind::application, QStringLiteral("Shout.APP"), false, true},
        {"a rich-text package", DockItemKind::file, QStringLiteral("Letter.rtfd"), false, true},
        {"a script bundle", DockItemKind::appleScript, QStringLiteral("Script.scptd"), false, true},
        {"a workflow", DockItemKind::automatorWorkflow, QStringLiteral("Run.workflow"), false, true},
        {"a kernel extension", DockItemKind::file, QStringLiteral("Driver.kext"), false, true},
        {"a plain file", DockItemKind::file, QStringLiteral("note.txt"), false, false},
        {"a missing path", DockItemKind::file, QStringLiteral("Missing.app"), false, false},
        {"no target", DockItemKind::file, {}, false, false},
        {"a web link", DockItemKind::url, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty target has to stay empty: joined to the temporary folder it would name that
        // folder itself, an existing directory, and the rows without a target would test something
        // else.
        const DockItem item = makeItem(
            c.kind, QStringLiteral("Item"), c.target.isEmpty() ? QString() : dir.filePath(c.target));
        EXPECT_EQ(isFolderTarget(item), c.folderTarget);
        EXPECT_EQ(isPackageItem(item), c.package);
    }
    // A file with a package's extension is no package: only directories are.
    QFile fake(dir.filePath(QStringLiteral("Fake.app")));
    // Creates a regular file named like an application bundle. Missing.app above has nothing on
    // disk; here the path exists and only its type speaks against it.
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.close();
    EXPECT_FALSE(isPackage(QFileInfo(fake.fileName())));
}

TEST(ItemRulesTest, FolderModeToggles)
{
    DockItem plain = makeItem(DockItemKind::folder, QStringLiteral("F"), QStringLiteral("/home/user/F"));
    DockItem auto_ = plain;
    auto_.folderDisplayMode = DockItemFolderDisplayMode::automationMenu;
    // Starts with an opener, an application path and a bookmark all set, so that the rows using it
    // can show each of them being cleared.
    DockItem opener = plain;
    opener.folderDisplayMode = DockItemFolderDisplayMode::flyout;
    opener.openWith = DockItemOpenWith::bbedit;
    opener.openWithApplicationPath = QStringLiteral("/opt/bbedit");
    opener.openWithApplicationBookmarkDataBase64 = QStringLiteral("Ym9vaw==");

    const struct
    {
        const char* name;
        // Both toggles take an item and return a changed copy, so one function pointer type serves
        // the whole table and the shared starting items stay as they were.
        DockItem (*toggle)(const DockItem&);
        DockItem before;
        std::optional<DockItemFolderDisplayMode> mode;
        std::optional<DockItemOpenWith> openWith;
    } cases[] = {
        {"an absent mode becomes an Auto Folder", toggledAutomationFolder, plain,
            DockItemFolderDisplayMode::automationMenu, std::nullopt},
        {"an Auto Folder becomes a plain folder", toggledAutomationFolder, auto_,
            DockItemFolderDisplayMode::flyout, std::nullopt},
        {"an Auto Folder has no opener", toggledAutomationFolder, opener,
            DockItemFolderDisplayMode::automationMenu, std::nullopt},
        {"BBEdit on an Auto Folder makes it plain", toggledBBEditProjectFolder, auto_,
            DockItemFolderDisplayMode::flyout, DockItemOpenWith::bbedit},
        {"BBEdit off keeps the mode", toggledBBEditProjectFolder, opener, DockItemFolderDisplayMode::flyout,
            std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DockItem after = c.toggle(c.before);
        EXPECT_EQ(after.folderDisplayMode, c.mode);
        EXPECT_EQ(after.openWith, c.openWith);
        // Whichever way it goes, the chosen application is forgotten.
        if (c.before.openWith) {
            // Checked just for rows that begin with an opener, since the other starting items have
            // no path or bookmark to lose. Both opener rows come through here: one turns BBEdit
            // off, the other turns the folder into an Auto Folder.
            EXPECT_FALSE(after.openWithApplicationPath);
            EXPECT_FALSE(after.openWithApplicationBookmarkDataBase64);
        }
        // A toggle must hand back the same item with another mode, not a new one, so its id and
        // target stay.
        EXPECT_EQ(after.id, c.before.id);
        EXPECT_EQ(after.target, c.before.target);
    }
    // A BBEdit folder turned into an Auto Folder and back is a plain folder without an opener.
    EXPECT_FALSE(toggledAutomationFolder(toggledAutomationFolder(opener)).openWith);
}

TEST(ItemRulesTest, SearchOptionsFillWhatTheItemLeavesOut)
{
    // An item with no search fields set shows every fallback: all text files in every subfolder,
    // at most 100 results, 3 lines of context.
    const ItemSearchOptions defaults = searchOptions(makeItem(DockItemKind::grepSearch, QStringLiteral("S")));
    EXPECT_EQ(defaults.query, QString());
    EXPECT_EQ(defaults.filePattern, QStringLiteral("*"));
    EXPECT_TRUE(defaults.includesSubfolders);
    EXPECT_EQ(defaults.fileTypeFilters, std::set {GrepSearchFileTypeFilter::allTextFiles});
    EXPECT_EQ(defaults.emailMode, GrepSearchEmailMode::exclude);
    EXPECT_EQ(defaults.maxResults, 100);
    EXPECT_EQ(defaults.contextLineCount, 3);

    DockItem older = makeItem(DockItemKind::grepSearch, QStringLiteral("S"));
    older.grepSearchFileTypeFilter = GrepSearchFileTypeFilter::appleScript;
    EXPECT_EQ(searchOptions(older).fileTypeFilters, std::set {GrepSearchFileTypeFilter::appleScript})
        << "the single filter of older records";

    // Copied from the older record, so the single appleScript filter is still set beside the list
    // and the two really compete.
    DockItem item = older;
    item.grepSearchQuery = QStringLiteral("needle");
    item.grepSearchFilePattern = QString();
    item.grepSearchFileTypeFilters
        = QList {GrepSearchFileTypeFilter::shortcuts, GrepSearchFileTypeFilter::shellScripts};
    item.grepSearchIncludesSubfolders = false;
    // Zero is a stored choice, not a gap: it must come out as 0 and not as the fallback of 3. The
    // empty pattern follows the same rule, as only an absent one turns into "*".
    item.grepSearchContextLineCount = 0;
    const ItemSearchOptions options = searchOptions(item);
    EXPECT_EQ(options.query, QStringLiteral("needle"));
    EXPECT_EQ(options.filePattern, QString()) << "a stored empty pattern is kept";
    EXPECT_EQ(options.fileTypeFilters,
        (std::set {GrepSearchFileTypeFilter::shortcuts, GrepSearchFileTypeFilter::shellScripts}))
        << "the list wins over the single filter";
    EXPECT_FALSE(options.includesSubfolders);
    EXPECT_EQ(options.contextLineCount, 0);
}

TEST(ItemRulesTest, TypedLinks)
{
    using O = TypedLink::Outcome;
    const struct
    {
        QString name;
        QString link;
        O outcome;
        QString title;
        QString target;
    } cases[] = {
        {QStringLiteral("Docs"), QString(), O::blank, {}, {}},
        {QStringLiteral("Docs"), QStringLiteral("  \n "), O::blank, {}, {}},
        {QString(), QStringLiteral("http://exa mple.org/"), O::invalid, {}, {}},
        {QStringLiteral("  Docs "), QStringLiteral(" https://example.org/docs "), O::valid,
            QStringLiteral("Docs"), QStringLiteral("https://example.org/docs")},
        {QStringLiteral("   "), QStringLiteral("https://example.org/a/b/page.html"), O::valid,
            QStringLiteral("example.org/…/page.html"), QStringLiteral("https://example.org/a/b/page.html")},
        {QString(), QStringLiteral("mailto:me@example.org"), O::valid,
            QStringLiteral("mailto:me@example.org"), QStringLiteral("mailto:me@example.org")},
    };
    for (const auto& c : cases) {
        // The link labels the row because the name is empty in some of them.
        SCOPED_TRACE(c.link.toStdString());
        const TypedLink typed = typedLink(c.name, c.link);
        EXPECT_EQ(typed.outcome, c.outcome);
        EXPECT_EQ(typed.title, c.title);
        EXPECT_EQ(typed.target, c.target);
    }
}

} // namespace
