#pragma once

#include <QDateTime>
#include <QString>

namespace lumarel {

// One backup file as listed.
struct SettingsBackupInfo
{
    QString id; // the file name: the identifier that restore and delete take
    QString name; // the file name again
    QString url; // absolute path of the backup file
    QDateTime timestamp; // from the first 16 characters of the name, local time, minute precision
    qint64 size = 0; // bytes; 0 when unknown
    QString reason; // from the sidecar, else the reader's default
    bool isProtected = false; // from the sidecar, else the reader's default

    bool operator==(const SettingsBackupInfo&) const = default;
};

} // namespace lumarel
