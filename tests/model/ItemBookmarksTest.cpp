/*
 * Exercises the file bookmarks of dock items, and what an item takes over when it is linked to
 * another file. The fixture gives each test a temporary folder and decides through a marker file
 * whether the process counts as sandboxed. That setting affects both making and resolving a
 * bookmark, so a test chooses it before creating the item and may change it before resolving.
 * Failures are observed through the returned results and through captured log lines.
 */
#include "model/DockItem.h"

#include "platform/AddPanelFolderMemory.h"
#include "platform/Bookmarks.h"
#include "support/LogCapture.h"
#include "support/ScopedUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

// A temporary tree of files, and a switch for the sandbox probe.
class ItemBookmarksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // No file of this name is created, so a test starts out unsandboxed wherever it runs.
        Bookmarks::setSandboxMarkerPathForTesting(path(QStringLiteral("no-sandbox-marker")));
    }
    // The path set during a test lies in m_dir, which is deleted with the fixture, so the override
    // must not outlast the test.
    void TearDown() override { Bookmarks::setSandboxMarkerPathForTesting(QString()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Uses EXPECT because ASSERT needs a function that returns void. The file is closed on leaving
    // the scope, so the content is written before the caller uses the path. A folder within the
    // name must already exist.
    QString makeFile(const QString& name, const QByteArray& content = "x") const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path(name);
    }
    QString makeFolder(const QString& name) const
    {
        EXPECT_TRUE(QDir().mkpath(path(name)));
        return path(name);
    }
    void setSandboxed(bool sandboxed)
    {
        const QString marker = path(QStringLiteral("sandbox-marker"));
        // The marker file stays once it is made. Switching back works by pointing to a name that
        // has no file, so the setting can be flipped repeatedly within a test.
        if (sandboxed)
            makeFile(QStringLiteral("sandbox-marker"));
        Bookmarks::setSandboxMarkerPathForTesting(
            sandboxed ? marker : path(QStringLiteral("no-sandbox-marker")));
    }

    // For an existing target the item carries a bookmark made under the sandbox setting in force
    // at the time of this call.
    DockItem itemFor(const QString& target, DockItemKind kind = DockItemKind::file) const
    {
        DockItem item = DockItem::makeFromFileURL(QUrl::fromLocalFile(target), std::nullopt, kind);
        return item;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ItemBookmarksTest, TextThatIsNoBookmarkResolvesToNothingWithoutALogLine)
{
    LogCapture log;
    DockItem item = itemFor(makeFile(QStringLiteral("a.txt")));
    // Absent text, invalid characters, a trailing line break and missing padding are all refused.
    // The last two are one character away from the "e30=" that decodes further down, so decoding
    // is strict.
    for (const std::optional<QString>& text :
        {std::optional<QString>(), std::optional<QString>(QStringLiteral("not base64!")),
            std::optional<QString>(QStringLiteral("e30=\n")),
            std::optional<QString>(QStringLiteral("e30"))}) {
        item.bookmarkDataBase64 = text;
        EXPECT_FALSE(DockItem::resolveBookmark(item))
            << text.value_or(QStringLiteral("<absent>")).toStdString();
    }
    EXPECT_TRUE(log.lines().isEmpty());

    // Decodable data that is no bookmark is logged.
    item.bookmarkDataBase64 = QStringLiteral("e30="); // "{}"
    EXPECT_FALSE(DockItem::resolveBookmark(item));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QLatin1String("Lumarel bookmark resolve error: ")))
        << log.lines()[0].toStdString();
    EXPECT_TRUE(log.lines()[0].contains(QLatin1String(", userInfo: ")));
}

