/*
 * Tests how the settings store writes, skips, lists, prunes, restores and deletes backups, using
 * files in a temporary backups folder and a clock the fixture controls. A backup is a settings
 * file whose name carries its minute, and a sidecar in a metadata folder holds its reason and
 * protection. Tests either let the store make backups or plant files with placeBackup(), which the
 * store has not seen, and then inspect the folder through backupNames() and info(). State that
 * carries from call to call matters throughout: the store remembers the last settings it backed
 * up, and the defaults keep the day of the last pruning.
 */
#include "StoreFixture.h"

#include "store/BackupMetadata.h"

using namespace lumarel;

namespace {

constexpr ScreenEdge L = ScreenEdge::left;
constexpr ScreenEdge R = ScreenEdge::right;

class StoreBackupsTest : public StoreFixture
{
protected:
    // The base SetUp() has to run first, since storeWith() relies on the fixture. The two
    // Mini-Docks, A and B, are what later tests index as docks[0] and docks[1].
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_store
            = storeWith(settingsOf({dock(QStringLiteral("A"), L, true), dock(QStringLiteral("B"), R, true)}));
    }

    // Makes the current settings differ from the last backup, so that the next automatic backup
    // has something to write.
    void rename(const QString& name)
    {
        AppSettings settings = m_store->settings();
        settings.docks[0].name = name;
        m_store->setSettings(settings);
    }
    // Callers dereference the result at once, so `name` must be a backup that exists in the
    // folder.
    std::optional<SettingsBackupInfo> info(const QString& name) const
    {
        return BackupFiles::readBackupInfo(QDir(backupsFolder()).filePath(name), QString(), false);
    }
    // Writes past the store: the file gets no sidecar, and the store's memory of its last backup
    // does not change. The date in `name` is what pruning and listing go by, so a test can place a
    // backup on any day.
    void placeBackup(const QString& name, const AppSettings& settings)
    {
        QDir().mkpath(backupsFolder());
        QFile file(QDir(backupsFolder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*encodeAppSettings(settings, JsonStyle::PrettySorted));
    }

    // As a member of the derived class, the store is destroyed before the members of StoreFixture.
    std::unique_ptr<SettingsStore> m_store;
};

} // namespace

TEST_F(StoreBackupsTest, AutomaticBackupSkipsSettingsEqualToTheLastOneButStillPrunes)
{
    // Merely starting a store must not create the folder; the first backup does.
    EXPECT_FALSE(QFileInfo::exists(backupsFolder()));
    m_store->createAutomaticBackup(QStringLiteral("Application quit"));
    ASSERT_EQ(backupNames(), QStringList {QStringLiteral("2026-03-14-09-26-Lumarel-Settings.lumarel")});
    EXPECT_EQ(info(backupNames().first())->reason, QStringLiteral("Application quit"));
    // A backup has the same bytes as an export of the settings.
    EXPECT_EQ(backupBytes(backupNames().first()), m_store->exportSettingsData().value());
    EXPECT_EQ(m_defaults.stringValue(BackupFiles::pruneDayKey), QStringLiteral("2026-03-14"));

    // A new day with an old day's pair to thin: the skipped backup still prunes first.
    m_clock.advance(24 * 3600);
    // Of two backups on the same old day the later one survives: 09-00 stays and 08-00 goes. The
    // store's own backup of the day before stays too, and no new file appears because the settings
    // have not changed.
    placeBackup(QStringLiteral("2026-02-01-08-00-Lumarel-Settings.lumarel"), m_store->settings());
    placeBackup(QStringLiteral("2026-02-01-09-00-Lumarel-Settings.lumarel"), m_store->settings());
    m_store->createAutomaticBackup(QStringLiteral("Settings changed"));
    EXPECT_EQ(backupNames(),
        (QStringList {QStringLiteral("2026-02-01-09-00-Lumarel-Settings.lumarel"),
            QStringLiteral("2026-03-14-09-26-Lumarel-Settings.lumarel")}));

    rename(QStringLiteral("changed"));
    m_store->createAutomaticBackup(QStringLiteral("Settings changed"));
    EXPECT_EQ(backupNames().size(), 3);

    // Another store instance does not know what the first one wrote.
    m_store.reset();
    // The new store starts with no remembered backup, so it writes one although the settings equal
    // those in the newest file. The clock has not moved since, so this fourth file falls in the
    // same minute as the third and needs a numbered name.
    auto restarted = makeStore();
    restarted->createAutomaticBackup(QStringLiteral("Application quit"));
    EXPECT_EQ(backupNames().size(), 4);
}

