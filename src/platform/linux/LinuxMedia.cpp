/*
 * Plays media through Qt and gives the heavier work to ffprobe and ffmpeg, run as child processes.
 * The player turns QMediaPlayer's signals into its own and adds a clip end on top. probeMedia is a
 * coroutine that reads ffprobe's JSON into a MediaInfo. An export job writes to a temporary file
 * beside the destination, either by a block copy on a worker thread or through ffmpeg, and
 * finish() then renames that file over the destination or removes it. The job's state changes in
 * the object's own thread; the copy reports to it through queued calls.
 */
#include "platform/Media.h"

#include <QAudioOutput>
#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QVideoWidget>
#include <QtConcurrent>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace lumarel {

namespace {

// Limits the wait for ffprobe to finish; the time it takes to start is not counted.
constexpr int probeTimeoutMs = 30000;

// Gives an empty string when the program is not on PATH; the callers turn that into an error
// before they start anything.
QString tool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// ffmpeg reads a plain path as a protocol when it has a colon before a slash; "file:" says what it is.
QString fileArgument(const QString& path)
{
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

// Six decimals keep microseconds, and the 'f' format avoids an exponent: 0.00001 becomes
// "0.000010", not "1e-05".
QString secondsArgument(double seconds)
{
    return QString::number(seconds, 'f', 6);
}

// Plays through Qt Multimedia. The clip end is kept by a precise timer armed from each position
// report, so the pause lands within a few milliseconds even though positions arrive every 100 ms;
// the position is then set exactly to the end.
class QtMediaPlayer final : public MediaPlayer
{
public:
    QtMediaPlayer()
    {
        m_player.setAudioOutput(&m_output);
        m_endTimer.setSingleShot(true);
        m_endTimer.setTimerType(Qt::PreciseTimer);
        connect(&m_endTimer, &QTimer::timeout, this, [this] { reachClipEnd(); });
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            switch (status) {
            case QMediaPlayer::LoadedMedia:
                // Qt can report LoadedMedia again for the same source, for instance after a stop,
                // so the flag lets loaded() go out once per load.
                if (!m_loaded) {
                    m_loaded = true;
                    Q_EMIT loaded();
                    // Seeking in the same turn as the load is ignored by the GStreamer back end.
                    if (m_pendingStart)
                        QTimer::singleShot(0, this, [this] {
                            // Taking the value here, not when the call is queued, lets a pause()
                            // in between withdraw the start.
                            if (const auto start = std::exchange(m_pendingStart, std::nullopt))
                                playFrom(*start);
                        });
                }
                break;
            case QMediaPlayer::EndOfMedia:
                m_endTimer.stop();
                Q_EMIT endOfMedia();
                break;
            case QMediaPlayer::InvalidMedia:
                // InvalidMedia and errorOccurred can both come for one bad file; m_failed lets the
                // first through and holds back the rest until the next load().
                if (!m_failed) {
                    m_failed = true;
                    Q_EMIT failed(m_player.errorString().isEmpty() ? tr("The media file cannot be played.")
                                                                   : m_player.errorString());
                }
                break;
            default:
                break;
            }
        });
        connect(
            &m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
                if (!m_failed) {
                    m_failed = true;
                    Q_EMIT failed(text.isEmpty() ? tr("The media file cannot be played.") : text);
                }
            });
        connect(&m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
            positionReported(ms);
            Q_EMIT positionChanged(ms);
        });
        connect(
            &m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
                // The clip timer counts real time, so it has to stop with playback and be armed
                // again from the current position when playback resumes.
                const bool playing = state == QMediaPlayer::PlayingState;
                if (!playing)
                    m_endTimer.stop();
                else
                    armClipEnd(m_player.position());
                Q_EMIT playingChanged(playing);
            });
    }

    void load(const QUrl& file) override
    {
        // Cleared before setSource(), which may send status signals for the new file before it
        // returns.
        m_loaded = false;
        m_failed = false;
        m_player.setSource(file);
    }
    bool isLoaded() const override { return m_loaded; }
    qint64 duration() const override { return m_player.duration(); }
    void setVolume(double volume) override { m_output.setVolume(float(volume)); }
    // Works during playback too: the timer for the old end is dropped and a new one armed from the
    // current position. An end that already lies behind that position arms nothing, and no value
    // lets the file play to its own end.
    void setClipEnd(std::optional<qint64> endMs) override
    {
        m_clipEnd = endMs;
        m_endTimer.stop();
        if (isPlaying())
            armClipEnd(m_player.position());
    }
    // Before the file is loaded this only remembers the position, and the last call wins; the
    // LoadedMedia handler starts from it later.
    void playFrom(qint64 ms) override
    {
        if (!m_loaded) {
            m_pendingStart = ms;
            return;
        }
        // Goes ahead of setPosition() so that the report it causes is compared with the target and
        // not with where playback was.
        m_lastPosition = ms;
        m_atClipEnd = false;
        m_player.setPosition(ms);
        m_player.play();
        armClipEnd(ms);
    }
    void play() override
    {
        // Lets playback go on past an end already reached; while the flag is set, neither the
        // timer nor a position report acts.
        m_atClipEnd = false;
        m_player.play();
    }
    void pause() override
    {
        // Also drops a start still waiting for the load, so that the file does not begin to play
        // after the pause.
        m_pendingStart.reset();
        m_endTimer.stop();
        m_player.pause();
    }
    void setPosition(qint64 ms) override
    {
        m_atClipEnd = false;
        m_lastPosition = ms;
        m_player.setPosition(ms);
    }
    qint64 position() const override { return m_player.position(); }
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }
    void setVideoOutput(QVideoWidget* widget) override { m_player.setVideoOutput(widget); }

