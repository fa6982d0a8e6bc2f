/*
 * Adds one entry as a line at the end of the log file. append() holds the mutex for the whole
 * call, caps the long texts on a copy, encodes that copy, opens the file afresh, checks what it
 * opened and then writes. Encoding comes before the open, so an entry that cannot be encoded
 * creates no log file.
 */
#include "vantrel/ScriptExecutionLogWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumarel::vantrel {

namespace {

QString systemError(const char* what, int errorNumber)
{
    return QStringLiteral("The execution log could not be %1: %2")
        .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errorNumber)));
}

void cut(QString& text, qsizetype limit)
{
    if (limit <= 0 || text.size() <= limit)
        return;
    // One place is kept for the ellipsis, so the result never exceeds the limit: with limit 5,
    // "abcdefgh" becomes "abcd…". A limit of zero or less turns cutting off.
    qsizetype end = limit - 1;
    // Never split a surrogate pair.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    text.truncate(end);
    text.append(QChar(0x2026));
}

void cut(std::optional<QString>& text, qsizetype limit)
{
    if (text)
        cut(*text, limit);
}

// A symbolic link as the last path component makes the open fail. Mode 0600 counts only when the
// file is created here.
int openForAppend(const QByteArray& path)
{
    int fd;
    do {
        // Non-blocking, so that a FIFO put in the log's place cannot stall the run.
        fd = ::open(
            path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

class FileCloser
{
public:
    explicit FileCloser(int& fd)
        : m_fd(fd)
    { }
    ~FileCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int& m_fd;
};

} // namespace

ScriptExecutionLogWriter::ScriptExecutionLogWriter(QString filePath)
    : ScriptExecutionLogWriter(std::move(filePath), Limits {})
{ }

ScriptExecutionLogWriter::ScriptExecutionLogWriter(QString filePath, Limits limits)
    : m_filePath(std::move(filePath))
    , m_limits(limits)
{ }

// The limit applies to each of these texts separately, and absent optional ones stay absent.
ScriptExecutionLogEntry ScriptExecutionLogWriter::capped(const ScriptExecutionLogEntry& entry) const
{
    ScriptExecutionLogEntry result = entry;
    const qsizetype limit = m_limits.maxFieldLength;
    cut(result.script.name, limit);
    cut(result.script.path, limit);
    cut(result.result.sourceResultDescription, limit);
    cut(result.result.rawResultDescription, limit);
    cut(result.result.errorMessage, limit);
    cut(result.result.errorBriefMessage, limit);
    return result;
}

Result<void> ScriptExecutionLogWriter::append(const ScriptExecutionLogEntry& entry)
{
    QMutexLocker locker(&m_mutex);

    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The execution log's folder could not be created.");

    const auto line = capped(entry).encodeLine();
    if (!line)
        return line.error();

    const QByteArray path = QFile::encodeName(m_filePath);
    int fd = openForAppend(path);
    if (fd < 0)
        return systemError("opened", errno);
    // A return value is built before this closes the file, so close() cannot disturb the errno
    // reported below.
    FileCloser closer(fd);

    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return systemError("read", errno);
    // fstat() looked at the open descriptor, not the path, so this check and the write concern the
    // same file.
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("The execution log is not a regular file.");

    QByteArray bytes = *line;
    bytes.append('\n');

    // An existing file open to group or others, such as 0644, is narrowed before the line goes in.
    if ((info.st_mode & 077) != 0)
        ::fchmod(fd, 0600);

    // One appending write, so that lines of two writers on the same file do not interleave.
    qsizetype written = 0;
    // A short write goes on at the first unwritten byte; EINTR retries with `written` unchanged.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return systemError("written", errno);
        }
        written += n;
    }
    return {};
}

} // namespace lumarel::vantrel
