#pragma once

#include "store/BackupMetadata.h"
#include "store/SettingsBackupInfo.h"
#include "store/StoreResult.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace lumarel {

class UserDefaults;

// The files of the Backups folder: backup names, sidecars, reading one backup back, deletion and retention.
// Stateless; the settings store decides when each runs.
class BackupFiles
{
public:
    static inline const QString fileNameSuffix = QStringLiteral("-Lumarel-Settings.lumarel");
    static inline const QString metadataFolderName = QStringLiteral(".Metadata");
    static inline const QString pruneDayKey = QStringLiteral("LumarelLastBackupPruneDay");

    // The local time "yyyy-MM-dd-HH-mm" followed by the suffix; also the suggested name of a settings export.
    static QString makeBackupFileName(const QDateTime& now);
    // The path of the first free name in `folder`: the plain name, then the stem with "-2", "-3", ...
    static QString makeUniqueBackupURL(const QString& folder, const QDateTime& now);
    // <folder of the backup>/.Metadata/<backup name>.json
    static QString metadataURL(const QString& backupPath);
    // The time in the first 16 characters of a backup name, in local time.
    static std::optional<QDateTime> parseBackupTimestamp(const QString& name);

    // Nothing for a file that is not a backup (wrong suffix or no time stamp). Without a readable sidecar the
    // reason and protection are the given defaults.
    static std::optional<SettingsBackupInfo> readBackupInfo(
        const QString& path, const QString& defaultReason, bool defaultProtection);
    // Creates the ".Metadata" folder when needed and writes the sidecar atomically.
    static StoreResult<void> writeMetadata(const QString& backupPath, const BackupMetadata& metadata);
    // The sidecar first, then the backup: a crash in between leaves a sidecar without its backup, which
    // is ignored and cleaned up, never a backup without its sidecar (a protected backup would read as
    // unprotected and be pruned).
    static StoreResult<void> writeBackupWithMetadata(
        const QString& backupPath, const QByteArray& data, const BackupMetadata& metadata);
    // Removes the sidecars whose backup is gone.
    static void removeOrphanedMetadata(const QString& folder);
    // Removes the backup, then its sidecar; only a failure to remove the backup is an error.
    static StoreResult<void> deleteBackupFile(const QString& path);

    // Every backup of a folder, in the folder listing's order (by name); hidden files and non-backups left
    // out.
    static StoreResult<QList<SettingsBackupInfo>> readBackupFolder(const QString& folder);
    // Latest time stamp first; equal time stamps keep their order.
    static void sortNewestFirst(QList<SettingsBackupInfo>& backups);

    // "yyyy-MM-dd" of the local day of `date`.
    static QString backupPruneDayString(const QDateTime& date);
    // Thins the unprotected backups older than a week to one per day, week and month (newest of each kept).
    // The first failure stops the prune and is returned.
    static StoreResult<void> pruneBackups(const QString& folder, const QDateTime& now);
    // Prunes at most once per local day: a completed prune stores the day under "LumarelLastBackupPruneDay";
    // a failed one is logged and tried again by the next caller.
    static void pruneBackupsIfDue(const QString& folder, const QDateTime& now, UserDefaults& defaults);
};

} // namespace lumarel