private:
    // The end pauses playback that runs into it, not playback that the user resumed beyond it.
    void positionReported(qint64 ms)
    {
        // The previous position tells a crossing from a place already beyond the end. With an end
        // at 5000, a report of 5020 after 4920 ends the clip, while 5120 after 5020 does not.
        const qint64 previous = std::exchange(m_lastPosition, ms);
        if (!m_clipEnd || !isPlaying() || m_atClipEnd)
            return;
        if (previous < *m_clipEnd && ms >= *m_clipEnd)
            reachClipEnd();
        else
            armClipEnd(ms);
    }

    // Starts the timer with the distance left, or restarts it if it runs: from 4900 with an end at
    // 5000 it fires after 100 ms. At or past the end it does nothing, so playback resumed there is
    // not stopped at once.
    void armClipEnd(qint64 from)
    {
        if (!m_clipEnd || from >= *m_clipEnd || !isPlaying() || m_atClipEnd)
            return;
        // The cap of 86,400,000 ms keeps the value within an int; with more than a day left, later
        // position reports arm the timer again before it fires.
        m_endTimer.start(int(std::min<qint64>(*m_clipEnd - from, 24 * 3600 * 1000)));
    }

    void reachClipEnd()
    {
        // Reported once: a position report still under way must not end it again.
        if (!m_clipEnd || m_atClipEnd)
            return;
        // Set before pause() and setPosition(), whose signals can lead back into
        // positionReported() while they run.
        m_atClipEnd = true;
        m_endTimer.stop();
        m_player.pause();
        // Leaves the last position at the end itself, not below it, so that playback resumed from
        // here does not count as running into the end again.
        m_lastPosition = *m_clipEnd;
        m_player.setPosition(*m_clipEnd);
        Q_EMIT clipEndReached();
    }

    QMediaPlayer m_player;
    QAudioOutput m_output;
    QTimer m_endTimer;
    std::optional<qint64> m_clipEnd;
    std::optional<qint64> m_pendingStart;
    qint64 m_lastPosition = 0;
    bool m_loaded = false;
    bool m_failed = false;
    // True from reaching the clip end until the next playFrom(), play() or setPosition().
    bool m_atClipEnd = false;
};