TEST_F(StoreBackupsTest, ProtectedBackupIsAlwaysWrittenAndCountsAsTheLastBackup)
{
    m_store->createAutomaticBackup(QStringLiteral("Settings changed"));
    const StoreResult<SettingsBackupInfo> made
        = m_store->createProtectedBackup(QStringLiteral("Before the trip"));
    ASSERT_TRUE(made);
    // The automatic backup already took the name for 09-26, so this one gets "-2", and the next
    // one below gets "-3". It is written although the settings equal the automatic backup's.
    EXPECT_EQ(made.value().name, QStringLiteral("2026-03-14-09-26-2-Lumarel-Settings.lumarel"));
    EXPECT_EQ(made.value().id, made.value().name);
    EXPECT_EQ(made.value().reason, QStringLiteral("Before the trip"));
    EXPECT_TRUE(made.value().isProtected);
    // The timestamp is exact to the minute, as in the file name.
    EXPECT_EQ(made.value().timestamp, QDateTime(QDate(2026, 3, 14), QTime(9, 26)));
    EXPECT_GT(made.value().size, 0);

    m_store->createAutomaticBackup(QStringLiteral("Settings changed"));
    EXPECT_EQ(backupNames().size(), 2) << "equal to the protected backup";
    // A protected backup skips the comparison that has just stopped the automatic one.
    m_store->createProtectedBackup(QStringLiteral("again"));
    EXPECT_TRUE(backupNames().contains(QStringLiteral("2026-03-14-09-26-3-Lumarel-Settings.lumarel")));
}

// The sidecar is written first: when it cannot be, no backup is written either (a protected backup
// without its sidecar would read as automatic and be pruned), and nothing counts as backed up.
TEST_F(StoreBackupsTest, NoBackupIsWrittenWithoutItsSidecar)
{
    QDir().mkpath(backupsFolder());
    {
        // A plain file under the metadata folder's name keeps that folder from being created, so
        // writing a sidecar fails.
        QFile blocker(QDir(backupsFolder()).filePath(BackupFiles::metadataFolderName));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    m_store->createAutomaticBackup(QStringLiteral("Settings changed"));
    EXPECT_TRUE(backupNames().isEmpty());
    EXPECT_FALSE(m_store->createProtectedBackup(QStringLiteral("x")));
    EXPECT_TRUE(backupNames().isEmpty());

    // Once the sidecar can be written, the same settings are backed up: the failure did not count.
    QFile::remove(QDir(backupsFolder()).filePath(BackupFiles::metadataFolderName));
    m_store->createAutomaticBackup(QStringLiteral("Settings changed"));
    ASSERT_EQ(backupNames().size(), 1);
    EXPECT_EQ(info(backupNames().first())->reason, QStringLiteral("Settings changed"));
}

// A crash between the two writes leaves a sidecar without its backup: never listed, and removed by the
// next pruning.
TEST_F(StoreBackupsTest, ASidecarWithoutItsBackupIsIgnoredAndCleanedUp)
{
    // No day of pruning is recorded yet, so the automatic backup below also runs the pruning that
    // clears this orphan.
    const QString name = QStringLiteral("2026-03-10-08-00-Lumarel-Settings.lumarel");
    const QString sidecar = BackupFiles::metadataURL(QDir(backupsFolder()).filePath(name));
    QDir().mkpath(QFileInfo(sidecar).absolutePath());
    {
        QFile file(sidecar);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(BackupMetadata {QStringLiteral("Kept"), QDateTime::currentDateTimeUtc(), true}.toJson());
    }
    m_store->createAutomaticBackup(QStringLiteral("Settings changed"));
    const StoreResult<QList<SettingsBackupInfo>> listed = m_store->listBackups();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed.value().size(), 1);
    EXPECT_NE(listed.value().first().name, name);
    EXPECT_FALSE(QFileInfo::exists(sidecar));
    // The cleanup must spare the sidecar that does have its backup.
    EXPECT_TRUE(QFileInfo::exists(BackupFiles::metadataURL(listed.value().first().url)));
}

