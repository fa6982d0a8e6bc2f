// A backup's `.Metadata` sidecar and the user-defaults file, both in folders another program may write.
// A sidecar that reads must write back to one that reads the same; neither reader may crash.

#include "FuzzSupport.h"
#include "platform/UserDefaults.h"
#include "store/BackupMetadata.h"

#include <QCoreApplication>

using namespace lumarel;
using namespace lumarel::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    if (const std::optional<BackupMetadata> metadata = BackupMetadata::fromJson(bytes)) {
        const std::optional<BackupMetadata> again = BackupMetadata::fromJson(metadata->toJson());
        require(again.has_value() && again->reason == metadata->reason
            && again->isProtected == metadata->isProtected);
    }

    const QString path = writeScratchFile(QStringLiteral("defaults.json"), bytes);
    UserDefaults defaults(path);
    for (const QString& key : {QStringLiteral("LumarelLastBackupPruneDay"),
             QStringLiteral("AppleScriptRunHistory"), QStringLiteral("")}) {
        defaults.boolValue(key);
        defaults.doubleValue(key);
        defaults.stringValue(key);
        defaults.dataValue(key);
        defaults.dateValue(key);
        defaults.stringListValue(key);
        defaults.jsonValue(key);
    }
    return 0;
}