// Keeps at most the last three non-empty lines: of five lines, mid(2) gives the third to the
// fifth. With fewer than three the start index would be negative, hence the lower bound of 0. No
// output gives an empty text, for which the callers put a general message.
QString lastErrorLines(const QByteArray& output)
{
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(QLatin1Char('\n')).trimmed();
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// A stream with an empty codec name still counts, because the test is for a value and not for
// text.
bool MediaInfo::hasStream(const QString& type) const
{
    return codecName(type).has_value();
}

// Searches in the order ffprobe listed the streams, so the first of a type wins; nullopt means
// there is no such stream.
std::optional<QString> MediaInfo::codecName(const QString& type) const
{
    for (const MediaStreamInfo& stream : streams)
        if (stream.type == type)
            return stream.codecName;
    return std::nullopt;
}

// The path is taken by value: the coroutine goes on after the calling expression has ended, when a
// reference could dangle. A missing ffprobe, a failed start, a timeout and a bad exit come back as
// a failed Result with a text for the user.
QCoro::Task<Result<MediaInfo>> probeMedia(QString path)
{
    const QString ffprobe = tool(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        co_return fail(QObject::tr("ffprobe is not installed."));
    QProcess process;
    process.setProgram(ffprobe);
    process.setArguments({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
        QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
        fileArgument(path)});
    auto coro = qCoro(process);
    if (!co_await coro.start())
        co_return fail(process.errorString());
    if (!co_await coro.waitForFinished(std::chrono::milliseconds(probeTimeoutMs))) {
        // A QProcess should not be destroyed while its program runs, so the kill is followed by a
        // short wait before the coroutine frame goes.
        process.kill();
        process.waitForFinished(1000);
        co_return fail(QObject::tr("Reading the media file took too long."));
    }
    const QByteArray errors = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString text = lastErrorLines(errors);
        co_return fail(text.isEmpty() ? QObject::tr("The media file could not be read.") : text);
    }
    // Output that is not JSON gives an empty object. The result is then a MediaInfo without
    // streams and with a NaN duration, not a failure.
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    MediaInfo info;
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    info.formatName = format.value(QStringLiteral("format_name")).toString();
    bool ok = false;
    // ffprobe writes the duration as a string, such as "12.500000". If it is missing or not a
    // number, info.duration becomes NaN, which has to be tested with std::isnan because it equals
    // nothing.
    const double duration = format.value(QStringLiteral("duration")).toString().toDouble(&ok);
    info.duration = ok ? duration : std::nan("");
    for (const QJsonValue& value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        info.streams.append({stream.value(QStringLiteral("codec_type")).toString(),
            stream.value(QStringLiteral("codec_name")).toString()});
    }
    co_return info;
}

std::unique_ptr<MediaPlayer> MediaPlayer::create()
{
    return std::make_unique<QtMediaPlayer>();
}

MediaExportJob::MediaExportJob(QObject* parent)
    : QObject(parent)
{ }

// A job destroyed while it runs stops its writer first and removes the temporary after that;
// finished() is not emitted. After a normal end there is nothing left to do, since finish() has
// dealt with the temporary.
MediaExportJob::~MediaExportJob()
{
    if (m_status == Status::running) {
        if (m_cancelCopy)
            *m_cancelCopy = true;
        if (m_process) {
            // Without this, the end of the killed process would call the job's handlers in the
            // middle of its destruction.
            m_process->disconnect(this);
            m_process->kill();
            m_process->waitForFinished(2000);
        }
        // The worker posts its reports to this object, so it must be done before the object goes.
        // If no copy was started, this returns at once.
        m_copy.waitForFinished();
        if (!m_temporary.isEmpty())
            QFile::remove(m_temporary);
    }
}

// Builds the ffmpeg call. -ss stands before -i, so ffmpeg seeks in the input instead of decoding
// up to the start, and -t takes a length, not an end: 10 to 12.5 gives "10.000000" and "2.500000".
// -y is needed because the temporary output file already exists.
QStringList MediaExportJob::clipArguments(
    const QString& sourcePath, const QString& outputPath, double start, double end, MediaClipFormat format)
{
    QStringList arguments {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
        QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-ss"),
        secondsArgument(start), QStringLiteral("-i"), fileArgument(sourcePath), QStringLiteral("-t"),
        secondsArgument(end - start)};
    if (format == MediaClipFormat::m4aAudio) {
        // The map has no question mark, so a source without audio makes ffmpeg fail instead of
        // writing an empty clip. The container is named with -f because the temporary's ".part"
        // ending tells ffmpeg nothing.
        arguments << QStringLiteral("-map") << QStringLiteral("0:a:0") << QStringLiteral("-vn")
                  << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                  << QStringLiteral("256k") << QStringLiteral("-f") << QStringLiteral("ipod");
    } else {
        // Here the audio map ends in a question mark: a silent video is exported without an audio
        // track.
        arguments << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
                  << QStringLiteral("0:a:0?") << QStringLiteral("-c:v") << QStringLiteral("libx264")
                  << QStringLiteral("-crf") << QStringLiteral("18") << QStringLiteral("-pix_fmt")
                  << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac")
                  << QStringLiteral("-b:a") << QStringLiteral("256k") << QStringLiteral("-f")
                  << QStringLiteral("mov");
    }
    // Progress goes to standard output as key=value lines for readProgress(), which leaves
    // standard error to the messages that lastErrorLines() picks from. The output path has to come
    // after the options that apply to it.
    arguments << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-nostats")
              << fileArgument(outputPath);
    return arguments;
}

QString MediaExportJob::sourceReplacementRefusal()
{
    return tr("The clip would replace the media file it is made from.");
}

// Compares device and inode, so two paths that reach one file through a symbolic or hard link
// count as the same. If either path cannot be read, as with a destination that does not exist yet,
// the answer is false.
bool MediaExportJob::isSameFile(const QString& a, const QString& b)
{
    struct stat first = {};
    struct stat second = {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0
        || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Marks the job as running and creates the file the writer fills. On failure finish() has already
// run when this returns false, so finished() is emitted from inside the start call and the caller
// just returns.
bool MediaExportJob::prepareTemporary()
{
    m_status = Status::running;
    const QFileInfo destination(m_destination);
    // The file lies in the destination's own folder because rename() cannot move between file
    // systems. For "clip.mov" the name looks like ".clip.mov.a1B2c3.part".
    QTemporaryFile temporary(destination.absolutePath() + QStringLiteral("/.") + destination.fileName()
        + QStringLiteral(".XXXXXX.part"));
    // The file must outlive this local object; from here on finish() or the destructor removes it.
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        finish(Status::failed, temporary.errorString());
        return false;
    }
    m_temporary = temporary.fileName();
    temporary.close();
    return true;
}

void MediaExportJob::startCopy(const QString& sourcePath, const QString& destinationPath)
{
    m_destination = destinationPath;
    if (isSameFile(sourcePath, destinationPath)) {
        // Copying a file onto itself: it already holds exactly the bytes asked for.
        QTimer::singleShot(0, this, [this] { finish(Status::succeeded); });
        return;
    }
    if (!prepareTemporary())
        return;
    m_cancelCopy = std::make_shared<std::atomic_bool>(false);
    const QString temporaryPath = m_temporary;
    // The worker holds its own share of the flag, and it works on copies of the paths, so it reads
    // no member of the job while it runs.
    std::shared_ptr<std::atomic_bool> cancelled = m_cancelCopy;
    m_copy = QtConcurrent::run([this, sourcePath, temporaryPath, cancelled] {
        QFile source(sourcePath);
        QFile target(temporaryPath);
        QString error;
        if (!source.open(QIODevice::ReadOnly))
            error = source.errorString();
        else if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            error = target.errorString();
        // At least 1, so that the division below cannot be by zero. An empty source ends the loop
        // at its first read and still succeeds.
        const qint64 total = std::max<qint64>(1, source.size());
        qint64 written = 0;
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        while (error.isEmpty() && !*cancelled) {
            const qint64 read = source.read(buffer.data(), buffer.size());
            if (read < 0) {
                error = source.errorString();
                break;
            }
            if (read == 0)
                break;
            if (target.write(buffer.constData(), read) != read) {
                error = target.errorString();
                break;
            }
            written += read;
            // After the first full block of a 4 MiB file this is 0.25. The member is set in the
            // queued call, in the job's own thread, not here.
            const double fraction = double(written) / double(total);
            QMetaObject::invokeMethod(
                this,
                [this, fraction] {
                    m_progress = fraction;
                    Q_EMIT progressChanged(fraction);
                },
                Qt::QueuedConnection);
        }
        // QFile buffers writes, so a full disk may show up only when the last bytes are flushed.
        if (error.isEmpty() && !target.flush())
            error = target.errorString();
        target.close();
        // Read once, after the file is closed. A cancel that comes later than this no longer
        // changes the outcome, and a cancel seen here takes precedence over an error.
        const bool wasCancelled = *cancelled;
        QMetaObject::invokeMethod(
            this,
            [this, error, wasCancelled] {
                if (wasCancelled)
                    finish(Status::cancelled);
                else if (!error.isEmpty())
                    finish(Status::failed, error);
                else
                    finish(Status::succeeded);
            },
            Qt::QueuedConnection);
    });
}

// True when the destination is the source itself and the caller did not allow that. startClip()
// asks before any work, finish() again before the rename.
bool MediaExportJob::replacesSourceUnasked() const
{
    return !m_mayReplaceSource && isSameFile(m_source, m_destination);
}

void MediaExportJob::startClip(const QString& sourcePath, const QString& destinationPath, double start,
    double end, MediaClipFormat format, bool mayReplaceSource)
{
    m_source = sourcePath;
    m_destination = destinationPath;
    m_mayReplaceSource = mayReplaceSource;
    // The lower bound keeps readProgress() from dividing by zero when start and end are equal.
    m_clipSeconds = std::max(end - start, 0.001);
    if (replacesSourceUnasked()) {
        QTimer::singleShot(0, this, [this] { finish(Status::failed, sourceReplacementRefusal()); });
        return;
    }
    const QString ffmpeg = tool(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        QTimer::singleShot(0, this, [this] { finish(Status::failed, tr("ffmpeg is not installed.")); });
        return;
    }
    if (!prepareTemporary())
        return;
    m_process = new QProcess(this);
    m_process->setProgram(ffmpeg);
    // ffmpeg writes to the temporary, so the source stays whole while it is read, even when the
    // clip is allowed to replace it.
    m_process->setArguments(clipArguments(sourcePath, m_temporary, start, end, format));
    connect(m_process, &QProcess::readyReadStandardOutput, this, &MediaExportJob::readProgress);
    connect(m_process, &QProcess::readyReadStandardError, this,
        [this] { m_errorOutput.append(m_process->readAllStandardError()); });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // After a failed start QProcess sends no finished signal, so the job has to end here.
        // Other errors, such as a crash, are followed by finished and handled there.
        if (error == QProcess::FailedToStart)
            finish(Status::failed, m_process->errorString());
    });
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
        if (m_status != Status::running)
            return;
        // Collects what arrived after the last readyRead signal; the line that explains the
        // failure is often the last one.
        m_errorOutput.append(m_process->readAllStandardError());
        if (exitStatus == QProcess::NormalExit && exitCode == 0) {
            finish(Status::succeeded);
            return;
        }
        const QString text = lastErrorLines(m_errorOutput);
        finish(Status::failed, text.isEmpty() ? tr("The media clip could not be encoded.") : text);
    });
    m_process->start();
}

