#pragma once

#include <QByteArray>
#include <QString>

namespace lumarel {

// Reads a file whose path came from outside (a command line, D-Bus, a drop, the data folder that
// another process can write to). Only a regular file is read, after links are resolved: a FIFO
// would block the reader, a device such as /dev/zero never ends. Larger files are refused rather
// than loaded whole.
struct RegularFileRead
{
    enum Status
    {
        ok,
        noSuchFile,
        notRegularFile,
        tooLarge,
        noPermission,
        readFailed,
    };

    Status status = readFailed;
    QByteArray data;
    // A short English reason for the log, naming no path.
    QString reason;

    explicit operator bool() const { return status == ok; }
};

inline constexpr qint64 regularFileSizeLimit = 64LL * 1024 * 1024;

RegularFileRead readRegularFile(const QString& path, qint64 limit = regularFileSizeLimit);

} // namespace lumarel
