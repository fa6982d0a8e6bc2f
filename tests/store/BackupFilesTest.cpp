#include "store/BackupFiles.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

// Gives local time, which is what backup names hold, so the result can be compared directly with a
// timestamp parsed from a name. The default time is 10:05.
QDateTime at(int y, int mo, int d, int h = 10, int mi = 5)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// Returns void because ASSERT_TRUE requires it; a failure leaves only this helper, and the calling
// test goes on. The file is flushed and closed when the QFile is destroyed, so callers can read
// its size at once. Parent folders are not created.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A backup file plus, when a reason is given, its sidecar.
QString makeBackup(const QString& folder, const QString& name, std::optional<QString> reason = std::nullopt,
    bool isProtected = false)
{
    const QString path = QDir(folder).filePath(name);
    writeFile(path, "{}");
    // Without a reason no sidecar is written, so isProtected then has no effect.
    if (reason) {
        EXPECT_TRUE(BackupFiles::writeMetadata(
            path, BackupMetadata {*reason, QDateTime::currentDateTime(), isProtected}));
    }
    return path;
}

// A clash of 0 means no number. For 1 March 2026 at the default time, clash 2 gives the stem
// 2026-03-01-10-05-2 before the suffix.
QString nameAt(const QDateTime& t, int clash = 0)
{
    QString stem = t.toString(QStringLiteral("yyyy-MM-dd-HH-mm"));
    if (clash)
        stem += QLatin1Char('-') + QString::number(clash);
    return stem + BackupFiles::fileNameSuffix;
}

} // namespace

TEST(BackupFilesTest, NameIsLocalMinuteStampAndSuffix)
{
    EXPECT_EQ(BackupFiles::makeBackupFileName(at(2026, 3, 5, 14, 7)),
        QStringLiteral("2026-03-05-14-07-Lumarel-Settings.lumarel"));
    EXPECT_EQ(BackupFiles::makeBackupFileName(at(2026, 12, 31, 0, 0)),
        QStringLiteral("2026-12-31-00-00-Lumarel-Settings.lumarel"));
    // The same instant must give the same name whether it is held as UTC or local time. This can
    // only fail on a machine whose local zone differs from UTC.
    const QDateTime utc = at(2026, 3, 5, 14, 7).toUTC();
    EXPECT_EQ(BackupFiles::makeBackupFileName(utc), BackupFiles::makeBackupFileName(utc.toLocalTime()));
}

TEST(BackupFilesTest, ClashesGetNumbersFromTwo)
{
    QTemporaryDir dir;
    const QDateTime now = at(2026, 3, 14, 9, 26);
    const QStringList expected {QStringLiteral("2026-03-14-09-26-Lumarel-Settings.lumarel"),
        QStringLiteral("2026-03-14-09-26-2-Lumarel-Settings.lumarel"),
        QStringLiteral("2026-03-14-09-26-3-Lumarel-Settings.lumarel")};
    // The path is only a proposal until a file exists there, so each round creates its file to
    // make the next call clash. The unnumbered name counts as the first, hence the jump to 2.
    for (const QString& name : expected) {
        const QString path = BackupFiles::makeUniqueBackupURL(dir.path(), now);
        EXPECT_EQ(QFileInfo(path).fileName(), name);
        writeFile(path, "{}");
    }
    // A gap left by a deleted backup is filled first.
    QFile::remove(QDir(dir.path()).filePath(expected[1]));
    EXPECT_EQ(QFileInfo(BackupFiles::makeUniqueBackupURL(dir.path(), now)).fileName(), expected[1]);
}

