#pragma once

#include "store/StoreResult.h"

#include <QByteArray>
#include <QString>

namespace lumarel {

// Whole-file replacement that a reader (or a crash) never sees half done.
class AtomicFile
{
public:
    // Writes `data` to a temporary file beside `path`, syncs it and renames it over `path` (see
    // writeRegularFile: only a regular file, or a link to one, is ever replaced). With
    // `syncFolder`, the folder is synced after the rename too, so that the new name itself survives a power
    // loss. The folder must exist.
    static StoreResult<void> write(const QString& path, const QByteArray& data, bool syncFolder);

    // fsync of a folder, making renames inside it durable.
    static bool syncFolder(const QString& folderPath);
};

} // namespace lumarel
