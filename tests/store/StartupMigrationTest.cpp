/*
 * Tests the changes a settings store makes by itself while it starts. The table-driven tests build
 * an AppSettings per case, have start() write it to disk and construct a store over that file,
 * then compare the loaded settings with the expected ones. Where a test also checks
 * hasPendingSave(), it tells a start that changed something from one that found the file up to
 * date. The last test chains several starts over one data folder, so that the output of one start
 * is the input of the next, and puts fakes in place of the environment the built-in content looks
 * things up in.
 */
#include "StoreFixture.h"

#include <QFileInfo>

using namespace lumarel;

namespace {

constexpr ScreenEdge L = ScreenEdge::left;
constexpr ScreenEdge R = ScreenEdge::right;

class StartupMigrationTest : public StoreFixture
{
protected:
    // Starts a store on `settings` as written on disk.
    std::unique_ptr<SettingsStore> start(const AppSettings& settings)
    {
        // The file has to exist before makeStore(), because the migrations under test work on what
        // the new store loads. Going through the disk also sends ids and optional flags through
        // the JSON encoding.
        writeSettingsFile(settings);
        return makeStore();
    }
    // Looks at the top level only. A folder replaced by its children therefore shows up here as
    // several titles, while a change inside a folder does not show at all.
    static QStringList titles(const QList<DockItem>& items)
    {
        QStringList result;
        for (const DockItem& i : items)
            result.append(i.title);
        return result;
    }
    static QStringList names(const AppSettings& settings)
    {
        QStringList result;
        for (const LumarelConfig& d : settings.docks)
            result.append(d.name);
        return result;
    }
};

} // namespace