TEST(BackupFilesTest, ReadsOnlyFilesNamedLikeBackups)
{
    struct Case
    {
        QString name;
        bool isBackup;
        QDateTime timestamp;
    };
    // A clash number does not affect the timestamp, so the first three rows share one. The row
    // with month 13 has the right shape but no valid date, and the .tmp row shows that the suffix
    // must end the name. Rows that are no backups leave the timestamp empty, as the loop skips it
    // for them.
    const Case cases[] = {
        {QStringLiteral("2026-03-14-09-26-Lumarel-Settings.lumarel"), true, at(2026, 3, 14, 9, 26)},
        {QStringLiteral("2026-03-14-09-26-2-Lumarel-Settings.lumarel"), true, at(2026, 3, 14, 9, 26)},
        {QStringLiteral("2026-03-14-09-26-17-Lumarel-Settings.lumarel"), true, at(2026, 3, 14, 9, 26)},
        {QStringLiteral("2026-03-14-09-26-Lumarel-Settings.json"), false, {}},
        {QStringLiteral("2026-03-14-09-26-Lumarel-Settings.lumarel.tmp"), false, {}},
        {QStringLiteral("2026-13-14-09-26-Lumarel-Settings.lumarel"), false, {}},
        {QStringLiteral("backup-of-monday-Lumarel-Settings.lumarel"), false, {}},
        {QStringLiteral("-Lumarel-Settings.lumarel"), false, {}},
        {QStringLiteral("settings.json"), false, {}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = QDir(dir.path()).filePath(c.name);
        // Ten bytes, matched by the size check below.
        writeFile(path, "0123456789");
        // No sidecar exists here, so the reason and the protection passed in must come back
        // unchanged.
        const std::optional<SettingsBackupInfo> info
            = BackupFiles::readBackupInfo(path, QStringLiteral("dflt"), true);
        ASSERT_EQ(info.has_value(), c.isBackup);
        if (!info)
            continue;
        EXPECT_EQ(info->id, c.name);
        EXPECT_EQ(info->name, c.name);
        EXPECT_EQ(info->url, QFileInfo(path).absoluteFilePath());
        EXPECT_EQ(info->timestamp, c.timestamp);
        EXPECT_EQ(info->size, 10);
        EXPECT_EQ(info->reason, QStringLiteral("dflt"));
        EXPECT_TRUE(info->isProtected);
    }
}

TEST(BackupFilesTest, SidecarOverridesDefaultsOnlyWhenComplete)
{
    struct Case
    {
        const char* label;
        QByteArray sidecar; // empty: no sidecar file
        QString reason;
        bool isProtected;
    };
    // The sidecar counts as a whole or not at all: in the row without isProtected, the valid
    // reason is discarded as well. The default protection is false, so a true result can only come
    // from the sidecar.
    const Case cases[] = {
        {"none", {}, QStringLiteral("dflt"), false},
        {"complete", R"({"reason":"Settings changed","createdAt":"2026-03-14T09:26:53Z","isProtected":true})",
            QStringLiteral("Settings changed"), true},
        {"missing key", R"({"reason":"Settings changed","createdAt":"2026-03-14T09:26:53Z"})",
            QStringLiteral("dflt"), false},
        {"wrong type", R"({"reason":"x","createdAt":"2026-03-14T09:26:53Z","isProtected":"yes"})",
            QStringLiteral("dflt"), false},
        {"bad date", R"({"reason":"x","createdAt":"yesterday","isProtected":true})", QStringLiteral("dflt"),
            false},
        {"not json", "garbage", QStringLiteral("dflt"), false},
        {"array", "[]", QStringLiteral("dflt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every row uses the same backup name, so a fresh folder keeps one row's sidecar from
        // being found by the next.
        QTemporaryDir dir;
        const QString path = makeBackup(dir.path(), nameAt(at(2026, 3, 14)));
        if (!c.sidecar.isEmpty()) {
            // makeBackup was called without a reason and so wrote no metadata; the folder has to
            // be made here because writeFile cannot create it.
            QDir(dir.path()).mkpath(BackupFiles::metadataFolderName);
            writeFile(BackupFiles::metadataURL(path), c.sidecar);
        }
        const std::optional<SettingsBackupInfo> info
            = BackupFiles::readBackupInfo(path, QStringLiteral("dflt"), false);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->reason, c.reason);
        EXPECT_EQ(info->isProtected, c.isProtected);
    }
}

TEST(BackupFilesTest, MetadataRoundTripsWithUtcWholeSeconds)
{
    // The 780 milliseconds are cut off, not rounded: 09:26:53.780 is stored as 09:26:53, so the
    // time read back differs from the one written.
    const BackupMetadata metadata {QStringLiteral("Application quit"),
        QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 780), QTimeZone::utc()), false};
    const QByteArray json = metadata.toJson();
    EXPECT_TRUE(json.contains(R"("createdAt":"2026-03-14T09:26:53Z")")) << json.toStdString();
    EXPECT_FALSE(json.contains('\n'));
    const std::optional<BackupMetadata> read = BackupMetadata::fromJson(json);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->reason, metadata.reason);
    EXPECT_EQ(read->createdAt, QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), QTimeZone::utc()));
    EXPECT_FALSE(read->isProtected);
}

