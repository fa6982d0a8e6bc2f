#include "store/AtomicFile.h"

#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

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
    const QByteArray native = QFileInfo(folderPath).absoluteFilePath().toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace lumarel