TEST_F(ItemBookmarksTest, BookmarksResolveAcrossSandboxedAndPlainProcesses)
{
    const QString file = makeFile(QStringLiteral("doc.txt"));
    for (bool madeSandboxed : {true, false}) {
        for (bool resolvedSandboxed : {true, false}) {
            setSandboxed(madeSandboxed);
            const DockItem item = itemFor(file);
            ASSERT_TRUE(item.bookmarkDataBase64);
            setSandboxed(resolvedSandboxed);
            // Started after the item is made, so it watches the resolving alone. A first attempt
            // that fails before the second one succeeds must leave no log line.
            LogCapture log;
            const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item);
            ASSERT_TRUE(resolved) << madeSandboxed << resolvedSandboxed;
            EXPECT_EQ(resolved->url.toLocalFile(), file);
            EXPECT_FALSE(resolved->isStale);
            EXPECT_TRUE(log.lines().isEmpty());
        }
    }
    // Outside the sandbox the bookmark is made without the security scope.
    setSandboxed(false);
    const std::optional<QByteArray> plain = Bookmarks::decodeBase64(*itemFor(file).bookmarkDataBase64);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(Bookmarks::resolve(*plain, Bookmarks::Options::none).path);
    // A plain bookmark fails with the security scope option, so a sandboxed process likewise
    // reaches it by way of its second attempt.
    EXPECT_FALSE(Bookmarks::resolve(*plain, Bookmarks::Options::resolutionSecurityScope).path);

    // The first attempt uses this process's options: a security-scoped bookmark does not resolve
    // without them, so the plain process needed the second attempt.
    setSandboxed(true);
    const std::optional<QByteArray> scoped = Bookmarks::decodeBase64(*itemFor(file).bookmarkDataBase64);
    ASSERT_TRUE(scoped);
    EXPECT_FALSE(Bookmarks::resolve(*scoped, Bookmarks::Options::none).path);
    EXPECT_TRUE(Bookmarks::resolve(*scoped, Bookmarks::Options::resolutionSecurityScope).path);
}

TEST_F(ItemBookmarksTest, ReplacedFileIsStaleAndMovedFileIsLost)
{
    const QString file = makeFile(QStringLiteral("notes.txt"));
    const DockItem item = itemFor(file);

    // Made while the old file still exists, which guarantees two distinct files; after a deletion
    // the file system could give the freed inode number to the next file.
    const QString replacement = makeFile(QStringLiteral("replacement.txt"), "new");
    // Has to come before the rename, because QFile::rename does not overwrite an existing file.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(replacement, file));
    std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item);
    ASSERT_TRUE(resolved);
    // The path still leads to a file, so the bookmark resolves, but it is marked stale because
    // this is not the file it was made from.
    EXPECT_TRUE(resolved->isStale);
    EXPECT_EQ(resolved->url.toLocalFile(), file);

    // The bookmark does not follow the file to its new name: with nothing left at the old path,
    // resolving fails and logs one line.
    ASSERT_TRUE(QFile::rename(file, path(QStringLiteral("moved.txt"))));
    LogCapture log;
    EXPECT_FALSE(DockItem::resolveBookmark(item));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QLatin1String("Lumarel bookmark resolve error: ")));
}

TEST_F(ItemBookmarksTest, MakingABookmarkOfAMissingFileReportsWhy)
{
    LogCapture log;
    const QString missing = path(QStringLiteral("missing.txt"));
    const BookmarkDataResult result = DockItem::makeBookmarkData(QUrl::fromLocalFile(missing));
    ASSERT_FALSE(result.ok());
    // POSIX code 2 is ENOENT, no such file. The details follow the message after a blank line.
    EXPECT_TRUE(result.error().contains(QLatin1String("\n\nDomain: POSIX\nCode: 2\nUserInfo: {FilePath = ")))
        << result.error().toStdString();
    EXPECT_TRUE(result.error().contains(missing));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QLatin1String("Lumarel bookmark create error: ")));

    const BookmarkDataResult made
        = DockItem::makeBookmarkData(QUrl::fromLocalFile(makeFile(QStringLiteral("here"))));
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(Bookmarks::decodeBase64(made.value()));
}

