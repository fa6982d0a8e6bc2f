#pragma once

#include "model/DockItem.h"
#include "platform/Bookmarks.h"
#include "support/EventLoop.h"
#include "support/ModelBuilders.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace lumarel {

// Media for tests, made with ffmpeg at run time, and a sound server of the test's own whose only output
// is a null sink, so players run at real speed without a sound card.
namespace media_test {

// Runs `task` and keeps its result in `result` (which must outlive it); a plain lambda coroutine would
// lose its captures when the lambda goes.
template <typename T> QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T>* result)
{
    *result = co_await std::move(task);
}

inline bool hasFFmpeg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty();
}

inline bool runFFmpeg(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList {
            QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")}
            + arguments);
    return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// A 440 Hz sine tone of `seconds`, as WAV (or whatever the extension says).
inline bool makeTone(const QString& path, double seconds)
{
    return runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
        QStringLiteral("-ac"), QStringLiteral("2"), path});
}

// A small test-pattern video at 25 frames a second with a tone, H.264 and AAC in MP4.
inline bool makeTestVideo(const QString& path, double seconds)
{
    return runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds), QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=%1").arg(seconds),
        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
        QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"),
        path});
}

// A local media item whose bookmark points at `path`.
inline DockItem mediaItem(const QString& path,
    std::optional<MediaContentKind> content = MediaContentKind::audio,
    const QString& title = QStringLiteral("Clip"))
{
    DockItem item = makeItem(DockItemKind::media, title, path);
    item.mediaReferenceKind = MediaReferenceKind::localFile;
    item.mediaContentKind = content;
    if (const auto data = Bookmarks::bookmarkData(path, Bookmarks::Options::none).data)
        item.bookmarkDataBase64 = QString::fromLatin1(data->toBase64());
    return item;
}

// Starts once per test program, before any player exists, and ends with it. False when no sound
// server can be had here.
class NullSoundServer
{
public:
    static bool ensure()
    {
        static NullSoundServer server;
        return server.m_running;
    }

private:
    NullSoundServer()
    {
        const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (pulseaudio.isEmpty() || !m_dir.isValid())
            return;
        const QString socket = m_dir.path() + QStringLiteral("/native");
        qint64 pid = 0;
        QProcess launcher;
        launcher.setProgram(pulseaudio);
        launcher.setArguments(
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=10"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=0"), QStringLiteral("-L"),
                QStringLiteral("module-null-sink sink_name=null"), QStringLiteral("-L"),
                QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        launcher.setProcessEnvironment(env);
        launcher.setStandardErrorFile(QProcess::nullDevice());
        if (!launcher.startDetached(&pid))
            return;
        m_pid = pid;
        // Its socket shows that it listens; the bound only stops a server that never does.
        if (!waitUntil([&] { return QFile::exists(socket); }, 120000))
            return;
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        m_running = true;
    }
    ~NullSoundServer()
    {
        if (m_pid <= 0)
            return;
        ::kill(pid_t(m_pid), SIGTERM);
        // The server takes its socket out of the folder as it ends: a folder removed before that is left
        // behind. Past the event loop here (the program is ending), so a plain wait with a bound.
        const QDeadlineTimer deadline(10000);
        while (isRunning(m_pid) && !deadline.hasExpired())
            QThread::msleep(5);
    }

    // Not our child (it was started detached): an ended server may linger as a zombie until reaped.
    static bool isRunning(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        return end >= 0 && line.size() > end + 2 && line.at(end + 2) != 'Z';
    }

    QTemporaryDir m_dir;
    qint64 m_pid = 0;
    bool m_running = false;
};

} // namespace media_test

} // namespace lumarel
