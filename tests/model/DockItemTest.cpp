/*
 * Checks how dock items are made, compared, hashed and turned to and from JSON. Items come from
 * the make functions or from a JSON object, and the tests then look at the fields, at the number
 * of keys written, or at a bookmark resolved back to its file. Much of it rests on optional
 * fields: an absent value is different from an empty one, both when comparing items and when
 * writing them.
 */
#include "model/DockItem.h"

#include "model/SettingsCoding.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel;

TEST(DockItemTest, ItemWithOnlyRequiredKeysWritesBackOnlyThose)
{
    // The id is in lower case here on purpose for the check at the end, and childItems is left
    // out.
    const QJsonObject json {{QStringLiteral("id"), QStringLiteral("0a1b2c3d-0000-4000-8000-000000000001")},
        {QStringLiteral("title"), QStringLiteral("")}, {QStringLiteral("kind"), QStringLiteral("separator")},
        {QStringLiteral("target"), QStringLiteral("")}};
    const Result<DockItem> item = dockItemFromJson(json);
    ASSERT_TRUE(item);
    DockItem expected;
    expected.id = item->id;
    expected.kind = DockItemKind::separator;
    // Without the key the item has no child list at all. An empty list in its place would make the
    // two items unequal.
    expected.childItems.reset();
    EXPECT_EQ(*item, expected);
    // Reading accepts a lower-case id but writing gives upper case, so the id is the one value
    // that differs from the input. No absent field may appear as an extra key.
    QJsonObject upper = json;
    upper[QStringLiteral("id")] = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001");
    EXPECT_EQ(toJson(*item).toOptional(), upper);
}

TEST(DockItemTest, EqualityAndHashCoverIdsAndChildOrder)
{
    DockItem a = DockItem::makeURLItem(QStringLiteral("A"), QStringLiteral("https://a.example"));
    DockItem b = a;
    EXPECT_EQ(a, b);
    // Equal items must have equal hashes, or lookups in a QSet or QHash would miss them.
    EXPECT_EQ(qHash(a), qHash(b));

    // Everything else still matches, so the id alone makes the items differ.
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);

    // Two separators differ in nothing but their ids, so swapping them tests the order of the
    // children and not their content.
    const DockItem one = DockItem::makeSeparatorItem();
    const DockItem two = DockItem::makeSeparatorItem();
    DockItem folder = DockItem::makeURLItem(QStringLiteral("F"), QString());
    folder.kind = DockItemKind::folder;
    folder.childItems = QList<DockItem> {one, two};
    DockItem swapped = folder;
    swapped.childItems = QList<DockItem> {two, one};
    EXPECT_NE(folder, swapped);

    // Absent and present-but-empty child lists differ.
    DockItem withoutList = a;
    withoutList.childItems.reset();
    EXPECT_NE(a, withoutList);
    // Hashes of unequal items may collide in general. This check makes sure that the absence of
    // the list goes into the hash.
    EXPECT_NE(qHash(a), qHash(withoutList));
}

TEST(DockItemTest, MediaFlags)
{
    // An item is local if its kind is media and its reference is a local file or not set. It is
    // trimmed if it is local and has a start or an end. A start of 0.0 still counts, because what
    // matters is that a value is present. A plain file with an end time is neither.
    const struct
    {
        DockItemKind kind;
        std::optional<MediaReferenceKind> reference;
        std::optional<double> start;
        std::optional<double> end;
        bool local;
        bool trimmed;
    } cases[] = {
        {DockItemKind::media, std::nullopt, std::nullopt, 12.5, true, true},
        {DockItemKind::media, MediaReferenceKind::localFile, 0.0, std::nullopt, true, true},
        {DockItemKind::media, MediaReferenceKind::localFile, std::nullopt, std::nullopt, true, false},
        {DockItemKind::media, MediaReferenceKind::appleMusicSong, std::nullopt, 12.5, false, false},
        {DockItemKind::file, std::nullopt, std::nullopt, 12.5, false, false},
    };
    for (const auto& c : cases) {
        DockItem item = DockItem::makeSeparatorItem();
        item.kind = c.kind;
        item.mediaReferenceKind = c.reference;
        item.mediaStartTime = c.start;
        item.mediaEndTime = c.end;
        EXPECT_EQ(item.isLocalMediaFile(), c.local) << rawValue(c.kind).toStdString();
        EXPECT_EQ(item.isTrimmedLocalMedia(), c.trimmed) << rawValue(c.kind).toStdString();
    }
}

