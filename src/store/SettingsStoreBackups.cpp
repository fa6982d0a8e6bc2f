// Automatic and protected backups, listing, restore, deletion and start-up recovery.

#include "store/SettingsStore.h"

#include "model/SettingsCoding.h"
#include "platform/RegularFile.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "store/AtomicFile.h"
#include "store/BackupFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace lumarel {

namespace {
// Serves the free helpers below. Inside the methods of SettingsStore, an unqualified tr finds the
// static member of the class first and never reaches this function.
QString tr(const char* text)
{
    return QCoreApplication::translate("SettingsStore", text);
}

// The code tells a script which operation failed: restoreBackup passes 2902 and deleteBackup 2931.
// The action word goes into the translated sentence as it is.
StoreError missingBackupError(int code, const QString& action, const QString& id)
{
    return StoreError {
        {QStringLiteral("LumarelAppleScript"), code,
            tr("Settings backup %1 failed because backup id \"%2\" does not exist.").arg(action, id)},
        {}, {}};
}

// Only the last part of the path reaches the message, so a failure on the backups folder names it
// as "Backups".
StoreError folderError(const QString& folder)
{
    return StoreError::fileError(StoreError::FileWriteUnknown,
        tr("The folder \"%1\" couldn't be created.").arg(QFileInfo(folder).fileName()));
}
} // namespace

StoreResult<QByteArray> SettingsStore::exportSettingsData() const
{
    // The sorted keys give equal settings equal bytes, which the duplicate test in
    // writeAutomaticBackup relies on.
    Result<QByteArray> data = encodeAppSettings(m_settings, JsonStyle::PrettySorted);
    if (!data)
        return StoreError::fileError(
            StoreError::FileWriteUnknown, tr("The settings couldn't be written: ") + data.error());
    return std::move(data).value();
}

QString SettingsStore::backupsDirectoryURL() const
{
    return QDir(m_options.dataFolder).filePath(QStringLiteral("Backups"));
}

QString SettingsStore::makeBackupFileName() const
{
    return BackupFiles::makeBackupFileName(now());
}

void SettingsStore::createAutomaticBackup(const QString& reason)
{
    writeAutomaticBackup(reason, false);
}

// Has three outcomes: an error, false when the settings equal the last backup and nothing was
// written, and true for a completed backup.
StoreResult<bool> SettingsStore::writeAutomaticBackup(const QString& reason, bool force)
{
    const StoreResult<QByteArray> data = exportSettingsData();
    if (!data)
        return data.error();
    const QString folder = backupsDirectoryURL();
    if (!QDir().mkpath(folder))
        return folderError(folder);
    const QDateTime createdAt = now();
    // Pruning comes before the duplicate test, so old backups are still cleared when this one
    // turns out to be unnecessary.
    BackupFiles::pruneBackupsIfDue(folder, createdAt, userDefaults());
    // While m_lastBackupData holds nothing, the comparison is false and the backup is written.
    if (!force && m_lastBackupData == data.value())
        return false;

    const QString path = BackupFiles::makeUniqueBackupURL(folder, createdAt);
    const StoreResult<void> written
        = BackupFiles::writeBackupWithMetadata(path, data.value(), BackupMetadata {reason, createdAt, false});
    if (!written)
        return written.error();
    // Remembered only after a successful write; set earlier, a failed backup would make the next
    // attempt with the same settings look like a duplicate.
    m_lastBackupData = data.value();
    return true;
}

void SettingsStore::scheduleAutomaticBackup(const QString& reason)
{
    m_pendingBackupReason = reason;
    // Starting a running QTimer restarts it. With the 2000 ms delay, calls at 0 s and 1.5 s give
    // one backup at 3.5 s, under the second reason.
    m_backupTimer->start();
}

bool SettingsStore::hasPendingBackup() const
{
    return m_backupTimer->isActive();
}

StoreResult<SettingsBackupInfo> SettingsStore::createProtectedBackup(const QString& reason)
{
    const QString folder = backupsDirectoryURL();
    if (!QDir().mkpath(folder))
        return folderError(folder);
    const StoreResult<QByteArray> data = exportSettingsData();
    if (!data)
        return data.error();
    const QString path = BackupFiles::makeUniqueBackupURL(folder, now());
    const StoreResult<void> written
        = BackupFiles::writeBackupWithMetadata(path, data.value(), BackupMetadata {reason, now(), true});
    if (!written)
        return written.error();
    // A protected backup counts as the last one too, so an automatic backup of unchanged settings
    // right after it is skipped.
    m_lastBackupData = data.value();

    std::optional<SettingsBackupInfo> info = BackupFiles::readBackupInfo(path, reason, true);
    // The backup is already on disk here and stays there; this error means only that its
    // description could not be read back.
    if (!info)
        return StoreError {{QStringLiteral("LumarelSettingsBackup"), 1,
                               tr("Settings backup was created, but its metadata could not be read.")},
            {}, {}};
    return std::move(*info);
}

