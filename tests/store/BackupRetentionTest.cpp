/*
 * Checks how old backups are thinned out: first the choice of a retention bucket from dates alone,
 * then pruning on real files, and last the gate that limits pruning to once a day. Fixed values
 * for today and now keep the ages independent of the clock. The pruning tests create backups in a
 * temporary folder, prune, and compare the names that remain.
 */
#include "platform/UserDefaults.h"
#include "store/BackupFiles.h"
#include "store/BackupRetentionBucket.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

const QDate today(2026, 3, 14); // a Saturday
// Built from today, which must therefore be declared first. Buckets are tested with the day and
// pruning with the moment, so both have to fall on the same date for the ages to agree.
const QDateTime now(today, QTime(9, 26, 53));

using Kind = BackupRetentionBucket::Kind;

// The defaults let a row name just the day. Two backups of the same minute need different clash
// values, or the second would overwrite the first.
struct Backup
{
    QDate day;
    QTime time = QTime(10, 5);
    int clash = 0;
    bool isProtected = false;
};

QString fileName(const Backup& b)
{
    QString stem = QDateTime(b.day, b.time).toString(QStringLiteral("yyyy-MM-dd-HH-mm"));
    if (b.clash)
        stem += QLatin1Char('-') + QString::number(b.clash);
    return stem + BackupFiles::fileNameSuffix;
}

// Writes a sidecar for every backup, protected or not, so that after pruning the sidecars can be
// compared one to one with the backups.
void create(const QString& folder, const Backup& b)
{
    const QString path = QDir(folder).filePath(fileName(b));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    ASSERT_TRUE(BackupFiles::writeMetadata(
        path, BackupMetadata {QStringLiteral("Settings changed"), QDateTime(b.day, b.time), b.isProtected}));
}

QSet<QString> backupNames(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

// A sidecar's name is its backup's name plus a five-character ending. Cutting that off makes the
// set directly comparable with backupNames.
QSet<QString> sidecarNames(const QString& folder)
{
    QSet<QString> names;
    for (const QString& name :
        QDir(QDir(folder).filePath(BackupFiles::metadataFolderName)).entryList(QDir::Files))
        names.insert(name.chopped(5));
    return names;
}

} // namespace

