#include "store/AtomicFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return StoreError::fileError(StoreError::FileWriteUnknown,
            tr("The file \"%1\" couldn't be saved: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return StoreError::fileError(StoreError::FileWriteUnknown,
            tr("The file \"%1\" couldn't be saved: %2").arg(QFileInfo(path).fileName(), reason));
    }
    // commit() flushes and syncs the temporary file before renaming it into place.
    if (!file.commit())
        return StoreError::fileError(StoreError::FileWriteUnknown,
            tr("The file \"%1\" couldn't be saved: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    if (syncFolder)
        AtomicFile::syncFolder(QFileInfo(path).absolutePath());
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
