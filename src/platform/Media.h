#pragma once

#include "platform/Result.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QProcess;
class QVideoWidget;

namespace lumarel {

// Playing, measuring and re-encoding media files: Qt Multimedia for playback, ffprobe and ffmpeg for
// durations and clips.

struct MediaStreamInfo
{
    QString type; // "audio", "video", …
    QString codecName; // as ffprobe names it: "aac", "h264", "pcm_s16le", …
};

struct MediaInfo
{
    double duration = 0; // seconds; not finite when the container does not say
    QString formatName; // ffprobe's, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    QList<MediaStreamInfo> streams;

    bool hasStream(const QString& type) const;
    // The codec of the first stream of that type.
    std::optional<QString> codecName(const QString& type) const;
};

// Reads a file's duration and streams with ffprobe, off the main thread, or says why it could not.
QCoro::Task<Result<MediaInfo>> probeMedia(QString path);

// One media file played between a clip start and an optional clip end. Main thread only.
class MediaPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Loads the file; `loaded` or `failed` follows.
    virtual void load(const QUrl& file) = 0;
    virtual bool isLoaded() const = 0;
    // Milliseconds; 0 until loaded.
    virtual qint64 duration() const = 0;
    // 0 to 1.
    virtual void setVolume(double volume) = 0;
    // Playback pauses when it reaches `endMs`, and the position is left exactly there; nothing plays to
    // the end of the file.
    virtual void setClipEnd(std::optional<qint64> endMs) = 0;
    // Seeks exactly to `ms` and plays; called before the file has loaded, it waits for it.
    virtual void playFrom(qint64 ms) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    virtual bool isPlaying() const = 0;
    // Where the pictures go; none for sound alone.
    virtual void setVideoOutput(QVideoWidget* widget) = 0;

    // A player on the desktop's default sound output.
    static std::unique_ptr<MediaPlayer> create();

Q_SIGNALS:
    void loaded();
    void failed(const QString& description);
    // Paused at the clip end.
    void clipEndReached();
    // Played to the end of the file.
    void endOfMedia();
    void positionChanged(qint64 ms);
    void playingChanged(bool playing);
};

using MediaPlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;

// What a media export writes.
enum class MediaClipFormat
{
    m4aAudio, // AAC in an MPEG-4 container
    quickTimeMovie, // H.264 and AAC in a QuickTime container
};

// Writes one export: a plain copy of a file, or a clip of it re-encoded by ffmpeg. The result goes to a
// hidden file beside the destination that replaces the destination only when it is complete, so a
// failed or cancelled export never leaves a partial file, and an export onto its own source reads the
// source to the end before the source is replaced. The copy runs on the thread pool, the encode in its
// own process: the main thread stays free. Main thread only; one run per job.
class MediaExportJob : public QObject
{
    Q_OBJECT
public:
    enum class Status
    {
        running,
        succeeded,
        failed,
        cancelled,
    };

    explicit MediaExportJob(QObject* parent = nullptr);
    ~MediaExportJob() override;

    void startCopy(const QString& sourcePath, const QString& destinationPath);
    // `start` and `end` in seconds, end greater than start. A destination that is the source file itself
    // (by any path or link) fails, unless `mayReplaceSource`: the user confirmed that the clip takes the
    // source's place.
    void startClip(const QString& sourcePath, const QString& destinationPath, double start, double end,
        MediaClipFormat format, bool mayReplaceSource = false);
    // Stops the work and removes what it wrote; `finished` follows with `cancelled`.
    void cancel();

    Status status() const { return m_status; }
    QString errorDescription() const { return m_errorDescription; }
    QString destinationPath() const { return m_destination; }
    double progress() const { return m_progress; }

    // The argument list of one clip encode (for the record and for tests).
    static QStringList clipArguments(const QString& sourcePath, const QString& outputPath, double start,
        double end, MediaClipFormat format);
    // True when both paths name the same file, through symbolic or hard links too.
    static bool isSameFile(const QString& a, const QString& b);
    // Why a clip was not written over its own source.
    static QString sourceReplacementRefusal();

Q_SIGNALS:
    // 0 to 1.
    void progressChanged(double fraction);
    void finished(lumarel::MediaExportJob::Status status);

private:
    bool prepareTemporary();
    bool replacesSourceUnasked() const;
    void finish(Status status, const QString& errorDescription = {});
    void readProgress();

    Status m_status = Status::running;
    QString m_source;
    QString m_destination;
    QString m_temporary;
    bool m_mayReplaceSource = true;
    QString m_errorDescription;
    double m_progress = 0;
    double m_clipSeconds = 0;
    QByteArray m_pendingOutput;
    QByteArray m_errorOutput;
    QProcess* m_process = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancelCopy;
    QFuture<void> m_copy;
};

} // namespace lumarel
