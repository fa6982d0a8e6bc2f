#include "platform/DataPaths.h"

#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumarel {

namespace {
QMutex overrideMutex;
QString& dataFolderOverride()
{
    static QString path;
    return path;
}

QString inData(const QString& name)
{
    return DataPaths::dataFolder() + QLatin1Char('/') + name;
}

void refuse(const QString& path, const QString& reason)
{
    SystemLog::log(QStringLiteral("Lumarel private temporary folder refused: %1 (%2)").arg(path, reason));
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder under which our private folder lives: the session's runtime folder when it is usable.
// Not QStandardPaths::RuntimeLocation: Qt creates a missing runtime folder, refuses one whose mode is not
// 0700 and falls back to /tmp/runtime-<user>, with a warning each time.
QString privateTempPath()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/')) {
        struct stat info = {};
        if (::stat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
            return QFile::decodeName(runtime) + QStringLiteral("/lumarel");
    }
    return QStringLiteral("/tmp/lumarel-%1").arg(::getuid());
}
} // namespace

QString DataPaths::dataFolder()
{
    {
        QMutexLocker lock(&overrideMutex);
        if (!dataFolderOverride().isEmpty())
            return dataFolderOverride();
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(base);
    return base + QStringLiteral("/Lumarel");
}

QString DataPaths::settingsFile()
{
    return inData(QStringLiteral("settings.json"));
}
QString DataPaths::backupsFolder()
{
    return inData(QStringLiteral("Backups"));
}
QString DataPaths::exportsFolder()
{
    return inData(QStringLiteral("Exports"));
}
QString DataPaths::scriptAppletsFolder()
{
    return inData(QStringLiteral("Script Applets"));
}
QString DataPaths::customIconsFolder()
{
    return inData(QStringLiteral("Custom Icons"));
}
QString DataPaths::executionLogFile()
{
    return inData(QStringLiteral("ScriptExecutionLog.jsonl"));
}

QString DataPaths::privateTemp()
{
    const QString path = privateTempPath();
    const QByteArray native = QFile::encodeName(path);

    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        refuse(path, errnoText(errno));
        return {};
    }
    // Check what is there through a descriptor opened without following links, so that the folder
    // cannot be swapped between the check and the repair.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        refuse(
            path, error == ELOOP || error == ENOTDIR ? QStringLiteral("not a directory") : errnoText(error));
        return {};
    }
    struct stat info = {};
    QString problem;
    if (::fstat(fd, &info) != 0)
        problem = errnoText(errno);
    else if (!S_ISDIR(info.st_mode))
        problem = QStringLiteral("not a directory");
    else if (info.st_uid != ::getuid())
        problem = QStringLiteral("owned by another user");
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        problem = errnoText(errno);
    ::close(fd);
    if (!problem.isEmpty()) {
        refuse(path, problem);
        return {};
    }
    return path;
}

void DataPaths::setDataFolderOverride(const QString& path)
{
    QMutexLocker lock(&overrideMutex);
    dataFolderOverride() = path;
}

} // namespace lumarel
