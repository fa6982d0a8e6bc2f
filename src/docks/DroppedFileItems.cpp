#include "docks/DroppedFileItems.h"

#include "platform/Bookmarks.h"
#include "platform/DesktopEntryFile.h"
#include "platform/ProcessWait.h"
#include "platform/RegularFile.h"
#include "platform/SystemLog.h"
#include "platform/TextDecoding.h"
#include "platform/ToolPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStorageInfo>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace lumarel {

namespace {

RootVolumeNameSource& rootVolumeNameSource()
{
    // Returned by reference, so the testing setter replaces the very function that rootVolumeName
    // calls.
    static RootVolumeNameSource source;
    return source;
}

QString rootVolumeName()
{
    if (rootVolumeNameSource())
        return rootVolumeNameSource()();
    return QStorageInfo::root().name();
}

QString pathOf(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    if (path.isEmpty())
        return path;
    // Cleaning drops a trailing slash, so the URL of a folder still has a last component: "/a/b/"
    // becomes "/a/b".
    return QDir::cleanPath(path);
}

QString lastPathComponent(const QString& path)
{
    if (path == QLatin1String("/"))
        return path;
    // Without a slash lastIndexOf gives -1, and mid(0) returns the whole text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString pathExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading or trailing dot starts no extension: ".profile" and "name." give nothing,
    // "a.tar.gz" gives "gz".
    return dot > 0 && dot < name.size() - 1 ? name.mid(dot + 1) : QString();
}

bool isUsableTitle(const QString& candidate)
{
    const QString trimmed = candidate.trimmed();
    return !trimmed.isEmpty() && trimmed != QLatin1String("/");
}

// The Name of a desktop entry in the user's language: Name[ll_CC], Name[ll], then Name.
std::optional<QString> desktopEntryName(const QString& path)
{
    return DesktopEntryFile::readLocalizedValue(path, QStringLiteral("Name"), QLocale().name());
}

// The name the desktop shows for the file, when it differs from the file name: an application's
// name without its ".app" or ".desktop".
std::optional<QString> localizedName(const QString& path)
{
    const QString extension = pathExtension(path).toLower();
    if (extension == QLatin1String("desktop"))
        return desktopEntryName(path);
    // Only a directory counts as an application bundle; a plain file ending in ".app" keeps its
    // full name.
    if (extension == QLatin1String("app") && QFileInfo(path).isDir()) {
        const QString name = lastPathComponent(path);
        // Four is the length of ".app". pathExtension requires a character before the dot, so the
        // result is not empty.
        return name.left(name.size() - 4);
    }
    return std::nullopt;
}

void logDecompileFailure(const QString& path, const QString& reason)
{
    // Logs the file's name only, not the folders that lead to it.
    SystemLog::log(QStringLiteral("Lumarel could not decompile ") + lastPathComponent(path)
        + QStringLiteral(": ") + reason);
}

QString decompilerPath()
{
    return ToolPaths::pathFor(ToolPaths::osadecompile);
}

QStringList decompilerArguments(const QString& path)
{
    return QStringList {path};
}

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline)
{
    // The floor of zero matters because Qt's waits read a negative timeout as no limit.
    return std::chrono::milliseconds(qMax<qint64>(deadline.remainingTime(), 0));
}

QString timeoutReason(std::chrono::milliseconds timeout)
{
    // Fractions survive the division: 10000 ms prints as 10, 1500 ms as 1.5.
    return QStringLiteral("The decompiler did not finish within %1 seconds.")
        .arg(double(timeout.count()) / 1000.0);
}

// The trimmed output of a tool that ended well and printed text; otherwise nothing, after the log
// line with its error output.
std::optional<QString> decompiledSource(QProcess& process, const QString& path)
{
    const QByteArray output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    // The exit code has a meaning only after a normal exit, so the status is tested first.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        const std::optional<QString> source = strictUtf8(output);
        if (source && !source->trimmed().isEmpty())
            return source->trimmed();
    }
    const std::optional<QString> reason = strictUtf8(errors);
    logDecompileFailure(path, reason ? reason->trimmed() : QStringLiteral("Unknown error"));
    return std::nullopt;
}

// Stops the tool and waits for it, whatever way the coroutine ends.
struct ProcessReaper
{
    QProcess* process;
    ~ProcessReaper()
    {
        // A coroutine destroyed while suspended also runs this, so no tool outlives its caller.
        // The wait blocks the thread for at most one second.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
};

} // namespace

