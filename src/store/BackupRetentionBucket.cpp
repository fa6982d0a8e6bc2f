#include "store/BackupRetentionBucket.h"

namespace lumarel {

std::optional<BackupRetentionBucket> BackupRetentionBucket::forBackupDay(
    const QDate& backupDay, const QDate& today)
{
    if (!backupDay.isValid() || !today.isValid())
        return std::nullopt;
    const qint64 age = backupDay.daysTo(today);
    if (age <= 7)
        return std::nullopt;
    if (age <= 30)
        return BackupRetentionBucket {Kind::daily, backupDay, 0, 0};
    if (age <= 365) {
        // Qt counts Monday = 1 ... Sunday = 7; the week here runs Sunday (1) to Saturday (7).
        const int weekday = backupDay.dayOfWeek() % 7 + 1;
        const int toSaturday = (14 - weekday) % 7;
        return BackupRetentionBucket {Kind::weeklyEndingSaturday, backupDay.addDays(toSaturday), 0, 0};
    }
    return BackupRetentionBucket {Kind::monthly, QDate(), backupDay.year(), backupDay.month()};
}

} // namespace lumarel
