#include "store/StartAttempts.h"

#include "platform/RegularFile.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace lumarel {

namespace {

constexpr int failuresBeforeSettingAside = 2;

// The crash handler's state: set once, read only in the handler.
constexpr std::array crashSignals {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
char crashFilePath[4096];
struct sigaction previousActions[std::size(crashSignals)];
bool crashHandlerInstalled = false;

void recordCrash(int signal, siginfo_t* info, void*)
{
    // Only what is safe in a signal handler: open, write, close.
    const int saved = errno;
    const int fd = ::open(crashFilePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char digits[4] = {char('0' + signal / 10 % 10), char('0' + signal % 10), '\n', 0};
        [[maybe_unused]] const ssize_t written = ::write(fd, digits, 3);
        ::close(fd);
    }
    errno = saved;
    // The handler that was there before (the default one, or a sanitizer's) takes the signal: a fault
    // happens again when the instruction runs again; a signal that was sent is sent again.
    for (std::size_t i = 0; i < std::size(crashSignals); ++i)
        if (crashSignals[i] == signal)
            ::sigaction(signal, &previousActions[i], nullptr);
    if (!info || info->si_code <= 0)
        ::raise(signal);
}

} // namespace

StartAttempts::StartAttempts(QString dataFolder)
    : m_dataFolder(std::move(dataFolder))
{ }

QString StartAttempts::filePath(const QString& name) const
{
    return QDir(m_dataFolder).filePath(name);
}

StartAttempts::Recovery StartAttempts::begin(const QDateTime& now)
{
    // A marker that cannot be read counts as none: it must never stop a start.
    const RegularFileRead read = readRegularFile(filePath(markerFileName), 64);
    bool number = false;
    const int counted = read ? QString::fromLatin1(read.data).trimmed().toInt(&number) : 0;
    // However the last run ended, only the crash handler's record makes it a failed one.
    const bool lastCrashed = QFileInfo::exists(filePath(crashFileName));
    m_failedStarts = lastCrashed ? (number ? std::max(counted, 0) : 0) + 1 : 0;

    QDir().mkpath(m_dataFolder);
    QFile::remove(filePath(crashFileName));
    if (m_failedStarts == 0)
        QFile::remove(filePath(markerFileName));
    else if (const Result<void> written
             = writeRegularFile(filePath(markerFileName), QByteArray::number(m_failedStarts));
             !written)
        SystemLog::log(QStringLiteral("Lumarel could not write its start marker: ") + written.error());

    if (m_failedStarts < failuresBeforeSettingAside)
        return Recovery::none;
    SystemLog::log(QStringLiteral("Lumarel crashed %1 times in a row; the settings file is set aside")
                       .arg(m_failedStarts));
    setAsideSettingsFile(now);
    return m_failedStarts == failuresBeforeSettingAside ? Recovery::setAsideSettingsFile
                                                        : Recovery::useFactorySettings;
}

void StartAttempts::recordCrashes() const
{
    const QByteArray path = QFile::encodeName(filePath(crashFileName));
    if (std::size_t(path.size()) >= sizeof crashFilePath)
        return;
    std::memcpy(crashFilePath, path.constData(), std::size_t(path.size()) + 1);
    // Once: installed again, it would find itself as the handler to hand the signal on to.
    if (std::exchange(crashHandlerInstalled, true))
        return;
    struct sigaction action
    { };
    action.sa_sigaction = recordCrash;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(crashSignals); ++i)
        ::sigaction(crashSignals[i], &action, &previousActions[i]);
}

void StartAttempts::setAsideSettingsFile(const QDateTime& now) const
{
    const QDir folder(m_dataFolder);
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return;
    // Beside the unreadable files the store keeps, under a name that says why.
    const QString stem = QStringLiteral("settings.failed-start-")
        + now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
    QString aside = folder.filePath(stem + QStringLiteral(".json"));
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = folder.filePath(stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json"));
    // rename(2) moves a link as it is, never what it leads to, and never falls back to copying a FIFO.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        SystemLog::log(QStringLiteral("Lumarel could not set the settings file aside"));
}

} // namespace lumarel
