#pragma once

#include <QDate>
#include <QHashFunctions>

#include <optional>

namespace lumarel {

// The group in which retention keeps only the newest unprotected backup.
struct BackupRetentionBucket
{
    enum class Kind
    {
        daily, // ages 8 to 30 days: one per calendar day
        weeklyEndingSaturday, // ages 31 to 365: one per Sunday-to-Saturday week, named by its Saturday
        monthly, // ages 366 and more: one per calendar month
    };

    Kind kind = Kind::daily;
    QDate day; // daily: the backup's day; weekly: the Saturday ending its week
    int year = 0; // monthly only
    int month = 0; // monthly only

    bool operator==(const BackupRetentionBucket&) const = default;

    // The bucket of a backup made on `backupDay`, judged on `today`; nothing while the backup is 7 days old
    // or younger (or dated in the future), since those are all kept.
    static std::optional<BackupRetentionBucket> forBackupDay(const QDate& backupDay, const QDate& today);
};

inline size_t qHash(const BackupRetentionBucket& bucket, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(bucket.kind), bucket.day, bucket.year, bucket.month);
}

} // namespace lumarel
