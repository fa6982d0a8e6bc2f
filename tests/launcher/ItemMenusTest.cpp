/*
 * Builds folder and automation menus from dock items and from real files in a temporary directory,
 * then compares their entries as lines of text. No menu appears on screen: the tests emit
 * aboutToShow to fill a submenu and trigger actions by title. Each callback given to ItemMenus
 * appends a string to calls, which shows where an entry leads. The last test destroys ItemMenus
 * before its menu, to check that entries left behind do nothing.
 */
#include "launcher/ItemMenus.h"
#include "launcher/MenuActionTargetStorage.h"
#include "support/EventLoop.h"
#include "support/ModelBuilders.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

// A menu as lines: "title", "-" for a separator, "title >" for a submenu, "(title)" when disabled.
QStringList describe(QMenu& menu)
{
    QStringList lines;
    for (QAction* action : menu.actions()) {
        // The order of the checks matters: an entry with a submenu is written with " >" even if it
        // is disabled, so only plain entries can appear in brackets.
        if (action->isSeparator())
            lines.append(QStringLiteral("-"));
        else if (action->menu())
            lines.append(action->text() + QStringLiteral(" >"));
        else if (!action->isEnabled())
            lines.append(QLatin1Char('(') + action->text() + QLatin1Char(')'));
        else
            lines.append(action->text());
    }
    return lines;
}

// Returns the first submenu with this title, or null if there is none; a plain entry of the same
// title is passed over.
QMenu* submenu(QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// Returns void because FAIL() requires it. A missing entry marks the test as failed, but the
// calling test runs on.
void trigger(QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title) {
            action->trigger();
            return;
        }
    FAIL() << "no entry " << title.toStdString();
}

class ItemMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Most callbacks record only a title or a file name, so the expected strings do not depend
        // on the temporary directory. The exception is the Finder callback, which keeps the full
        // path to show which folder was meant.
        ItemMenus::Actions actions;
        actions.open = [this](const DockItem& item) { calls.append(QStringLiteral("open:") + item.title); };
        actions.openFile
            = [this](const DockItem& item) { calls.append(QStringLiteral("openFile:") + item.title); };
        actions.openURL
            = [this](const QUrl& url) { calls.append(QStringLiteral("openURL:") + url.fileName()); };
        actions.openFolderInFinder
            = [this](const QUrl& url) { calls.append(QStringLiteral("finder:") + url.toLocalFile()); };
        actions.runAutomationEntry = [this](const QString& path) {
            calls.append(QStringLiteral("run:") + QFileInfo(path).fileName());
        };
        menus = std::make_unique<ItemMenus>(actions, menuTargets);
    }

    QString path(const QString& relative) const { return dir.filePath(relative); }
    // Creates the parent folders as well, so a test can name "Part 9/inner.txt" directly.
    void makeFile(const QString& relative, bool executable = false)
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // Lets a test make a file without a script extension runnable.
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    void makeFolder(const QString& relative) { QDir().mkpath(path(relative)); }

    // menus comes last so that it is destroyed first, while the call list and the target storage
    // it works with still exist.
    QTemporaryDir dir;
    QStringList calls;
    MenuActionTargetStorage menuTargets;
    std::unique_ptr<ItemMenus> menus;
};