TEST(BackupRetentionTest, BucketByAge)
{
    struct Case
    {
        int age;
        std::optional<Kind> kind;
    };
    // The rows sit on both sides of each limit: up to 7 days and in the future there is no bucket,
    // 8 to 30 days is daily, 31 to 365 weekly, and from 366 on monthly.
    const Case cases[] = {{-3, {}}, {0, {}}, {1, {}}, {7, {}}, {8, Kind::daily}, {30, Kind::daily},
        {31, Kind::weeklyEndingSaturday}, {365, Kind::weeklyEndingSaturday}, {366, Kind::monthly},
        {4000, Kind::monthly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        // Age 8, for example, gives 6 March 2026, and a negative age gives a day in the future.
        const QDate day = today.addDays(-c.age);
        const std::optional<BackupRetentionBucket> bucket = BackupRetentionBucket::forBackupDay(day, today);
        ASSERT_EQ(bucket.has_value(), c.kind.has_value());
        if (!bucket)
            continue;
        EXPECT_EQ(bucket->kind, *c.kind);
        if (bucket->kind == Kind::daily) {
            EXPECT_EQ(bucket->day, day);
        }
        if (bucket->kind == Kind::monthly) {
            EXPECT_EQ(bucket->year, day.year());
            EXPECT_EQ(bucket->month, day.month());
        }
    }
}

TEST(BackupRetentionTest, WeekRunsSundayToSaturday)
{
    // This Saturday is 42 days before today and the Sunday that starts its week 48 days, so the
    // whole week lies within the weekly range.
    const QDate saturday(2026, 1, 31);
    ASSERT_EQ(saturday.dayOfWeek(), Qt::Saturday);
    for (int back = 0; back < 7; ++back) {
        const QDate day = saturday.addDays(-back); // Saturday back to Sunday
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const std::optional<BackupRetentionBucket> bucket = BackupRetentionBucket::forBackupDay(day, today);
        ASSERT_TRUE(bucket);
        EXPECT_EQ(bucket->kind, Kind::weeklyEndingSaturday);
        EXPECT_EQ(bucket->day, saturday);
    }
    const std::optional<BackupRetentionBucket> nextSunday
        = BackupRetentionBucket::forBackupDay(saturday.addDays(1), today);
    ASSERT_TRUE(nextSunday);
    // Sunday 1 February opens a new week, which is named after Saturday 7 February.
    EXPECT_EQ(nextSunday->day, saturday.addDays(7));
}

TEST(BackupRetentionTest, PruneKeepsNewestOfEachBucket)
{
    struct Case
    {
        const char* label;
        QList<Backup> backups;
        QList<int> survivors; // indexes into backups
    };
    // 4 March 2026, which falls into a daily bucket.
    const QDate tenDaysAgo = today.addDays(-10);
    // In the protected row the 20:00 backup stays because of its flag, and 09:00 stays as the
    // newest of the others. If the protected one counted, 09:00 would be removed along with 08:00.
    // Future and week-old backups have no bucket, so several of one day survive.
    const QList<Case> cases = {
        {"week-old and younger all stay",
            {{today}, {today, QTime(11, 0)}, {today.addDays(-1)}, {today.addDays(-7)},
                {today.addDays(-7), QTime(12, 0)}},
            {0, 1, 2, 3, 4}},
        {"latest time of an old day wins",
            {{tenDaysAgo, QTime(9, 0)}, {tenDaysAgo, QTime(18, 30)}, {tenDaysAgo, QTime(12, 0)}}, {1}},
        {"same week: the later day wins", {{QDate(2026, 1, 25)}, {QDate(2026, 1, 31)}}, {1}},
        {"Saturday and next Sunday are different weeks", {{QDate(2026, 1, 31)}, {QDate(2026, 2, 1)}}, {0, 1}},
        {"same month over a year ago: the 28th wins", {{QDate(2024, 5, 1)}, {QDate(2024, 5, 28)}}, {1}},
        {"protected stays and does not count in its bucket",
            {{tenDaysAgo, QTime(20, 0), 0, true}, {tenDaysAgo, QTime(8, 0)}, {tenDaysAgo, QTime(9, 0)}},
            {0, 2}},
        {"future stays", {{today.addDays(3)}, {today.addDays(3), QTime(11, 0)}}, {0, 1}},
        {"days 8 and 30 are separate daily buckets", {{today.addDays(-8)}, {today.addDays(-30)}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        for (const Backup& b : c.backups)
            create(dir.path(), b);
        // A file that is not a backup and has no sidecar; pruning must leave it alone.
        QFile::copy(QStringLiteral(LUMAREL_TEST_DATA "/settings-minimal.json"),
            QDir(dir.path()).filePath(QStringLiteral("notes.txt")));

        ASSERT_TRUE(BackupFiles::pruneBackups(dir.path(), now));

        QSet<QString> expected;
        for (int index : c.survivors)
            expected.insert(fileName(c.backups[index]));
        QSet<QString> remaining = backupNames(dir.path());
        // Also takes the name out of the set, so that the comparison below covers backups only.
        EXPECT_TRUE(remaining.remove(QStringLiteral("notes.txt"))) << "a file that is no backup was touched";
        EXPECT_EQ(remaining, expected);
        // A pruned backup must take its sidecar with it, and a kept one must not lose it.
        EXPECT_EQ(sidecarNames(dir.path()), expected);
    }
}

TEST(BackupRetentionTest, EqualStampsKeepTheFirstListed)
{
    QTemporaryDir dir;
    const QDate day = today.addDays(-12);
    create(dir.path(), {day});
    create(dir.path(), {day, QTime(10, 5), 2});
    // Read before pruning, so the expected survivor comes from the actual listing order and not
    // from an assumption about it.
    const StoreResult<QList<SettingsBackupInfo>> before = BackupFiles::readBackupFolder(dir.path());
    ASSERT_TRUE(before);
    ASSERT_EQ(before.value().size(), 2);

    ASSERT_TRUE(BackupFiles::pruneBackups(dir.path(), now));
    EXPECT_EQ(backupNames(dir.path()), QSet<QString> {before.value().first().name});
}

TEST(BackupRetentionTest, GatePrunesOncePerDayAndRetriesAfterFailure)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("Backups"));
    UserDefaults defaults {QString()};
    LogCapture log;

    // The folder cannot be listed: logged, no mark, so the next caller tries again.
    {
        // A plain file in the folder's place makes the listing fail.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    BackupFiles::pruneBackupsIfDue(folder, now, defaults);
    EXPECT_TRUE(log.contains(QStringLiteral("Lumarel backup pruning failed: ")));
    EXPECT_FALSE(defaults.contains(BackupFiles::pruneDayKey));

    // The blocking file has to go first, as no folder can be created at a path that a file
    // occupies.
    QFile::remove(folder);
    QDir().mkpath(folder);
    // 22 February, 20 days old: both backups share one daily bucket, so only 09:00 survives.
    const QDate old = today.addDays(-20);
    create(folder, {old, QTime(8, 0)});
    create(folder, {old, QTime(9, 0)});
    BackupFiles::pruneBackupsIfDue(folder, now, defaults);
    EXPECT_EQ(backupNames(folder).size(), 1);
    EXPECT_EQ(defaults.stringValue(BackupFiles::pruneDayKey), QStringLiteral("2026-03-14"));

    // Same day: no second prune.
    create(folder, {old, QTime(7, 0)});
    // One hour later is 10:26:53 on the same day. The new 07:00 backup shares its bucket with the
    // surviving 09:00 one, so a count of 2 shows that nothing was pruned.
    BackupFiles::pruneBackupsIfDue(folder, now.addSecs(3600), defaults);
    EXPECT_EQ(backupNames(folder).size(), 2);

    // Next day: due again.
    BackupFiles::pruneBackupsIfDue(folder, now.addDays(1), defaults);
    // The backups are now 21 days old and still in a daily bucket, so one of the two goes.
    EXPECT_EQ(backupNames(folder).size(), 1);
    EXPECT_EQ(defaults.stringValue(BackupFiles::pruneDayKey), QStringLiteral("2026-03-15"));
}