// Output comes in arbitrary pieces, so an incomplete line stays in m_pendingOutput until its
// newline arrives. "out_time_us=50" followed by "0000" and a newline reads as 500000, which is
// 0.25 of a two-second clip.
void MediaExportJob::readProgress()
{
    m_pendingOutput.append(m_process->readAllStandardOutput());
    qsizetype newline;
    while ((newline = m_pendingOutput.indexOf('\n')) >= 0) {
        const QByteArray line = m_pendingOutput.left(newline).trimmed();
        m_pendingOutput.remove(0, newline + 1);
        if (!line.startsWith("out_time_us="))
            continue;
        bool ok = false;
        // The key with its equals sign is 12 characters long. A value that is not a number, such
        // as "N/A", or is negative is passed over.
        const qint64 microseconds = line.mid(12).toLongLong(&ok);
        if (!ok || microseconds < 0)
            continue;
        const double fraction = std::clamp(double(microseconds) / (m_clipSeconds * 1e6), 0.0, 1.0);
        // Progress is reported only when it grows, so listeners do not see it go back or repeat.
        if (fraction > m_progress) {
            m_progress = fraction;
            Q_EMIT progressChanged(fraction);
        }
    }
}

// A clip is finished before this returns, while a copy ends later, when its worker has seen the
// flag. On a job that is not running it does nothing.
void MediaExportJob::cancel()
{
    if (m_status != Status::running)
        return;
    if (m_cancelCopy) {
        // The copy notices between two blocks and reports back.
        *m_cancelCopy = true;
        return;
    }
    if (m_process) {
        // Disconnected first, or the killed process would report itself as a failed export. The
        // wait gives ffmpeg time to stop writing before finish() removes the temporary.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
    }
    finish(Status::cancelled);
}

