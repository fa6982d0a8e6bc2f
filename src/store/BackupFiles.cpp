#include "store/BackupFiles.h"

#include "platform/RegularFile.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "store/AtomicFile.h"
#include "store/BackupRetentionBucket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace lumarel {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("BackupFiles", text);
}

const QString timestampFormat = QStringLiteral("yyyy-MM-dd-HH-mm");
constexpr int timestampLength = 16;
} // namespace

QString BackupFiles::makeBackupFileName(const QDateTime& now)
{
    return now.toLocalTime().toString(timestampFormat) + fileNameSuffix;
}

QString BackupFiles::makeUniqueBackupURL(const QString& folder, const QDateTime& now)
{
    const QDir dir(folder);
    const QString name = makeBackupFileName(now);
    if (!QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const QString stem = name.endsWith(fileNameSuffix) ? name.chopped(fileNameSuffix.size()) : name;
    for (int n = 2;; ++n) {
        const QString candidate = dir.filePath(stem + QLatin1Char('-') + QString::number(n) + fileNameSuffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString BackupFiles::metadataURL(const QString& backupPath)
{
    const QFileInfo info(backupPath);
    return info.absoluteDir().filePath(
        metadataFolderName + QLatin1Char('/') + info.fileName() + QStringLiteral(".json"));
}

std::optional<QDateTime> BackupFiles::parseBackupTimestamp(const QString& name)
{
    const QDateTime parsed = QDateTime::fromString(name.left(timestampLength), timestampFormat);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

std::optional<SettingsBackupInfo> BackupFiles::readBackupInfo(
    const QString& path, const QString& defaultReason, bool defaultProtection)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!name.endsWith(fileNameSuffix))
        return std::nullopt;
    const std::optional<QDateTime> timestamp = parseBackupTimestamp(name);
    if (!timestamp)
        return std::nullopt;

    SettingsBackupInfo backup;
    backup.id = name;
    backup.name = name;
    backup.url = info.absoluteFilePath();
    backup.timestamp = *timestamp;
    backup.size = info.exists() ? info.size() : 0;
    backup.reason = defaultReason;
    backup.isProtected = defaultProtection;

    // A sidecar is a few hundred bytes; anything else in its place counts as absent.
    if (const RegularFileRead sidecar = readRegularFile(metadataURL(path), 1024 * 1024)) {
        if (const std::optional<BackupMetadata> metadata = BackupMetadata::fromJson(sidecar.data)) {
            backup.reason = metadata->reason;
            backup.isProtected = metadata->isProtected;
        }
    }
    return backup;
}

StoreResult<void> BackupFiles::writeMetadata(const QString& backupPath, const BackupMetadata& metadata)
{
    const QString sidecarPath = metadataURL(backupPath);
    const QString sidecarFolder = QFileInfo(sidecarPath).absolutePath();
    if (!QDir().mkpath(sidecarFolder))
        return StoreError::fileError(StoreError::FileWriteUnknown,
            tr("The folder \"%1\" couldn't be created.").arg(metadataFolderName));
    return AtomicFile::write(sidecarPath, metadata.toJson(), true);
}

StoreResult<void> BackupFiles::writeBackupWithMetadata(
    const QString& backupPath, const QByteArray& data, const BackupMetadata& metadata)
{
    const StoreResult<void> sidecar = writeMetadata(backupPath, metadata);
    if (!sidecar)
        return sidecar;
    const StoreResult<void> written = AtomicFile::write(backupPath, data, true);
    if (!written)
        QFile::remove(metadataURL(backupPath));
    return written;
}

void BackupFiles::removeOrphanedMetadata(const QString& folder)
{
    const QDir metadata(QDir(folder).filePath(metadataFolderName));
    const QStringList sidecars
        = metadata.entryList({QStringLiteral("*") + fileNameSuffix + QStringLiteral(".json")},
            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& sidecar : sidecars) {
        const QString backupName = sidecar.chopped(5); // ".json"
        const QFileInfo backup(QDir(folder).filePath(backupName));
        if (!backup.exists() && !backup.isSymLink())
            QFile::remove(metadata.filePath(sidecar));
    }
}

StoreResult<void> BackupFiles::deleteBackupFile(const QString& path)
{
    QFile file(path);
    if (!file.remove())
        return StoreError::fileError(StoreError::FileRemoveFailed,
            tr("The backup \"%1\" couldn't be removed: %2")
                .arg(QFileInfo(path).fileName(), file.errorString()));
    // A sidecar that is missing or cannot be removed does not matter any more.
    QFile::remove(metadataURL(path));
    return {};
}

StoreResult<QList<SettingsBackupInfo>> BackupFiles::readBackupFolder(const QString& folder)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return StoreError::fileError(
            StoreError::FileNoSuchFile, tr("The folder \"%1\" doesn't exist.").arg(folderInfo.fileName()));
    if (!folderInfo.isDir() || !folderInfo.isReadable() || !folderInfo.isExecutable())
        return StoreError::fileError(StoreError::FileReadUnknown,
            tr("The folder \"%1\" couldn't be opened.").arg(folderInfo.fileName()));

    QList<SettingsBackupInfo> backups;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (std::optional<SettingsBackupInfo> backup
            = readBackupInfo(entry.absoluteFilePath(), QString(), false))
            backups.append(std::move(*backup));
    }
    return backups;
}

void BackupFiles::sortNewestFirst(QList<SettingsBackupInfo>& backups)
{
    std::stable_sort(backups.begin(), backups.end(),
        [](const SettingsBackupInfo& a, const SettingsBackupInfo& b) { return a.timestamp > b.timestamp; });
}

QString BackupFiles::backupPruneDayString(const QDateTime& date)
{
    return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

StoreResult<void> BackupFiles::pruneBackups(const QString& folder, const QDateTime& now)
{
    StoreResult<QList<SettingsBackupInfo>> listing = readBackupFolder(folder);
    if (!listing)
        return listing.error();
    removeOrphanedMetadata(folder);
    const QList<SettingsBackupInfo>& backups = listing.value();
    if (backups.isEmpty())
        return {};

    const QDate today = now.toLocalTime().date();
    QSet<QString> keep;
    QHash<BackupRetentionBucket, SettingsBackupInfo> newestOfBucket;
    for (const SettingsBackupInfo& backup : backups) {
        if (backup.isProtected) {
            keep.insert(backup.url);
            continue;
        }
        const std::optional<BackupRetentionBucket> bucket
            = BackupRetentionBucket::forBackupDay(backup.timestamp.date(), today);
        if (!bucket) {
            keep.insert(backup.url);
            continue;
        }
        auto found = newestOfBucket.find(*bucket);
        if (found == newestOfBucket.end())
            newestOfBucket.insert(*bucket, backup);
        else if (backup.timestamp > found->timestamp)
            *found = backup;
    }
    for (const SettingsBackupInfo& survivor : std::as_const(newestOfBucket))
        keep.insert(survivor.url);

    for (const SettingsBackupInfo& backup : backups) {
        if (keep.contains(backup.url))
            continue;
        StoreResult<void> deleted = deleteBackupFile(backup.url);
        if (!deleted)
            return deleted;
    }
    return {};
}

void BackupFiles::pruneBackupsIfDue(const QString& folder, const QDateTime& now, UserDefaults& defaults)
{
    const QString today = backupPruneDayString(now);
    if (defaults.stringValue(pruneDayKey) == today)
        return;
    StoreResult<void> pruned = pruneBackups(folder, now);
    if (!pruned) {
        SystemLog::log(QStringLiteral("Lumarel backup pruning failed: ") + pruned.error().message);
        return;
    }
    defaults.setString(pruneDayKey, today);
}

} // namespace lumarel