std::optional<QString> startupDiskTitle(const QUrl& url)
{
    const QString path = pathOf(url);
    // pathOf has already cleaned the path, so these exact comparisons also match URLs with a
    // trailing slash.
    if (path != QLatin1String("/") && path != QLatin1String("/System/Volumes/Data"))
        return std::nullopt;
    const QString name = rootVolumeName();
    if (isUsableTitle(name))
        return name;
    return QStringLiteral("Startup Disk");
}

QString fileItemTitle(const QUrl& url)
{
    // The startup disk comes first because its last component, "/", is no usable title. After that
    // "Tool.app" as a directory gives "Tool", and "notes.txt" stays "notes.txt".
    if (const std::optional<QString> startup = startupDiskTitle(url))
        return *startup;
    const QString path = pathOf(url);
    // A blank localized name is passed over, and the file name gets its turn.
    if (const std::optional<QString> localized = localizedName(path); localized && isUsableTitle(*localized))
        return localized->trimmed();
    if (const QString component = lastPathComponent(path); isUsableTitle(component))
        return component.trimmed();
    if (const QString display = QFileInfo(path).fileName(); isUsableTitle(display))
        return display.trimmed();
    return path;
}

DockItem makeFileItem(const QUrl& url, DockItemKind kind, const std::optional<QString>& title)
{
    // The model's constructor makes the bookmark as the sandbox asks (scoped inside it, plain outside).
    return DockItem::makeFromFileURL(url, title ? *title : fileItemTitle(url), kind);
}

// The URL is taken by value so that it lives in the coroutine's frame; a reference could dangle
// after the first suspension.
QCoro::Task<std::optional<QString>> decompileScriptFile(QUrl url, std::chrono::milliseconds timeout)
{
    const QString path = pathOf(url);
    // One deadline covers both starting and running: if the start takes 2 of 10 seconds, 8 are
    // left for the run.
    const QDeadlineTimer deadline(timeout);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Declared after the process, so it is destroyed first and its pointer is still valid when it
    // kills the tool.
    const ProcessReaper reaper {&process};

    // Started or failed to start: the state leaves Starting either way (awaiting `started` alone
    // would wait out the whole timeout for a tool that is missing).
    process.start(decompilerPath(), decompilerArguments(path), QIODevice::ReadOnly);
    // The state is read again after each change, and the loop also ends when the time is up or the
    // wait reports false.
    while (process.state() == QProcess::Starting && !deadline.hasExpired()) {
        if (!co_await processStateChange(&process, remaining(deadline)))
            break;
    }
    // NotRunning alone is not a failure, since a quick tool may already have finished; only
    // FailedToStart ends the attempt here.
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart) {
        logDecompileFailure(path, process.errorString());
        co_return std::nullopt;
    }
    // A tool that has already ended is not awaited and goes straight to having its output read.
    if (process.state() != QProcess::NotRunning) {
        const bool finished = co_await qCoro(process).waitForFinished(remaining(deadline));
        // The state is checked again because the tool may end just as the wait runs out; its
        // output is then still used.
        if (!finished && process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
            logDecompileFailure(path, timeoutReason(timeout));
            co_return std::nullopt;
        }
    }
    co_return decompiledSource(process, path);
}

QCoro::Task<DockItem> makeAppleScriptItem(QUrl url)
{
    const QString path = pathOf(url);
    // Held over the whole read, also outside a sandbox, where it costs nothing.
    const bool accessing = Bookmarks::startAccessingSecurityScopedResource(path);

    std::optional<QString> source;
    if (pathExtension(path).toLower() == QLatin1String("applescript")) {
        if (const RegularFileRead read = readRegularFile(path))
            source = strictUtf8(read.data);
    } else {
        // The title and item are made only after this await, so the caller's task stays unfinished
        // while the tool runs.
        source = co_await decompileScriptFile(url);
    }

    DockItem item = DockItem::makeFromFileURL(url, fileItemTitle(url), DockItemKind::appleScript);
    // May be empty; the item is kept without its source instead of being dropped.
    item.scriptSource = source;
    // Released only if access was granted, so that starts and stops stay paired.
    if (accessing)
        Bookmarks::stopAccessingSecurityScopedResource(path);
    co_return item;
}

QCoro::Task<DockItem> makeItem(QUrl url)
{
    const QString extension = pathExtension(pathOf(url)).toLower();
    if (extension == QLatin1String("applescript") || extension == QLatin1String("scpt")
        || extension == QLatin1String("scptd"))
        co_return co_await makeAppleScriptItem(url);
    // No await on this path: the item is ready as soon as the coroutine runs.
    co_return makeFileItem(url, inferDockItemKind(url));
}

void setRootVolumeNameSourceForTesting(RootVolumeNameSource source)
{
    rootVolumeNameSource() = std::move(source);
}

} // namespace lumarel