// Ends the job once: the status leaves running here, so later calls return at the top. The calls
// back into itself below work because the status is still running at that point.
void MediaExportJob::finish(Status status, const QString& errorDescription)
{
    if (m_status != Status::running)
        return;
    // Checked again at the end: a link to the source may have taken the destination's name meanwhile.
    if (status == Status::succeeded && replacesSourceUnasked()) {
        // Going through the failure path also removes the temporary that is already written.
        finish(Status::failed, sourceReplacementRefusal());
        return;
    }
    if (status == Status::succeeded && !m_temporary.isEmpty()) {
        // Readable like any new file; the temporary was made private.
        QFile::setPermissions(m_temporary,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther);
        // rename() puts the complete file in place of an existing destination in one step, so a
        // reader sees the old file or the new one, not half of it.
        if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_destination).constData())
            != 0) {
            // Saved at once, because removing the temporary may change errno.
            const int error = errno;
            QFile::remove(m_temporary);
            m_temporary.clear();
            finish(Status::failed, errnoText(error));
            return;
        }
        m_temporary.clear();
    }
    // Reached with a temporary left only after a failure or a cancel; the destination is then
    // untouched.
    if (!m_temporary.isEmpty()) {
        QFile::remove(m_temporary);
        m_temporary.clear();
    }
    // Status and error text are set before the signals below, so that their receivers read the
    // final state.
    m_status = status;
    m_errorDescription = errorDescription;
    // A short clip may end before ffmpeg reported its full length; listeners still get 1, and get
    // it before finished().
    if (status == Status::succeeded && m_progress < 1) {
        m_progress = 1;
        Q_EMIT progressChanged(1);
    }
    Q_EMIT finished(status);
}

} // namespace lumarel
