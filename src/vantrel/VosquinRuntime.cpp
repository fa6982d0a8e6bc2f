#include "vantrel/VosquinRuntime.h"

#include "platform/PropertyListFile.h"
#include "platform/RegularFile.h"
#include "vantrel/ScriptDescriptor.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumarel::vantrel {

namespace {

// The host reads these files at once and removes them with the request's folder: no disk flush.
const RegularFileWriteOptions transientFile {.syncFolder = false, .permissions = std::nullopt, .sync = false};

// The request file is written by the host in full before the helper starts; a larger one is not ours.
constexpr qint64 requestFileLimit = 1024 * 1024;

ScriptExecutionResult failureResult(
    const QUuid& requestID, const QString& message, const QDateTime& startedAt, const QDateTime& completedAt)
{
    return ScriptExecutionResult::makeFailure(
        requestID, ScriptExecutionStatus::failed, message, startedAt, completedAt);
}

// A script file that is no regular file (a FIFO, a device) is refused before anything opens it: opening
// it could wait for ever or never end. Bundles are folders; their main script must be a regular file.
// A URL that names no file here (http:, an empty one) is refused naming what was given.
std::optional<QString> notARegularScript(const QUrl& url, const ScriptDescriptor& descriptor)
{
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
        return QStringLiteral("The script “%1” is not a file on this computer.")
            .arg(url.toDisplayString(QUrl::RemoveUserInfo));
    const QString path = url.toLocalFile();
    if (descriptor.scriptType == ScriptType::appleScriptApplet)
        return std::nullopt;
    QString file = QDir::cleanPath(path);
    if (descriptor.scriptType == ScriptType::scriptBundle)
        file += QStringLiteral("/Contents/Resources/Scripts/main.scpt");
    struct stat info = {};
    // A missing file or a folder is the scripting engine's to report, with its own error.
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || S_ISREG(info.st_mode)
        || S_ISDIR(info.st_mode))
        return std::nullopt;
    return QStringLiteral("The script %1 is not a regular file.").arg(QFileInfo(file).fileName());
}

QString processingFailure(const QString& reason)
{
    return QStringLiteral("Vosquin failed to process the request. ") + reason;
}

} // namespace

Error VosquinInvocationError::invalidArguments(qsizetype argumentCount)
{
    return {domain, invalidArgumentCount,
        QStringLiteral("Vosquin expected three file arguments but received %1.")
            .arg(std::max<qsizetype>(argumentCount - 1, 0))};
}

Result<VosquinInvocation, Error> VosquinInvocation::fromArguments(const QStringList& arguments)
{
    if (arguments.size() != 4)
        return fail(VosquinInvocationError::invalidArguments(arguments.size()));
    return VosquinInvocation {arguments.at(1), arguments.at(2), arguments.at(3)};
}

Result<void> VosquinRuntime::writeResult(const ScriptExecutionResult& result, const QString& path)
{
    auto bytes = encodeResultFile(result);
    if (!bytes)
        return fail(bytes.error());
    // The host reads no more than this; what it would refuse is replaced by a failure that says why.
    if (bytes->size() > resultFileLimit) {
        bytes = encodeResultFile(failureResult(
            result.requestID, resultTooLargeMessage(bytes->size()), result.startedAt, result.completedAt));
        if (!bytes)
            return fail(bytes.error());
    }
    return writeRegularFile(path, *bytes, transientFile);
}

Result<void> VosquinRuntime::writeProgress(const ScriptProgressSnapshot& snapshot, const QString& path)
{
    return writeRegularFile(path, encodeProgressFile(snapshot), transientFile);
}