TEST(DockItemTest, TitlesOfItemsMadeFromFiles)
{
    // The endings .app, in any letter case, and .desktop are cut off, while other endings stay.
    // Without a title, or with an empty one, the file name is used. A title of one space is not
    // empty and is kept as it is, as are trailing spaces.
    const struct
    {
        const char* path;
        std::optional<QString> title;
        const char* expected;
    } cases[] = {
        {"/Applications/Preview.APP", std::nullopt, "Preview"},
        {"/Applications/Preview.app/", std::nullopt, "Preview"},
        {"/usr/share/applications/org.gnome.Calculator.desktop", std::nullopt, "org.gnome.Calculator"},
        {"/home/ann/Report.final.pdf", std::nullopt, "Report.final.pdf"},
        {"/home/ann/.bashrc", std::nullopt, ".bashrc"},
        {"/home/ann/Report.pdf", QStringLiteral(" "), " "},
        {"/home/ann/Report.pdf", QStringLiteral(""), "Report.pdf"},
        {"/home/ann/Report.pdf", QStringLiteral("My Report "), "My Report "},
    };
    for (const auto& c : cases) {
        const DockItem item = DockItem::makeFileItem(QUrl::fromLocalFile(QString::fromUtf8(c.path)), c.title);
        EXPECT_EQ(item.title, QString::fromUtf8(c.expected)) << c.path;
        EXPECT_EQ(item.kind, DockItemKind::file);
        // A trailing slash in the path must not reach the target. The size check leaves room for
        // the root directory, whose path is a single slash.
        EXPECT_FALSE(item.target.endsWith(QLatin1Char('/')) && item.target.size() > 1) << c.path;
    }
}

TEST(DockItemTest, ItemsFromFilesCarryABookmarkWhenTheFileExists)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("Tool.app"));
    // The application is a directory here, so the bookmark must work for directories as well as
    // for plain files.
    ASSERT_TRUE(QDir().mkpath(existing));
    // Has to exist before the items are made, or it would miss what their construction logs.
    LogCapture log;

    const DockItem present = DockItem::makeApplicationItem(QUrl::fromLocalFile(existing));
    EXPECT_EQ(present.kind, DockItemKind::application);
    EXPECT_EQ(present.title, QStringLiteral("Tool"));
    EXPECT_EQ(present.target, existing);
    ASSERT_TRUE(present.bookmarkDataBase64);
    // Round trip: the bookmark taken when the item was made must lead back to the same path, and
    // it is not stale because nothing was moved.
    const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(present);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->url, QUrl::fromLocalFile(existing));
    EXPECT_FALSE(resolved->isStale);

    // This path is never created. The item is still made, with its kind set but without a
    // bookmark.
    const DockItem missing
        = DockItem::makeFolderItem(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone"))));
    EXPECT_EQ(missing.kind, DockItemKind::folder);
    EXPECT_FALSE(missing.bookmarkDataBase64);
    EXPECT_TRUE(log.lines().isEmpty()) << "a constructor's bookmark failure is not logged";

    // Both items get a child list that is present but empty, and the optional fields that do not
    // concern them stay absent.
    for (const DockItem& item : {present, missing}) {
        ASSERT_TRUE(item.childItems);
        EXPECT_TRUE(item.childItems->isEmpty());
        EXPECT_FALSE(item.scriptSource || item.faviconDataBase64 || item.openWith);
    }
}

TEST(DockItemTest, PlainConstructors)
{
    const DockItem a = DockItem::makeSeparatorItem();
    DockItem b = DockItem::makeSeparatorItem();
    EXPECT_NE(a.id, b.id);
    // With the ids made equal the separators match, so the id was their only difference.
    b.id = a.id;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.kind, DockItemKind::separator);
    EXPECT_TRUE(a.title.isEmpty() && a.target.isEmpty());
    // One key more than the item read from bare JSON in the first test, because the empty list is
    // present here and is written.
    EXPECT_EQ(toJson(a)->keys().size(), 5) << "id, title, kind, target and an empty childItems";

    // Title and address are taken over as given, neither trimmed nor checked for being a valid
    // URL.
    const DockItem url = DockItem::makeURLItem(QStringLiteral(" Docs "), QStringLiteral(" not a url "));
    EXPECT_EQ(url.title, QStringLiteral(" Docs "));
    EXPECT_EQ(url.target, QStringLiteral(" not a url "));
    EXPECT_EQ(url.kind, DockItemKind::url);

    const QUuid id = QUuid::createUuid();
    // The caller chooses the id, unlike the separators above, which each get a new one.
    const DockItem settings = appleScriptSettingsItem(id);
    EXPECT_EQ(settings.id, id);
    EXPECT_EQ(settings.title, QStringLiteral("Accessibility Settings"));
    EXPECT_EQ(settings.kind, DockItemKind::appleScript);
    EXPECT_TRUE(settings.target.isEmpty());
    EXPECT_EQ(settings.scriptSource,
        QStringLiteral("tell application \"System Settings\"\n    reveal pane \"Accessibility\"\n    "
                       "activate\nend tell"));
    EXPECT_EQ(settings.appleScriptRunnerMode, AppleScriptRunnerMode::automatic);
    EXPECT_EQ(settings.scriptDescription, QStringLiteral("Opens the Accessibility pane in System Settings."));
    // The five keys of a separator plus the script source, the runner mode and the description.
    EXPECT_EQ(toJson(settings)->keys().size(), 8);
}