StoreResult<void> SettingsStore::deleteBackupFile(const QString& path)
{
    return BackupFiles::deleteBackupFile(path);
}

StoreResult<QList<SettingsBackupInfo>> SettingsStore::listBackups()
{
    const QString folder = backupsDirectoryURL();
    // A folder that does not exist yet means no backups, which is an empty list and not an error.
    if (!QFileInfo::exists(folder))
        return QList<SettingsBackupInfo> {};
    BackupFiles::pruneBackupsIfDue(folder, now(), userDefaults());
    StoreResult<QList<SettingsBackupInfo>> backups = BackupFiles::readBackupFolder(folder);
    if (!backups)
        return backups;
    BackupFiles::sortNewestFirst(backups.value());
    return backups;
}

// The live settings stay untouched until importDecoded at the end, so a failure in finding,
// protecting, reading or decoding leaves them as they were.
StoreResult<std::optional<int>> SettingsStore::restoreBackup(const QString& id)
{
    const StoreResult<QList<SettingsBackupInfo>> backups = listBackups();
    if (!backups)
        return backups.error();
    // The id is looked up after listBackups has pruned, so a backup removed by that prune is
    // reported as missing.
    const auto found = std::find_if(backups.value().begin(), backups.value().end(),
        [&id](const SettingsBackupInfo& backup) { return backup.id == id; });
    if (found == backups.value().end())
        return missingBackupError(2902, QStringLiteral("restore"), id);

    // The protective backup is always written: the last backup of this run may have been pruned or deleted
    // since. Without it nothing is restored.
    const StoreResult<bool> protective
        = writeAutomaticBackup(QStringLiteral("Before restoring automatic settings backup"), true);
    if (!protective) {
        // The cause travels along twice, as its message and as the whole underlying error.
        StoreError error {QStringLiteral("LumarelSettingsBackup"), 2,
            tr("The current settings couldn't be backed up, so the backup was not restored."),
            protective.error().message, std::make_shared<StoreError>(protective.error())};
        return error;
    }

    const RegularFileRead read = readRegularFile(found->url);
    if (!read)
        return StoreError::fileError(StoreError::FileReadUnknown,
            tr("The backup \"%1\" couldn't be read: %2").arg(found->name, read.reason));
    // The import decoder would refuse names longer than importNameLimit, here 1000, although the
    // store may have saved such names itself.
    StoreResult<ImportContent> content = decodeBackupData(read.data);
    if (!content)
        return content.error();
    // False because the protective backup above already holds the settings being replaced.
    return importDecoded(std::move(content).value(), false);
}

StoreResult<void> SettingsStore::deleteBackup(const QString& id)
{
    const StoreResult<QList<SettingsBackupInfo>> backups = listBackups();
    if (!backups)
        return backups.error();
    // The id is only compared with listed backups and never used as a path, so nothing outside the
    // listing can be deleted through it.
    for (const SettingsBackupInfo& backup : backups.value())
        if (backup.id == id)
            return BackupFiles::deleteBackupFile(backup.url);
    return missingBackupError(2931, QStringLiteral("delete"), id);
}

// Reads the folder directly instead of through listBackups, so recovery never prunes a backup it
// might need.
std::optional<AppSettings> SettingsStore::recoverFromLatestBackup() const
{
    const QString folder = backupsDirectoryURL();
    if (!QFileInfo::exists(folder))
        return std::nullopt;
    StoreResult<QList<SettingsBackupInfo>> backups = BackupFiles::readBackupFolder(folder);
    if (!backups) {
        SystemLog::log(QStringLiteral("Lumarel backup recovery failed: ") + backups.error().message);
        return std::nullopt;
    }
    BackupFiles::sortNewestFirst(backups.value());
    // Goes from newest to oldest and stops at the first that decodes. If the newest of three is
    // damaged, it is logged and the second is returned.
    for (const SettingsBackupInfo& backup : backups.value()) {
        const RegularFileRead read = readRegularFile(backup.url);
        QString error;
        if (!read) {
            error = read.reason;
        } else if (Result<AppSettings> settings = decodeSettingsData(read.data)) {
            return std::move(settings).value();
        } else {
            // The result declared in the condition above is still in scope in this branch, so its
            // error can be read.
            error = settings.error();
        }
        SystemLog::log(QStringLiteral("Lumarel skipped unreadable backup ") + backup.name
            + QStringLiteral(": ") + error);
    }
    return std::nullopt;
}

} // namespace lumarel