namespace {

// Everything below runs in a signal handler too: async-signal-safe calls only, no allocation.

pid_t hostAtStart = 0;
// The request's three files, removed when the host has gone (nobody else would).
constexpr std::size_t pathCapacity = 4096;
char requestFiles[3][pathCapacity] = {};
char requestFolder[pathCapacity] = {};

// The parent of `pid` from /proc/<pid>/stat, or 0.
pid_t parentOf(const char* pidText)
{
    char path[64] = "/proc/";
    std::size_t length = 6;
    for (const char* c = pidText; *c && length < sizeof path - 6; ++c)
        path[length++] = *c;
    std::memcpy(path + length, "/stat", 6);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[512];
    const ssize_t read = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (read <= 0)
        return 0;
    buffer[read] = 0;
    // "pid (name) state ppid …": the name may hold anything, the last ')' ends it.
    const char* end = nullptr;
    for (const char* c = buffer; *c; ++c)
        if (*c == ')')
            end = c;
    if (!end || !end[1] || !end[2] || !end[3])
        return 0;
    pid_t parent = 0;
    for (const char* c = end + 4; *c >= '0' && *c <= '9'; ++c)
        parent = parent * 10 + (*c - '0');
    return parent;
}

// Stops and then kills every descendant of this process: those of its group, those that left it
// (setsid), and those it adopted as their reaper. Stopped first, so that none forks meanwhile; the
// scan repeats until it finds no one new.
void killDescendants()
{
    constexpr std::size_t capacity = 4096;
    static pid_t found[capacity];
    std::size_t count = 0;
    const pid_t self = ::getpid();
    auto known = [&](pid_t pid) {
        if (pid == self)
            return true;
        for (std::size_t i = 0; i < count; ++i)
            if (found[i] == pid)
                return true;
        return false;
    };
    for (bool more = true; more && count < capacity;) {
        more = false;
        const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (proc < 0)
            break;
        alignas(8) char entries[8192];
        for (long bytes; (bytes = ::syscall(SYS_getdents64, proc, entries, sizeof entries)) > 0;) {
            for (long offset = 0; offset < bytes;) {
                struct Entry
                {
                    ino64_t inode;
                    off64_t next;
                    unsigned short length;
                    unsigned char type;
                    char name[1];
                };
                const auto* entry = reinterpret_cast<const Entry*>(entries + offset);
                offset += entry->length;
                if (entry->name[0] < '1' || entry->name[0] > '9')
                    continue;
                pid_t pid = 0;
                for (const char* c = entry->name; *c >= '0' && *c <= '9'; ++c)
                    pid = pid * 10 + (*c - '0');
                if (known(pid) || !known(parentOf(entry->name)) || count >= capacity)
                    continue;
                ::kill(pid, SIGSTOP);
                found[count++] = pid;
                more = true;
            }
        }
        ::close(proc);
    }
    for (std::size_t i = 0; i < count; ++i)
        ::kill(found[i], SIGKILL);
}

void removeRequestFiles()
{
    for (const char* file : requestFiles)
        if (file[0])
            ::unlink(file);
    // Only when nothing else is in it.
    if (requestFolder[0])
        ::rmdir(requestFolder);
}

void endEverything(int)
{
    killDescendants();
    if (::getppid() != hostAtStart)
        removeRequestFiles();
    ::kill(0, SIGKILL);
}

void copyPath(char* target, const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (std::size_t(bytes.size()) < pathCapacity)
        std::memcpy(target, bytes.constData(), std::size_t(bytes.size()) + 1);
}

} // namespace

bool VosquinRuntime::endGroupOnTermination()
{
    hostAtStart = ::getppid();
    // Lead a group of our own (the host starts us so; started by hand we may share the caller's), so that
    // ending the group ends what the script started and nothing else.
    if (::getpgrp() != ::getpid())
        ::setpgid(0, 0);
    if (::getpgrp() != ::getpid())
        return false;
    struct sigaction action = {};
    action.sa_handler = endEverything;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
    // Commands that leave the group (setsid) and whose parents end are adopted by us, not by init, so
    // that they can still be found and ended.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // However the host ends (SIGKILL included), we end with it; it may have gone before we got here.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != hostAtStart)
        ::raise(SIGTERM);
    return true;
}

void VosquinRuntime::endDescendants()
{
    killDescendants();
}

int VosquinRuntime::run(const QStringList& arguments, InProcessScriptRunner& runner, const Clock& clock)
{
    const auto invocation = VosquinInvocation::fromArguments(arguments);
    if (!invocation)
        return invalidArgumentsStatus;
    copyPath(requestFiles[0], invocation->requestPath);
    copyPath(requestFiles[1], invocation->resultPath);
    copyPath(requestFiles[2], invocation->progressPath);
    const QString folder = QFileInfo(invocation->requestPath).absolutePath();
    if (folder == QFileInfo(invocation->resultPath).absolutePath()
        && folder == QFileInfo(invocation->progressPath).absolutePath())
        copyPath(requestFolder, folder);
    processRequest(*invocation, runner, clock);
    return 0;
}