// Five requests in a row leave one pending backup, and each new reason replaces the one before.
// The wait lets the delayed backup run instead of forcing it.
TEST_F(StoreBackupsTest, ScheduledBackupsCoalesceIntoOneWithTheLastReason)
{
    for (const char* reason : {"one", "two", "three", "four", "Settings window closed"})
        m_store->scheduleAutomaticBackup(QString::fromUtf8(reason));
    EXPECT_TRUE(m_store->hasPendingBackup());
    ASSERT_TRUE(waitUntil([&] { return !m_store->hasPendingBackup(); }, 10000));
    ASSERT_EQ(backupNames().size(), 1);
    EXPECT_EQ(info(backupNames().first())->reason, QStringLiteral("Settings window closed"));
}

TEST_F(StoreBackupsTest, ListingIsNewestFirstAndNeverCreatesTheFolder)
{
    // A missing folder is an empty list, not an error.
    StoreResult<QList<SettingsBackupInfo>> none = m_store->listBackups();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(backupsFolder()));
    EXPECT_FALSE(m_defaults.contains(BackupFiles::pruneDayKey)) << "no prune without a folder";

    // The stamps lie on the clock's own day, so the thinning of old days leaves them alone. The
    // ".json" file has a fitting date but the wrong extension and must not be listed.
    for (const char* name :
        {"2026-03-14-10-05-Lumarel-Settings.lumarel", "2026-03-14-10-07-Lumarel-Settings.lumarel",
            "2026-03-14-10-05-2-Lumarel-Settings.lumarel", "2026-03-14-10-09-Lumarel-Settings.json"})
        placeBackup(QString::fromUtf8(name), m_store->settings());
    const StoreResult<QList<SettingsBackupInfo>> listed = m_store->listBackups();
    ASSERT_TRUE(listed);
    QStringList ids;
    for (const SettingsBackupInfo& backup : listed.value())
        ids.append(backup.id);
    // Equal minutes keep the folder listing's order (by name).
    EXPECT_EQ(ids,
        (QStringList {QStringLiteral("2026-03-14-10-07-Lumarel-Settings.lumarel"),
            QStringLiteral("2026-03-14-10-05-2-Lumarel-Settings.lumarel"),
            QStringLiteral("2026-03-14-10-05-Lumarel-Settings.lumarel")}));
}