TEST(BackupFilesTest, DeleteRemovesBackupAndSidecarAndToleratesMissingSidecar)
{
    QTemporaryDir dir;
    const QString withSidecar = makeBackup(dir.path(), nameAt(at(2026, 3, 1)), QStringLiteral("r"), true);
    const QString without = makeBackup(dir.path(), nameAt(at(2026, 3, 2)));
    // Proves that the sidecar was there, without which its absence after the deletion would show
    // nothing.
    ASSERT_TRUE(QFileInfo::exists(BackupFiles::metadataURL(withSidecar)));

    EXPECT_TRUE(BackupFiles::deleteBackupFile(withSidecar));
    EXPECT_FALSE(QFileInfo::exists(withSidecar));
    EXPECT_FALSE(QFileInfo::exists(BackupFiles::metadataURL(withSidecar)));
    EXPECT_TRUE(BackupFiles::deleteBackupFile(without));
    EXPECT_FALSE(QFileInfo::exists(without));

    // A missing sidecar is tolerated, but a missing backup is an error: this second deletion of
    // the same path must fail in the file domain.
    const StoreResult<void> missing = BackupFiles::deleteBackupFile(without);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().domain, StoreError::fileDomain);
}

TEST(BackupFilesTest, FolderListingSkipsHiddenFilesFoldersAndNonBackups)
{
    QTemporaryDir dir;
    makeBackup(dir.path(), nameAt(at(2026, 3, 1)), QStringLiteral("r"));
    makeBackup(dir.path(), nameAt(at(2026, 3, 2)));
    writeFile(QDir(dir.path()).filePath(QStringLiteral(".2026-03-03-10-05-Lumarel-Settings.lumarel")), "{}");
    writeFile(QDir(dir.path()).filePath(QStringLiteral("notes.txt")), "x");
    // Carries a valid backup name, so only its being a folder can keep it off the list.
    QDir(dir.path()).mkdir(QStringLiteral("2026-03-04-10-05-Lumarel-Settings.lumarel"));

    const StoreResult<QList<SettingsBackupInfo>> listed = BackupFiles::readBackupFolder(dir.path());
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed.value().size(), 2);
    // The backup of 1 March comes first and brings the reason from its sidecar; the one of 2 March
    // has no sidecar and gets an empty reason.
    EXPECT_EQ(listed.value()[0].reason, QStringLiteral("r"));
    EXPECT_EQ(listed.value()[1].reason, QString());

    // A folder that does not exist is a failure, not an empty list.
    EXPECT_FALSE(BackupFiles::readBackupFolder(QDir(dir.path()).filePath(QStringLiteral("absent"))));
}

TEST(BackupFilesTest, NewestFirstKeepsListingOrderOfEqualStamps)
{
    // The first two names share the stamp 10:05 and differ only in the clash number. Sorting must
    // move 10:07 to the front and leave those two in their given order, which needs a stable sort.
    QList<SettingsBackupInfo> backups;
    for (const QString& name :
        {nameAt(at(2026, 3, 1, 10, 5)), nameAt(at(2026, 3, 1, 10, 5), 2), nameAt(at(2026, 3, 1, 10, 7))}) {
        SettingsBackupInfo info;
        info.id = name;
        // Dereferenced without a check, which holds only as long as nameAt builds names that the
        // parser accepts.
        info.timestamp = *BackupFiles::parseBackupTimestamp(name);
        backups.append(info);
    }
    BackupFiles::sortNewestFirst(backups);
    EXPECT_EQ(backups[0].id, nameAt(at(2026, 3, 1, 10, 7)));
    EXPECT_EQ(backups[1].id, nameAt(at(2026, 3, 1, 10, 5)));
    EXPECT_EQ(backups[2].id, nameAt(at(2026, 3, 1, 10, 5), 2));
}