ScriptExecutionResult VosquinRuntime::runApplet(
    const QString& appletPath, const QUuid& requestID, const Clock& clock)
{
    const QDateTime startedAt = clock.now();
    auto launchFailure = [&](const QString& reason) {
        return failureResult(requestID,
            QStringLiteral("The AppleScript applet could not be launched. ") + reason, startedAt,
            clock.now());
    };
    const QString bundle = QDir::cleanPath(appletPath);
    const auto info = readPropertyListStrings(bundle + QStringLiteral("/Contents/Info.plist"));
    // Without the key the program is named after the bundle.
    const QString executableName = info && info->contains(QStringLiteral("CFBundleExecutable"))
        ? info->value(QStringLiteral("CFBundleExecutable")).trimmed()
        : QFileInfo(bundle).completeBaseName();
    // The program must lie in the applet's own MacOS folder.
    if (executableName.isEmpty() || executableName.contains(QLatin1Char('/'))
        || executableName == QLatin1String("..") || executableName == QLatin1String("."))
        return launchFailure(QStringLiteral("Its Info.plist names no program to start."));

    QProcess applet;
    applet.setProgram(bundle + QStringLiteral("/Contents/MacOS/") + executableName);
    applet.setStandardInputFile(QProcess::nullDevice());
    applet.setStandardOutputFile(QProcess::nullDevice());
    applet.setStandardErrorFile(QProcess::nullDevice());
    // Should the helper end some other way, the applet ends with it.
    applet.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // A stop by signal ends the helper's whole group, the applet with it, before anything is written.
    applet.start();
    if (!applet.waitForStarted(-1))
        return launchFailure(applet.errorString());
    applet.waitForFinished(-1);
    ScriptExecutionResult result;
    result.requestID = requestID;
    result.status = ScriptExecutionStatus::completed;
    result.sourceResultDescription = QStringLiteral("Applet completed successfully.");
    result.rawResultDescription = QStringLiteral("Applet launch does not return an Apple Event result.");
    result.startedAt = startedAt;
    result.completedAt = clock.now();
    result.executionDuration = double(startedAt.msecsTo(result.completedAt)) / 1000.0;
    return result;
}

void VosquinRuntime::processRequest(
    const VosquinInvocation& invocation, InProcessScriptRunner& runner, const Clock& clock)
{
    // Every result carries this id: the request's once it has been read.
    QUuid activeRequestID = QUuid::createUuid();
    auto failWith = [&](const QString& reason) {
        const QDateTime startedAt = clock.now();
        const QDateTime completedAt = clock.now();
        (void)writeResult(failureResult(activeRequestID, processingFailure(reason), startedAt, completedAt),
            invocation.resultPath);
    };

    const RegularFileRead read = readRegularFile(invocation.requestPath, requestFileLimit);
    if (!read) {
        failWith(read.reason);
        return;
    }
    const auto object = parseJsonObject(read.data);
    if (!object) {
        failWith(object.error());
        return;
    }
    const auto request = ScriptExecutionRequest::fromJson(*object);
    if (!request) {
        failWith(request.error());
        return;
    }
    activeRequestID = request->requestID;

    // A bundle's URL may end in "/"; everything below sees the plain path.
    QUrl scriptURL = request->resolvedScriptURL();
    if (scriptURL.isLocalFile() && !scriptURL.toLocalFile().isEmpty())
        scriptURL = QUrl::fromLocalFile(QDir::cleanPath(scriptURL.toLocalFile()));
    // Only the script's type decides how it runs.
    const ScriptDescriptor descriptor(scriptURL, ScriptDescriptor::ContentType::skipped);
    ScriptExecutionResult result;
    if (const std::optional<QString> refusal = notARegularScript(scriptURL, descriptor)) {
        const QDateTime now = clock.now();
        result = failureResult(activeRequestID, *refusal, now, now);
    } else if (descriptor.scriptType == ScriptType::appleScriptApplet) {
        result = runApplet(scriptURL.toLocalFile(), activeRequestID, clock);
    } else {
        const QDateTime startedAt = clock.now();
        // The host tells snapshots apart by their time alone, so each one is later than the last.
        QDateTime lastUpdate;
        const QString progressPath = invocation.progressPath;
        result = runner.execute(scriptURL, *request, startedAt,
            [&lastUpdate, progressPath](const ScriptProgressSnapshot& reported) {
                ScriptProgressSnapshot snapshot = reported;
                if (lastUpdate.isValid() && snapshot.updatedAt <= lastUpdate)
                    snapshot.updatedAt = lastUpdate.addMSecs(1);
                lastUpdate = snapshot.updatedAt;
                (void)writeProgress(snapshot, progressPath);
            });
    }
    const auto written = writeResult(result, invocation.resultPath);
    if (!written)
        failWith(written.error());
}

} // namespace lumarel::vantrel