// Restores the same backup twice. The first round replaces the current settings; the second
// restores settings that are already in place and must still back up, write and post once.
TEST_F(StoreBackupsTest, RestoreBacksUpTheCurrentSettingsEveryTime)
{
    AppSettings old = settingsOf({dock(QStringLiteral("Old"), R, true)});
    placeBackup(QStringLiteral("2026-03-01-08-00-Lumarel-Settings.lumarel"), old);
    const AppSettings current = m_store->settings();
    // The current settings are already in this run's last backup, which may be deleted before the restore.
    m_store->createAutomaticBackup(QStringLiteral("Settings changed"));
    // The store still remembers these settings as backed up, but the file is gone. Skipping the
    // protective backup on the strength of that memory would lose them.
    ASSERT_TRUE(m_store->deleteBackup(backupNames().last()));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m_posted = 0;
        const StoreResult<std::optional<int>> restored
            = m_store->restoreBackup(QStringLiteral("2026-03-01-08-00-Lumarel-Settings.lumarel"));
        ASSERT_TRUE(restored);
        // No number means that the whole settings were replaced; a number is the count of
        // Mini-Docks added, as for a restored Mini-Dock export.
        EXPECT_FALSE(restored.value().has_value());
        EXPECT_EQ(m_store->settings(), old);
        // Read without a flush(), so the restore itself has to have written the file.
        EXPECT_EQ(settingsOnDisk(), old);
        EXPECT_EQ(m_posted, 1);
    }
    // Two protective backups, although the settings before the first restore equalled the last backup
    // written.
    QStringList protective;
    for (const QString& name : backupNames())
        if (info(name)->reason == QLatin1String("Before restoring automatic settings backup"))
            protective.append(name);
    ASSERT_EQ(protective.size(), 2);
    const std::optional<AppSettings> first = decodeAppSettings(backupBytes(protective[0])).toOptional();
    const std::optional<AppSettings> second = decodeAppSettings(backupBytes(protective[1])).toOptional();
    // Both were written in the same minute, and a name with "-2" sorts before the one without a
    // number. The name order therefore does not give the order of writing, and either assignment
    // is accepted.
    EXPECT_TRUE((first == current && second == old) || (first == old && second == current));
    EXPECT_TRUE(QFileInfo::exists(
        QDir(backupsFolder()).filePath(QStringLiteral("2026-03-01-08-00-Lumarel-Settings.lumarel"))));
}

// The protective backup comes before any change. When it fails, the restore must stop with the
// settings untouched and nothing posted.
TEST_F(StoreBackupsTest, RestoreIsAbortedWhenTheCurrentSettingsCannotBeBackedUp)
{
    // Holds no Mini-Docks, so a restore that went ahead would show in the comparison of the
    // settings.
    placeBackup(QStringLiteral("2026-03-01-08-00-Lumarel-Settings.lumarel"), settingsOf({}));
    {
        QFile blocker(QDir(backupsFolder()).filePath(BackupFiles::metadataFolderName));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const AppSettings before = m_store->settings();
    const StoreResult<std::optional<int>> restored
        = m_store->restoreBackup(QStringLiteral("2026-03-01-08-00-Lumarel-Settings.lumarel"));
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().domain, QStringLiteral("LumarelSettingsBackup"));
    EXPECT_EQ(restored.error().code, 2);
    EXPECT_EQ(m_store->settings(), before);
    EXPECT_EQ(m_posted, 0);
}

TEST_F(StoreBackupsTest, UnknownIdsFailWithTheScriptingErrors)
{
    placeBackup(QStringLiteral("2026-03-14-08-00-Lumarel-Settings.lumarel"), m_store->settings());
    placeBackup(QStringLiteral("settings-copy.lumarel"), m_store->settings());
    // Three kinds of unknown id: one without a file, a real file whose name does not follow the
    // backup pattern, and a path that leads out of the folder. Restoring and deleting must refuse
    // them with their own codes, 2902 and 2931.
    for (const QString& id : {QStringLiteral("nope"), QStringLiteral("settings-copy.lumarel"),
             QStringLiteral("../settings.json")}) {
        SCOPED_TRACE(id.toStdString());
        const StoreResult<std::optional<int>> restored = m_store->restoreBackup(id);
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error().domain, QStringLiteral("LumarelAppleScript"));
        EXPECT_EQ(restored.error().code, 2902);
        EXPECT_EQ(restored.error().message,
            QStringLiteral("Settings backup restore failed because backup id \"") + id
                + QStringLiteral("\" does not exist."));
        const StoreResult<void> deleted = m_store->deleteBackup(id);
        ASSERT_FALSE(deleted);
        EXPECT_EQ(deleted.error().domain, QStringLiteral("LumarelAppleScript"));
        EXPECT_EQ(deleted.error().code, 2931);
        EXPECT_EQ(deleted.error().message,
            QStringLiteral("Settings backup delete failed because backup id \"") + id
                + QStringLiteral("\" does not exist."));
    }
    // The refused deletions must not have removed the two files that the ids could point to.
    EXPECT_TRUE(QFileInfo::exists(settingsPath()));
    EXPECT_TRUE(QFileInfo::exists(QDir(backupsFolder()).filePath(QStringLiteral("settings-copy.lumarel"))));
}

