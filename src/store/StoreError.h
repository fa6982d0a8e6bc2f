#pragma once

#include "platform/Error.h"

#include <QString>

#include <memory>

namespace lumarel {

// An error that reaches the user or a script, with what the store knows beyond it.
struct StoreError : Error
{
    // Why it failed, where the message alone does not say.
    QString failureReason;
    // The error met on a second attempt (the import keeps the Mini-Dock export's error here).
    std::shared_ptr<const StoreError> underlying;

    // Domain of failures of the file system (reading, writing, listing, removing).
    static inline const QString fileDomain = QStringLiteral("LumarelFile");
    enum FileCode
    {
        FileNoSuchFile = 4,
        FileReadUnknown = 256,
        FileReadCorruptFile = 259,
        FileWriteUnknown = 512,
        FileRemoveFailed = 513,
    };

    static StoreError fileError(int code, QString message)
    {
        return StoreError {{fileDomain, code, std::move(message)}, {}, {}};
    }
    // The file holds bytes of the wrong format (no further information, as the Mini-Dock import expects).
    static StoreError corruptFile()
    {
        return fileError(FileReadCorruptFile,
            QStringLiteral("The file couldn't be opened because it isn't in the correct format."));
    }
};

} // namespace lumarel
