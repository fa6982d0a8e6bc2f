#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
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

} // namespace lumarel
