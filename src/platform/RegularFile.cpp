#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumarel {

namespace {

RegularFileRead failure(RegularFileRead::Status status, const QString& reason)
{
    RegularFileRead result;
    result.status = status;
    result.reason = reason;
    return result;
}

RegularFileRead failureFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return failure(RegularFileRead::noSuchFile, QStringLiteral("no such file"));
    case EACCES:
    case EPERM:
        return failure(RegularFileRead::noPermission, QStringLiteral("permission denied"));
    default:
        return failure(RegularFileRead::readFailed, QString::fromLocal8Bit(std::strerror(error)));
    }
}

RegularFileRead tooLarge(qint64 limit)
{
    return failure(RegularFileRead::tooLarge,
        QStringLiteral("larger than %1 MiB").arg(limit / (1024 * 1024) > 0 ? limit / (1024 * 1024) : 1));
}

} // namespace

RegularFileRead readRegularFile(const QString& path, qint64 limit)
{
    if (path.isEmpty())
        return failure(RegularFileRead::noSuchFile, QStringLiteral("no such file"));
    const QByteArray native = QFile::encodeName(path);

    // Checked before opening: opening a FIFO for reading would wait for a writer.
    struct stat before
    { };
    if (::stat(native.constData(), &before) != 0)
        return failureFromErrno(errno);
    if (!S_ISREG(before.st_mode))
        return failure(RegularFileRead::notRegularFile, QStringLiteral("not a regular file"));
    if (before.st_size > limit)
        return tooLarge(limit);

    // Non-blocking, so that a file swapped for a FIFO between the check and the open cannot block.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failureFromErrno(errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};

    struct stat opened
    { };
    if (::fstat(fd, &opened) != 0)
        return failureFromErrno(errno);
    if (!S_ISREG(opened.st_mode))
        return failure(RegularFileRead::notRegularFile, QStringLiteral("not a regular file"));

    RegularFileRead result;
    // The size may change while reading; the cap holds whatever the file does.
    result.data.reserve(static_cast<qsizetype>(std::min<qint64>(opened.st_size, limit)) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return failureFromErrno(errno);
        }
        if (count == 0)
            break;
        if (result.data.size() + count > limit)
            return tooLarge(limit);
        result.data.append(buffer, count);
    }
    result.status = RegularFileRead::ok;
    return result;
}

namespace {

const QString notRegularReason = QStringLiteral("it is not a regular file");

} // namespace

Result<QString> regularFileWriteTarget(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat entry
    { };
    if (::lstat(native.constData(), &entry) != 0) {
        if (errno == ENOENT)
            return path; // a new file
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISREG(entry.st_mode))
        return path;
    if (!S_ISLNK(entry.st_mode))
        return fail(notRegularReason);

    struct stat target
    { };
    if (::stat(native.constData(), &target) != 0)
        return fail(QStringLiteral("it is a link to a file that does not exist"));
    if (!S_ISREG(target.st_mode))
        return fail(QStringLiteral("it is a link to something that is not a regular file"));
    char resolved[PATH_MAX];
    if (!::realpath(native.constData(), resolved))
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return QFile::decodeName(resolved);
}

namespace {

// Whether `target` is still a regular file, or still missing when it was.
bool stillReplaceable(const QString& target)
{
    struct stat entry
    { };
    if (::lstat(QFile::encodeName(target).constData(), &entry) != 0)
        return errno == ENOENT;
    return S_ISREG(entry.st_mode);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What QSaveFile does, without its sync: a new file beside the target, renamed over it.
Result<void> replaceWithoutSync(
    const QString& target, const QByteArray& data, const std::optional<QFileDevice::Permissions>& permissions)
{
    const QByteArray native = QFile::encodeName(target);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = native + ".new-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // As for any new file, the umask decides its permissions.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(errnoText(errno));
    }
    if (fd < 0)
        return fail(errnoText(EEXIST));
    auto discard = [&](int error) -> Result<void> {
        ::close(fd);
        ::unlink(temporary.constData());
        return fail(errnoText(error));
    };
    // An existing file keeps its permissions.
    struct stat existing
    { };
    if (!permissions && ::stat(native.constData(), &existing) == 0
        && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return discard(errno);
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return discard(n < 0 ? errno : EIO);
        written += n;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fail(errnoText(error));
    }
    if (permissions && !QFile::setPermissions(QFile::decodeName(temporary), *permissions)) {
        ::unlink(temporary.constData());
        return fail(QStringLiteral("the permissions could not be set"));
    }
    // Checked again just before the rename: the target may have been swapped while the data was written.
    if (!stillReplaceable(target)) {
        ::unlink(temporary.constData());
        return fail(notRegularReason);
    }
    if (::rename(temporary.constData(), native.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fail(errnoText(error));
    }
    return {};
}

} // namespace

Result<void> writeRegularFile(
    const QString& path, const QByteArray& data, const RegularFileWriteOptions& options)
{
    if (path.isEmpty())
        return fail(QStringLiteral("no file name"));
    const Result<QString> target = regularFileWriteTarget(path);
    if (!target)
        return fail(target.error());
    if (!options.sync) {
        if (const auto replaced = replaceWithoutSync(*target, data, options.permissions); !replaced)
            return replaced;
        if (options.syncFolder)
            syncFolder(QFileInfo(*target).absolutePath());
        return {};
    }

    QSaveFile file(*target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (options.permissions)
        file.setPermissions(*options.permissions);
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    // Checked again just before the rename: the target may have been swapped while the data was written.
    if (!stillReplaceable(*target)) {
        file.cancelWriting();
        return fail(notRegularReason);
    }
    // commit() flushes and syncs the temporary file before renaming it into place.
    if (!file.commit())
        return fail(file.errorString());
    if (options.syncFolder)
        syncFolder(QFileInfo(*target).absolutePath());
    return {};
}

bool syncFolder(const QString& folderPath)
{
    const QByteArray native = QFile::encodeName(QFileInfo(folderPath).absoluteFilePath());
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace lumarel