TEST_F(ItemMenusTest, FolderMenuShapes)
{
    makeFolder(QStringLiteral("empty"));
    const QString empty = path(QStringLiteral("empty"));
    DockItem child
        = makeItem(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://example.com"));
    DockItem separator = makeItem(DockItemKind::separator, QString());
    DockItem nested = makeItem(DockItemKind::folder, QStringLiteral("Nested"));
    nested.childItems = QList<DockItem> {child};
    // A copy that differs only in having a folder of its own, which is what adds the "Open Nested"
    // entry further down.
    DockItem nestedWithTarget = nested;
    nestedWithTarget.target = empty;

    struct Case
    {
        const char* name;
        QString target;
        // nullopt stands for an item without a child list, which is not the same as a list holding
        // nothing but separators, though both give "(No items)" here.
        std::optional<QList<DockItem>> children;
        QStringList expected;
    };
    const QString finder = QStringLiteral("Open Folder in Finder");
    // A target of spaces counts as blank. Separators that divide nothing are dropped, so a child
    // followed by a separator gives just "Site". The menu's own separator appears only when there
    // is something on both sides of it: an empty folder shows the Finder entry alone.
    const QList<Case> cases = {
        {"blank target, no children", QString(), std::nullopt, {QStringLiteral("(No items)")}},
        {"blank target, only separators", QStringLiteral("  "), QList<DockItem> {separator, separator},
            {QStringLiteral("(No items)")}},
        {"empty folder", empty, std::nullopt, {finder}},
        {"children, blank target", QString(), QList<DockItem> {child, separator}, {QStringLiteral("Site")}},
        {"children and folder", empty, QList<DockItem> {child},
            {finder, QStringLiteral("-"), QStringLiteral("Site")}},
        {"nested folder", QString(), QList<DockItem> {nested}, {QStringLiteral("Nested >")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockItem item = makeItem(DockItemKind::folder, QStringLiteral("Folder"), c.target);
        item.childItems = c.children;
        auto built = menus->buildFolderMenu(item);
        // A builder can return nothing, so this has to stop the test before the menu is used.
        ASSERT_TRUE(built);
        EXPECT_EQ(describe(*built->menu), c.expected);
    }

    // A nested folder item's submenu ends with "Open <title>" only when it names a folder of its own.
    DockItem outer = makeItem(DockItemKind::folder, QStringLiteral("Outer"));
    outer.childItems = QList<DockItem> {nested, nestedWithTarget};
    auto built = menus->buildFolderMenu(outer);
    ASSERT_TRUE(built);
    const QList<QAction*> entries = built->menu->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(describe(*entries[0]->menu()), QStringList {QStringLiteral("Site")});
    EXPECT_EQ(describe(*entries[1]->menu()),
        (QStringList {QStringLiteral("Site"), QStringLiteral("-"), QStringLiteral("Open Nested")}));
    // The two kinds of entry use different callbacks: the folder's own entry goes to openFile, a
    // child item to open.
    trigger(*entries[1]->menu(), QStringLiteral("Open Nested"));
    trigger(*entries[0]->menu(), QStringLiteral("Site"));
    EXPECT_EQ(calls, (QStringList {QStringLiteral("openFile:Nested"), QStringLiteral("open:Site")}));
}

TEST_F(ItemMenusTest, MissingFolderGivesNoMenu)
{
    // A target that is set but does not exist gives no menu at all, whereas a blank one still
    // gives a menu with a disabled line.
    const DockItem item
        = makeItem(DockItemKind::folder, QStringLiteral("Gone"), path(QStringLiteral("nope")));
    EXPECT_FALSE(menus->buildFolderMenu(item));
    EXPECT_FALSE(menus->buildAutomationMenu(item));
}

TEST_F(ItemMenusTest, FolderContentsSortedFoldersFirstHiddenLeftOut)
{
    makeFile(QStringLiteral("b.txt"));
    makeFile(QStringLiteral("A.txt"));
    makeFile(QStringLiteral(".hidden"));
    makeFolder(QStringLiteral(".git"));
    // Created in this order to show that numbers are compared by value: as plain text "Part 10"
    // would come before "Part 9".
    makeFolder(QStringLiteral("Part 10"));
    makeFolder(QStringLiteral("Part 9"));
    // A folder on disk, but listed among the files and without a submenu; triggering it opens it
    // like a file.
    makeFolder(QStringLiteral("Tool.app"));
    makeFile(QStringLiteral("Part 9/inner.txt"));
    makeFolder(QStringLiteral("Part 9/deeper"));

    const DockItem item = makeItem(DockItemKind::folder, QStringLiteral("Folder"), dir.path());
    auto built = menus->buildFolderMenu(item);
    ASSERT_TRUE(built);
    EXPECT_EQ(describe(*built->menu),
        (QStringList {QStringLiteral("Open Folder in Finder"), QStringLiteral("-"),
            QStringLiteral("Part 9 >"), QStringLiteral("Part 10 >"), QStringLiteral("A.txt"),
            QStringLiteral("b.txt"), QStringLiteral("Tool.app")}));

    // A subfolder is listed only when it first opens, and only once.
    QMenu* part9 = submenu(*built->menu, QStringLiteral("Part 9"));
    ASSERT_NE(part9, nullptr);
    EXPECT_TRUE(part9->actions().isEmpty());
    // Emitted by hand, since the menu is never shown; this signal is what fills the submenu.
    Q_EMIT part9->aboutToShow();
    const QStringList expected = {QStringLiteral("Open Folder in Finder"), QStringLiteral("-"),
        QStringLiteral("deeper >"), QStringLiteral("inner.txt")};
    EXPECT_EQ(describe(*part9), expected);
    // Added after the first listing, so it would show up if the second signal read the folder
    // again.
    makeFile(QStringLiteral("Part 9/later.txt"));
    Q_EMIT part9->aboutToShow();
    EXPECT_EQ(describe(*part9), expected);

    trigger(*part9, QStringLiteral("inner.txt"));
    trigger(*built->menu, QStringLiteral("Tool.app"));
    trigger(*part9, QStringLiteral("Open Folder in Finder"));
    EXPECT_EQ(calls,
        (QStringList {QStringLiteral("openURL:inner.txt"), QStringLiteral("openURL:Tool.app"),
            QStringLiteral("finder:") + path(QStringLiteral("Part 9"))}));

    // The submenu's targets live with it.
    EXPECT_EQ(menuTargets.targets(part9).size(), 2);
    // Takes the submenu with it, so from here part9 is a dangling pointer that serves only as a
    // key for the lookup.
    built->menu.reset();
    EXPECT_TRUE(menuTargets.targets(part9).isEmpty());
}

TEST_F(ItemMenusTest, AutomationMenuListsRunnableFilesSortedWithFolders)
{
    // A file is listed for its extension, as b.sh is, or for its executable bit, as "tool" is. The
    // hidden file is left out although it is executable, and notes.txt has neither mark.
    makeFile(QStringLiteral("b.sh"));
    makeFile(QStringLiteral("notes.txt"));
    makeFile(QStringLiteral("tool"), true);
    makeFile(QStringLiteral(".secret"), true);
    makeFile(QStringLiteral("Report.applescript"));
    makeFolder(QStringLiteral("a folder"));
    makeFile(QStringLiteral("a folder/readme.txt"));
    makeFolder(QStringLiteral("c folder"));
    makeFile(QStringLiteral("c folder/deploy.command"));

    const DockItem item = makeItem(DockItemKind::folder, QStringLiteral("Auto"), dir.path());
    auto built = menus->buildAutomationMenu(item);
    ASSERT_TRUE(built);
    // Folders are sorted among the files here, not ahead of them, and letter case is ignored:
    // "Report" comes after "c folder". File titles lose their extension.
    EXPECT_EQ(describe(*built->menu),
        (QStringList {QStringLiteral("Open Folder in Finder"), QStringLiteral("-"),
            QStringLiteral("a folder >"), QStringLiteral("b"), QStringLiteral("c folder >"),
            QStringLiteral("Report"), QStringLiteral("tool")}));

    QMenu* a = submenu(*built->menu, QStringLiteral("a folder"));
    QMenu* c = submenu(*built->menu, QStringLiteral("c folder"));
    // An unopened automation submenu holds a placeholder, while one in a folder menu starts empty.
    // The folder is listed before anyone knows whether it contains something runnable.
    EXPECT_EQ(describe(*a), QStringList {QStringLiteral("(Loading…)")});
    Q_EMIT a->aboutToShow();
    Q_EMIT c->aboutToShow();
    EXPECT_EQ(describe(*a), QStringList {QStringLiteral("(No automation items)")});
    EXPECT_EQ(describe(*c), QStringList {QStringLiteral("deploy")});

    trigger(*c, QStringLiteral("deploy"));
    trigger(*built->menu, QStringLiteral("tool"));
    // Titles have no extension, but the callback gets the real path: "deploy" runs deploy.command.
    EXPECT_EQ(calls, (QStringList {QStringLiteral("run:deploy.command"), QStringLiteral("run:tool")}));
}

TEST_F(ItemMenusTest, AutomationMenuWithoutRunnableEntries)
{
    makeFile(QStringLiteral("notes.txt"));
    const DockItem withFolder = makeItem(DockItemKind::folder, QStringLiteral("Auto"), dir.path());
    auto built = menus->buildAutomationMenu(withFolder);
    ASSERT_TRUE(built);
    // With a folder to open, the Finder entry alone is enough; the disabled line is kept for a
    // menu that would otherwise be empty, as the blank item below shows.
    EXPECT_EQ(describe(*built->menu), QStringList {QStringLiteral("Open Folder in Finder")});

    const DockItem blank = makeItem(DockItemKind::folder, QStringLiteral("Auto"));
    built = menus->buildAutomationMenu(blank);
    ASSERT_TRUE(built);
    EXPECT_EQ(describe(*built->menu), QStringList {QStringLiteral("(No automation items)")});
}

TEST_F(ItemMenusTest, HugeFolderShowsACappedMenu)
{
    // 25 more files than the menu may list, which is the number the last line has to report.
    const int count = ItemMenus::maximumFolderEntries + 25;
    for (int i = 0; i < count; ++i)
        makeFile(QStringLiteral("file %1.txt").arg(i));
    const DockItem item = makeItem(DockItemKind::folder, QStringLiteral("Big"), dir.path());
    auto built = menus->buildFolderMenu(item);
    ASSERT_TRUE(built);
    const QStringList lines = describe(*built->menu);
    // Finder entry and separator, then the capped files, then the line about the rest. It must be
    // an ASSERT because fixed positions are read below.
    ASSERT_EQ(lines.size(), 2 + ItemMenus::maximumFolderEntries + 1);
    EXPECT_EQ(lines[2], QStringLiteral("file 0.txt"));
    EXPECT_EQ(lines[3], QStringLiteral("file 1.txt"));
    EXPECT_EQ(lines.last(), QStringLiteral("(25 more items not shown)"));
}

TEST_F(ItemMenusTest, EntriesOutliveNothingOnceTheActionsAreGone)
{
    // The file is never created: child items are listed without a look at the disk.
    const DockItem child = makeItem(DockItemKind::file, QStringLiteral("Doc"), path(QStringLiteral("doc")));
    DockItem item = makeItem(DockItemKind::folder, QStringLiteral("Folder"));
    item.childItems = QList<DockItem> {child};
    auto built = menus->buildFolderMenu(item);
    ASSERT_TRUE(built);
    // The built menu stays alive without the object that made it, as it would if the actions were
    // torn down while a menu was still around.
    menus.reset();
    // The entry must still be found, or trigger itself would fail the test; what is checked is
    // that it no longer calls anything.
    trigger(*built->menu, QStringLiteral("Doc"));
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
} // namespace lumarel
