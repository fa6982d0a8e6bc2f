#include "store/AtomicFile.h"

#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("AtomicFile", text);
}

} // namespace

StoreResult<void> AtomicFile::write(const QString& path, const QByteArray& data, bool syncFolder)
{
    const Result<void> written = writeRegularFile(path, data, {syncFolder, std::nullopt});
    if (!written)
        return StoreError::fileError(StoreError::FileWriteUnknown,
            tr("The file \"%1\" couldn't be saved: %2").arg(QFileInfo(path).fileName(), written.error()));
    return {};
}

bool AtomicFile::syncFolder(const QString& folderPath)
{
    return lumarel::syncFolder(folderPath);
}

} // namespace lumarel
