#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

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

struct RegularFileWriteOptions
{
    // Also syncs the folder after the rename, so that the new name itself survives a power loss.
    bool syncFolder = false;
    // The new file's permissions; without them an existing file keeps its own.
    std::optional<QFileDevice::Permissions> permissions;
    // Off for a file that is read at once and then removed (a helper's request and result): the rename
    // still keeps readers from half a file, but the disk flush would buy nothing.
    bool sync = true;
};

// fsync of a folder, making renames inside it durable.
bool syncFolder(const QString& folderPath);

// The file that writeRegularFile(path) would replace (the path itself, or where its links lead), or why it
// would refuse.
Result<QString> regularFileWriteTarget(const QString& path);

// The one way the program replaces a file: the bytes go to a temporary file beside the target, which is
// synced and renamed over it, so a reader (or a crash) never sees half a file. Only a regular file is
// replaced. A symbolic link to a regular file is written through: the new file goes in the target's
// folder and the link stays. A link to anything else (a device, a FIFO, a folder, nothing) and a path that
// is itself not a regular file are refused, since renaming over them would replace a device node or a
// FIFO with our file. The error is a short English reason naming no path.
Result<void> writeRegularFile(
    const QString& path, const QByteArray& data, const RegularFileWriteOptions& options = {});

} // namespace lumarel