TEST_F(ItemBookmarksTest, RefreshBookmark)
{
    // A separator has no file, and a relative path is refused with the same message. An absolute
    // path whose file is gone gets a different one, as the next step shows.
    DockItem empty = DockItem::makeSeparatorItem();
    EXPECT_EQ(DockItem::refreshBookmark(empty).error(), QStringLiteral("Item has no valid file path."));
    empty.target = QStringLiteral("relative/path.txt");
    EXPECT_EQ(DockItem::refreshBookmark(empty).error(), QStringLiteral("Item has no valid file path."));

    DockItem deleted = itemFor(makeFile(QStringLiteral("deleted.txt")));
    ASSERT_TRUE(QFile::remove(deleted.target));
    const BookmarkRefreshAttemptResult gone = DockItem::refreshBookmark(deleted);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error(), QStringLiteral("The saved path no longer exists."));

    // An application whose title the user changed gets the bundle's name back and a new bookmark.
    const QString bundle = makeFolder(QStringLiteral("Tool.app"));
    DockItem app = DockItem::makeApplicationItem(QUrl::fromLocalFile(bundle), QStringLiteral("My Tool"));
    // Cleared so that the bookmark found afterwards must come from the refresh.
    app.bookmarkDataBase64.reset();
    const BookmarkRefreshAttemptResult refreshed = DockItem::refreshBookmark(app);
    ASSERT_TRUE(refreshed.ok()) << refreshed.error().toStdString();
    EXPECT_EQ(refreshed->id, app.id);
    EXPECT_EQ(refreshed->title, QStringLiteral("Tool"));
    EXPECT_EQ(refreshed->kind, DockItemKind::application);
    ASSERT_TRUE(refreshed->bookmarkDataBase64);
    EXPECT_EQ(DockItem::resolveBookmark(refreshed.value())->url.toLocalFile(), bundle);
}

TEST_F(ItemBookmarksTest, RelinkedTakesKindAndTitleFromTheNewFile)
{
    const QString plain = makeFile(QStringLiteral("Report.pdf"));
    const QString bundle = makeFolder(QStringLiteral("Viewer.app"));
    const QString folder = makeFolder(QStringLiteral("Photos"));
    const QString script = makeFile(QStringLiteral("Backup.SCPT"));
    const QString package = makeFolder(QStringLiteral("Letter.rtfd"));

    // url and separator items keep kind and title; media keeps its kind but takes the file name as
    // title. The other kinds are worked out anew from the file: a folder item linked to Report.pdf
    // becomes a file, and Letter.rtfd counts as a file though it is a directory. An application's
    // title loses the suffix, "Viewer.app" giving "Viewer", while a script keeps it.
    const struct
    {
        DockItemKind kind;
        QString target;
        DockItemKind expectedKind;
        const char* expectedTitle;
    } cases[] = {
        {DockItemKind::url, plain, DockItemKind::url, "Old"},
        {DockItemKind::separator, plain, DockItemKind::separator, "Old"},
        {DockItemKind::media, plain, DockItemKind::media, "Report.pdf"},
        {DockItemKind::folder, plain, DockItemKind::file, "Report.pdf"},
        {DockItemKind::appleScript, package, DockItemKind::file, "Letter.rtfd"},
        {DockItemKind::file, bundle, DockItemKind::application, "Viewer"},
        {DockItemKind::file, folder, DockItemKind::folder, "Photos"},
        {DockItemKind::file, script, DockItemKind::appleScript, "Backup.SCPT"},
    };
    for (const auto& c : cases) {
        DockItem item = DockItem::makeURLItem(QStringLiteral("Old"), QStringLiteral("https://old.example"));
        item.kind = c.kind;
        item.scriptSource = QStringLiteral("kept");
        const DockItem relinked
            = DockItem::relinked(item, QUrl::fromLocalFile(c.target), QStringLiteral("Ym0="));
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_EQ(relinked.id, item.id);
        EXPECT_EQ(relinked.kind, c.expectedKind);
        EXPECT_EQ(relinked.title, QString::fromLatin1(c.expectedTitle));
        // The target changes in all cases, even for the url and separator items that keep their
        // title.
        EXPECT_EQ(relinked.target, c.target);
        EXPECT_EQ(relinked.bookmarkDataBase64, QStringLiteral("Ym0="));
        // The script source is carried over even when the kind changes.
        EXPECT_EQ(relinked.scriptSource, QStringLiteral("kept"));
    }
}