// Runs the installation against each reason to skip it: the name is taken, a Shift-items Mini-Dock
// is present, or the flag is already set. Both flags must end up true whether or not a Mini-Dock
// was added.
TEST_F(StartupMigrationTest, BuiltInMiniDocksAreInstalledOnce)
{
    struct Case
    {
        const char* label;
        QList<LumarelConfig> docks;
        // nullopt stands for settings that hold no flag yet. That is the state in which a start
        // still has to decide about installing.
        std::optional<bool> accessibilityFlag;
        std::optional<bool> shiftFlag;
        QStringList expectedNames;
    };
    // The name is deliberately unlike the built-in one: the Mini-Dock has to be recognised by
    // isShiftItemsDock, not by what it is called.
    LumarelConfig shift = dock(QStringLiteral("Mine"), L);
    shift.isShiftItemsDock = true;
    // The name comparison ignores case and surrounding white space: "  accessibility \n" counts as
    // "Accessibility", so no second one is added and the existing name stays as typed. In the last
    // case neither built-in Mini-Dock is present, yet the two flags keep them from coming back.
    const Case cases[] = {
        {"nothing installed yet", {}, std::nullopt, std::nullopt,
            {QStringLiteral("Default Shift Items"), QStringLiteral("Accessibility")}},
        {"a Mini-Dock already has the name", {dock(QStringLiteral("  accessibility \n"), L)}, std::nullopt,
            true, {QStringLiteral("  accessibility \n")}},
        {"a Shift-items Mini-Dock exists", {shift}, true, std::nullopt, {QStringLiteral("Mine")}},
        {"flags set after the user deleted both", {dock(QStringLiteral("Work"), L)}, true, true,
            {QStringLiteral("Work")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppSettings settings = settingsOf(c.docks);
        settings.didInstallAccessibilityStarterDock = c.accessibilityFlag;
        settings.didInstallDefaultShiftItemsDock = c.shiftFlag;
        auto store = start(settings);
        // Compares the order as well: on a start with nothing installed, the Shift items come
        // before Accessibility.
        EXPECT_EQ(names(store->settings()), c.expectedNames);
        EXPECT_EQ(store->settings().didInstallAccessibilityStarterDock, true);
        EXPECT_EQ(store->settings().didInstallDefaultShiftItemsDock, true);
        // `!` on the optional asks whether the flag was absent. Setting a missing flag is a change
        // worth saving even when no Mini-Dock was added, as in the second case, where only the
        // accessibility flag was missing.
        EXPECT_EQ(store->hasPendingSave(), !c.accessibilityFlag || !c.shiftFlag);
    }
}

TEST_F(StartupMigrationTest, UpToDateSettingsAreNeitherPublishedNorSaved)
{
    auto store = start(settingsOf({dock(QStringLiteral("A"), L, true), dock(QStringLiteral("B"), R, true)}));
    EXPECT_FALSE(store->hasPendingSave());
}

// A folder item gets the kind that fits what its target is on disk now. Targets that cannot be
// judged, missing or empty, must leave the item a folder.
TEST_F(StartupMigrationTest, FolderItemsFollowWhatLiesAtTheirPath)
{
    QTemporaryDir disk;
    const QString bundle = disk.filePath(QStringLiteral("Tool.app"));
    const QString document = disk.filePath(QStringLiteral("notes.txt"));
    const QString folder = disk.filePath(QStringLiteral("Projects"));
    // An application bundle is a directory too, so the ".app" directory has to be told apart from
    // the plain "Projects" folder by more than being a directory.
    QDir().mkpath(bundle);
    QDir().mkpath(folder);
    {
        // Opening for writing creates the file; leaving the block closes it, and an empty file is
        // enough for the check.
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        const char* label;
        QString target;
        DockItemKind expected;
    };
    const Case cases[] = {
        {"application bundle", bundle, DockItemKind::application},
        {"document", document, DockItemKind::file},
        {"still a folder", folder, DockItemKind::folder},
        {"missing, maybe on an unmounted volume", disk.filePath(QStringLiteral("gone")),
            DockItemKind::folder},
        {"empty target", QString(), DockItemKind::folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DockItem top = item(QStringLiteral("top"), DockItemKind::folder, c.target);
        top.target = c.target;
        top.folderDisplayMode = DockItemFolderDisplayMode::flyout;
        // The nested item has the same target as `top` and differs only in its id. Whatever would
        // convert `top` would convert it too if the migration went into folders.
        DockItem nested = top;
        nested.id = QUuid::createUuid();
        // The holder points at a real folder, so it keeps its own kind and its child list in every
        // case.
        DockItem holder = item(QStringLiteral("holder"), DockItemKind::folder, folder);
        holder.childItems = QList<DockItem> {nested};
        LumarelConfig d = dock(QStringLiteral("Files"), L);
        d.items = {top, holder};

        auto store = start(settingsOf({d}));
        const QList<DockItem>& items = store->settings().docks[0].items;
        EXPECT_EQ(items[0].kind, c.expected);
        // The display mode belongs to folders: it must be cleared together with a change of kind
        // and survive when the item stays a folder.
        EXPECT_EQ(items[0].folderDisplayMode.has_value(), c.expected == DockItemKind::folder);
        EXPECT_EQ(items[1].childItems->first(), nested) << "items inside folders are not visited";
    }
}

// Covers three separate updates of the Accessibility Mini-Dock: replacing an old starter set,
// unpacking the guides folder, and exchanging the System Settings item.
TEST_F(StartupMigrationTest, AccessibilityMiniDockContentIsBroughtUpToDate)
{
    const QStringList starterTitles = titles(BuiltInContent::makeAccessibilityStarterItems());
    const QStringList webTitles = titles(BuiltInContent::makeAccessibilityWebItems());

    struct Case
    {
        const char* label;
        QString name;
        QList<DockItem> items;
        QStringList expected;
    };
    // The title is in lower case on purpose, since the guides folder is found without regard to
    // case.
    DockItem guides
        = item(QStringLiteral("apple accessibility guides"), DockItemKind::folder, QStringLiteral("/x"));
    guides.childItems = QList<DockItem> {item(QStringLiteral("Guide 1")), item(QStringLiteral("Guide 2"))};
    DockItem emptyGuides = guides;
    // Resetting leaves no child list at all, which is a different state from an empty list.
    emptyGuides.childItems.reset();
    // The starter set is replaced only under the exact name "Accessibility": "accessibility" keeps
    // its lone Magnifier. The guides update is laxer and also works under "ACCESSIBILITY".
    // Unpacking puts the children where the folder was, so Mine, guides, After becomes Mine, Guide
    // 1, Guide 2, After; a folder without children gives way to the built-in web items instead.
    const Case cases[] = {
        {"old starter set", QStringLiteral("Accessibility"),
            {item(QStringLiteral("Magnifier"), DockItemKind::application, QStringLiteral("/m.app")),
                item(QStringLiteral("VoiceOver Utility"), DockItemKind::application,
                    QStringLiteral("/v.app"))},
            starterTitles},
        {"old starter set under a lower-case name", QStringLiteral("accessibility"),
            {item(QStringLiteral("Magnifier"), DockItemKind::application, QStringLiteral("/m.app"))},
            {QStringLiteral("Magnifier")}},
        {"guides folder with items", QStringLiteral("Accessibility"),
            {item(QStringLiteral("Mine")), guides, item(QStringLiteral("After"))},
            {QStringLiteral("Mine"), QStringLiteral("Guide 1"), QStringLiteral("Guide 2"),
                QStringLiteral("After")}},
        {"empty guides folder", QStringLiteral("ACCESSIBILITY"), {emptyGuides}, webTitles},
        {"old System Settings item", QStringLiteral("Accessibility"),
            {item(QStringLiteral("Mine")),
                item(QStringLiteral("system settings"), DockItemKind::application,
                    QStringLiteral("/System/Applications/System Settings.app"))},
            {QStringLiteral("Mine"), QStringLiteral("Accessibility Settings")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LumarelConfig d = dock(c.name, L);
        d.items = c.items;
        auto store = start(settingsOf({d}));
        EXPECT_EQ(titles(store->settings().docks[0].items), c.expected);
    }
}

TEST_F(StartupMigrationTest, SystemSettingsReplacementKeepsTheItemId)
{
    LumarelConfig d = dock(QStringLiteral("Accessibility"), L);
    d.items = {item(QStringLiteral("Mine")),
        item(QStringLiteral("System Settings"), DockItemKind::application,
            QStringLiteral("/System/Applications/System Settings.app"))};
    auto store = start(settingsOf({d}));
    const DockItem& replaced = store->settings().docks[0].items[1];
    // Compares the whole item, so nothing but the id may be carried over from the old one. The id
    // comes from the local copy and thus has to survive both the file and the replacement.
    EXPECT_EQ(replaced, appleScriptSettingsItem(d.items[1].id));
}

// Retargeting needs the application kind, the title in any case, and a target that looks like this
// program. The title alone is not enough, because a user may give it to something else.
TEST_F(StartupMigrationTest, OnlyTheBuiltInLumarelItemIsRetargeted)
{
    struct Case
    {
        const char* label;
        DockItemKind kind;
        QString title;
        QString target;
        bool retargeted;
    };
    // The first three targets are an app bundle, a bare executable and a desktop entry, and all
    // three become ownApplicationPath. The Editor entry fails on its target and the document on
    // its kind.
    const Case cases[] = {
        {"built-in item at an old place", DockItemKind::application, QStringLiteral("lumarel"),
            QStringLiteral("/Applications/Lumarel.app"), true},
        {"built-in item of an older build", DockItemKind::application, QStringLiteral("Lumarel"),
            QStringLiteral("/home/me/build/lumarel"), true},
        {"desktop entry", DockItemKind::application, QStringLiteral("Lumarel"),
            QStringLiteral("/usr/share/applications/com.orlendt.lumarel.desktop"), true},
        {"user's application with the same title", DockItemKind::application, QStringLiteral("Lumarel"),
            QStringLiteral("/usr/share/applications/org.example.Editor.desktop"), false},
        {"user's document with the same title", DockItemKind::file, QStringLiteral("Lumarel"),
            QStringLiteral("/home/me/Lumarel"), false},
        {"already current", DockItemKind::application, QStringLiteral("Lumarel"), ownApplicationPath, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LumarelConfig d = dock(QStringLiteral("Apps"), L);
        d.items = {item(c.title, c.kind, c.target)};
        auto store = start(settingsOf({d}));
        EXPECT_EQ(store->settings().docks[0].items[0].target, c.retargeted ? ownApplicationPath : c.target);
        // The item already at the current path must not cause a save, or every start would write
        // the file again.
        EXPECT_EQ(store->hasPendingSave(), c.retargeted);
    }
}

// A refill needs the exact name, one or two items, and no item of the user's own. An empty
// Mini-Dock counts as a choice of the user and stays empty.
TEST_F(StartupMigrationTest, ShortMiniDockBIsRefilledOnlyWhileItHoldsBuiltInItems)
{
    const QList<DockItem> builtIn = BuiltInContent::makeSystemAndWebPageItems();
    struct Case
    {
        const char* label;
        QString name;
        QList<DockItem> items;
        bool refilled;
    };
    const Case cases[] = {
        {"two old built-in items", QStringLiteral("Mini-Dock B"), {builtIn[0], builtIn[1]}, true},
        {"a user's own item", QStringLiteral("Mini-Dock B"), {builtIn[0], item(QStringLiteral("My page"))},
            false},
        {"emptied by the user", QStringLiteral("Mini-Dock B"), {}, false},
        {"three items", QStringLiteral("Mini-Dock B"), {builtIn[0], builtIn[1], builtIn[2]}, false},
        {"another name", QStringLiteral("mini-dock b"), {builtIn[0]}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LumarelConfig d = dock(c.name, R, true);
        d.items = c.items;
        auto store = start(settingsOf({d}));
        if (c.refilled) {
            // A refill is compared by title, which leaves the ids of the new items open. The
            // untouched cases compare whole items.
            EXPECT_EQ(titles(store->settings().docks[0].items), titles(builtIn));
        } else {
            EXPECT_EQ(store->settings().docks[0].items, c.items);
        }
    }
}

// Every start used to rewrite settings.json. The file a start wrote, read by the next start, is left
// alone: same bytes, same file. On the very first start the built-in content still finds the program at its
// executable (its desktop entry is installed later in that start): its items already name the program as
// the store does.
TEST_F(StartupMigrationTest, AStartOverWhatTheLastStartWroteWritesNothing)
{
    const QString executable = QStringLiteral("/home/me/build/src/lumarel");
    // The first round has the built-in content name the program as the store does. The second
    // gives it the bare executable, which the store must replace before it writes; otherwise the
    // second start would retarget the items and save again.
    for (const QString& builtInPath : {ownApplicationPath, executable}) {
        SCOPED_TRACE(builtInPath.toStdString());
        // Makes each round a true first start. removeRecursively() also returns true when the
        // folder does not exist.
        ASSERT_TRUE(QDir(dataFolder()).removeRecursively());
        BuiltInContent::Environment environment;
        environment.defaultBrowserApplication = [] { return std::optional<QString>(); };
        environment.defaultMailApplication = [] { return std::optional<QString>(); };
        environment.fileExists = [](const QString&) { return false; };
        environment.ownApplicationPath = [builtInPath] { return builtInPath; };
        BuiltInContent::setEnvironmentForTesting(environment);
        {
            // flush() writes the installed content out, and the block ends this store before its
            // file is read and the next store opens it.
            auto first = makeStore();
            ASSERT_TRUE(first->flush());
            QStringList ownTargets;
            for (const LumarelConfig& d : first->settings().docks)
                for (const DockItem& i : d.items)
                    if (i.kind == DockItemKind::application && i.title == QStringLiteral("Lumarel"))
                        ownTargets.append(i.target);
            EXPECT_EQ(ownTargets.size(), 2) << "Mini-Dock B and the Default Shift Items";
            EXPECT_EQ(ownTargets.filter(ownApplicationPath).size(), ownTargets.size())
                << ownTargets.join(u',').toStdString();
        }
        const QByteArray written = settingsFileBytes();
        ASSERT_FALSE(written.isEmpty());
        const QDateTime modified = QFileInfo(settingsPath()).fileTime(QFileDevice::FileModificationTime);
        // The desktop entry is there now: the built-in content finds it.
        environment.ownApplicationPath = [] { return ownApplicationPath; };
        BuiltInContent::setEnvironmentForTesting(environment);
        // Start 3 reads what start 2 left behind, so a change that shows only on the second
        // reading is caught as well.
        for (int start = 2; start <= 3; ++start) {
            SCOPED_TRACE(start);
            // The first start may have posted changes; the count must cover this start alone.
            m_posted = 0;
            auto store = makeStore();
            EXPECT_FALSE(store->hasPendingSave());
            EXPECT_TRUE(store->flush());
            EXPECT_EQ(m_posted, 0);
            EXPECT_EQ(settingsFileBytes(), written);
            // Equal bytes alone would also result from rewriting the same content; the unchanged
            // modification time speaks against such a write.
            EXPECT_EQ(QFileInfo(settingsPath()).fileTime(QFileDevice::FileModificationTime), modified);
        }
    }
}