// Restoring prunes first when the day's pruning is still due. Of the pair on 2026-02-01 only 09-00
// survives, so the requested 08-00 no longer exists and fails like an unknown id.
TEST_F(StoreBackupsTest, RestoringABackupThatTodaysPruneRemovedFails)
{
    placeBackup(QStringLiteral("2026-02-01-08-00-Lumarel-Settings.lumarel"), m_store->settings());
    placeBackup(QStringLiteral("2026-02-01-09-00-Lumarel-Settings.lumarel"), m_store->settings());
    const StoreResult<std::optional<int>> restored
        = m_store->restoreBackup(QStringLiteral("2026-02-01-08-00-Lumarel-Settings.lumarel"));
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().code, 2902);
}

TEST_F(StoreBackupsTest, DeletingAProtectedBackupRemovesItsSidecar)
{
    const StoreResult<SettingsBackupInfo> made = m_store->createProtectedBackup(QStringLiteral("keep"));
    ASSERT_TRUE(made);
    ASSERT_TRUE(m_store->deleteBackup(made.value().id));
    EXPECT_TRUE(backupNames().isEmpty());
    // The url is taken from the result made before the deletion, which still tells where the
    // sidecar was.
    EXPECT_FALSE(QFileInfo::exists(BackupFiles::metadataURL(made.value().url)));
}

TEST_F(StoreBackupsTest, ARestoredMiniDockExportAddsItsMiniDocks)
{
    // Exports B alone, so the planted file holds a list of Mini-Docks rather than whole settings.
    const QByteArray exported = m_store->exportMiniDocksData({m_store->settings().docks[1].id}).value();
    QDir().mkpath(backupsFolder());
    QFile file(QDir(backupsFolder()).filePath(QStringLiteral("2026-03-01-08-00-Lumarel-Settings.lumarel")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(exported);
    // Closing writes out the buffered bytes; the restore below reads the file while `file` is
    // still in scope.
    file.close();

    const StoreResult<std::optional<int>> restored
        = m_store->restoreBackup(QStringLiteral("2026-03-01-08-00-Lumarel-Settings.lumarel"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored.value(), 1);
    // The export is added to what is there: A, B and the restored B make three, although B was
    // never removed.
    EXPECT_EQ(m_store->settings().docks.size(), 3);
}

TEST_F(StoreBackupsTest, ABackupOfNamesLongerThanAnImportTakesIsRestoredWhole)
{
    // The limit guards against files from outside; the program's own backups hold what it stored.
    const qsizetype longer = SettingsStore::importNameLimit + 1;
    // One character over the limit in both a Mini-Dock name and an item title, so that either
    // check would show if it were applied to a restore.
    AppSettings stored = m_store->settings();
    stored.docks[0].name = QString(longer, QLatin1Char('N'));
    stored.docks[0].items = {item(QString(longer, QLatin1Char('T')))};
    ASSERT_TRUE(m_store->setSettings(stored));
    const StoreResult<SettingsBackupInfo> made = m_store->createProtectedBackup(QStringLiteral("long"));
    ASSERT_TRUE(made);
    // Moves the settings away from the backup, so that the equality below can only come from the
    // restore.
    rename(QStringLiteral("Short"));

    const StoreResult<std::optional<int>> restored = m_store->restoreBackup(made.value().id);
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a successful result.
    ASSERT_TRUE(restored) << restored.error().message.toStdString();
    EXPECT_FALSE(restored.value().has_value());
    EXPECT_EQ(m_store->settings(), stored);
    EXPECT_EQ(settingsOnDisk(), stored);
}