TEST_F(ItemBookmarksTest, InferredKinds)
{
    // The application and script names in the table are not created: they are judged by their
    // suffix alone, in capitals or not. Directories ending in .rtfd or .workflow count as files,
    // and so does a name with nothing behind it.
    makeFolder(QStringLiteral("Plain Folder"));
    makeFolder(QStringLiteral("Letter.rtfd"));
    makeFolder(QStringLiteral("Run.workflow"));
    makeFile(QStringLiteral("notes.txt"));
    // The link itself is not a directory; it is followed to its target and so counts as a folder.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("Plain Folder")), path(QStringLiteral("link-to-folder"))));

    const struct
    {
        const char* name;
        DockItemKind kind;
    } cases[] = {
        {"Missing.app", DockItemKind::application},
        {"Missing.APP", DockItemKind::application},
        {"org.gnome.Maps.desktop", DockItemKind::application},
        {"A.SCPT", DockItemKind::appleScript},
        {"B.scptd", DockItemKind::appleScript},
        {"C.applescript", DockItemKind::appleScript},
        {"Plain Folder", DockItemKind::folder},
        {"link-to-folder", DockItemKind::folder},
        {"Letter.rtfd", DockItemKind::file},
        {"Run.workflow", DockItemKind::file},
        {"notes.txt", DockItemKind::file},
        {"nothing-here", DockItemKind::file},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inferDockItemKind(QUrl::fromLocalFile(path(QLatin1String(c.name)))), c.kind) << c.name;
}

TEST_F(ItemBookmarksTest, RelinkPanelStartDirectory)
{
    ScopedUserDefaults defaults;
    const QString folder = makeFolder(QStringLiteral("Folder"));
    const QString file = makeFile(QStringLiteral("Folder/file.txt"));
    const QString remembered = makeFolder(QStringLiteral("Remembered"));
    const QString rememberedFiles = makeFolder(QStringLiteral("RememberedFiles"));
    // The two remembered places differ so that a result shows which one was read: folder items use
    // this one, file and media items the next.
    defaults.defaults().setString(QStringLiteral("Lumarel.LastAddFolderURL"), remembered);
    defaults.defaults().setString(QStringLiteral("Lumarel.LastAddFileFolderURL"), rememberedFiles);

    // An absolute target comes first: a folder item opens at the folder itself and a file item at
    // its parent, whether or not they exist, so "/top-level-file" gives "/". Without an absolute
    // path the kind decides: applications start at /usr/share/applications, folders, files and
    // media at the remembered places, and a clipping at the home folder.
    const struct
    {
        DockItemKind kind;
        QString target;
        QString expected;
    } cases[] = {
        {DockItemKind::folder, folder, folder},
        {DockItemKind::file, file, folder},
        {DockItemKind::file, path(QStringLiteral("Folder/not-there.txt")), folder},
        {DockItemKind::folder, path(QStringLiteral("gone/")), path(QStringLiteral("gone/"))},
        {DockItemKind::file, QStringLiteral("/top-level-file"), QStringLiteral("/")},
        {DockItemKind::application, QString(), QStringLiteral("/usr/share/applications")},
        {DockItemKind::folder, QString(), remembered},
        {DockItemKind::file, QString(), rememberedFiles},
        {DockItemKind::media, QStringLiteral("relative.mp3"), rememberedFiles},
        {DockItemKind::clipping, QStringLiteral("some text"), QDir::homePath()},
    };
    for (const auto& c : cases) {
        DockItem item = DockItem::makeSeparatorItem();
        item.kind = c.kind;
        item.target = c.target;
        EXPECT_EQ(DockItem::relinkPanelStartDirectory(item, AddPanelFolderMemory(defaults.defaults()))
                      .toLocalFile(),
            c.expected)
            << c.target.toStdString();
    }
}
