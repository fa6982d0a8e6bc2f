/*
 * Exports media items to files: trimmed items are encoded as clips, the others copied whole. Each
 * export is a task that runs one job, relays its progress, reports one final status and then
 * deletes itself. The save panel path asks for a destination and shows progress and failures. The
 * drag path keeps a map of temporary clips, keyed by what decides their content, and offers a clip
 * only once it is ready; the set of prepared keys decides which clips outlast their removal
 * timers.
 */
#include "media/MediaExportService.h"

#include "media/MediaClipRange.h"
#include "platform/AlertPresenter.h"
#include "platform/Bookmarks.h"
#include "platform/DataPaths.h"
#include "platform/FileDialogPresenter.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QUuid>

namespace lumarel {

namespace {

bool isVideo(const DockItem& item)
{
    return item.mediaContentKind == MediaContentKind::video;
}

// Exactly the three clip settings and the file, as it was last written, decide what a clip holds.
QString dragClipKey(const DockItem& item, const QString& sourcePath)
{
    // Seventeen significant digits tell any two different doubles apart, so the smallest change of
    // a clip time gives a new key. The dash keeps an absent time distinct from a stored 0.
    auto number = [](const std::optional<double>& value) {
        return value ? QString::number(*value, 'g', 17) : QStringLiteral("-");
    };
    // Writing the source anew changes this time and with it the key, so a clip made from the older
    // content is no longer found.
    const QDateTime modified = QFileInfo(sourcePath).lastModified();
    return item.id.toString() + QLatin1Char('|') + sourcePath + QLatin1Char('|')
        + QString::number(modified.isValid() ? modified.toMSecsSinceEpoch() : 0) + QLatin1Char('|')
        + number(item.mediaStartTime) + QLatin1Char('|') + number(item.mediaEndTime) + QLatin1Char('|')
        + (isVideo(item) ? u'v' : u'a');
}

} // namespace

Error MediaExportError::make(Code code)
{
    switch (code) {
    case fileUnavailable:
        return {domain, code,
            QCoreApplication::translate(
                "MediaExportError", "The media file could not be found or accessed.")};
    case invalidRange:
        return {domain, code,
            QCoreApplication::translate("MediaExportError", "The configured clip range is invalid.")};
    case exportUnavailable:
        return {domain, code,
            QCoreApplication::translate("MediaExportError", "This media format cannot be exported.")};
    case exportFailed:
        return {domain, code,
            QCoreApplication::translate("MediaExportError", "The media clip could not be exported.")};
    }
    return {domain, code, {}};
}

// ---- one export

MediaExportTask::MediaExportTask(QString destination, QObject* parent)
    : QObject(parent)
    , m_destination(std::move(destination))
{ }

// While runClip still waits for the probe there is no job, and only the flag is set; runClip reads
// it when the probe returns. Once a job runs, the task ends through the job's own signal and not
// here.
void MediaExportTask::cancel()
{
    if (isFinished())
        return;
    m_cancelled = true;
    if (m_job)
        m_job->cancel(); // its `finished` ends this task
}

// The first status wins and later calls return at the top. Status and error text are stored before
// the signal goes out, because listeners read them from the task. Deletion is deferred so that the
// task still exists while they do; nobody may use the pointer after that.
void MediaExportTask::finish(Status status, const QString& errorDescription)
{
    if (isFinished())
        return;
    m_status = status;
    m_errorDescription = errorDescription;
    if (status == Status::succeeded && m_progress < 1) {
        m_progress = 1;
        Q_EMIT progressChanged(1);
    }
    Q_EMIT finished(status);
    deleteLater();
}

// Must come before the job is started, so that no progress or end of the job is missed. From here
// on the job's end is the task's end.
void MediaExportTask::attach(MediaExportJob* job)
{
    m_job = job;
    connect(job, &MediaExportJob::progressChanged, this, [this](double fraction) {
        m_progress = fraction;
        Q_EMIT progressChanged(fraction);
    });
    connect(job, &MediaExportJob::finished, this,
        [this, job](MediaExportJob::Status status) { finish(status, job->errorDescription()); });
}

void MediaExportTask::runCopy(const QString& sourcePath)
{
    auto* job = new MediaExportJob(this);
    attach(job);
    job->startCopy(sourcePath, m_destination);
}

// The item is taken by value because the coroutine goes on after its caller has returned, when a
// reference might be dead. The checks run from cheap to costly: bookmark, probe, range, stream,
// and only then is a job created.
QCoro::Task<> MediaExportTask::runClip(DockItem item, bool mayReplaceSource)
{
    QPointer<MediaExportTask> self(this);
    const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item);
    if (!resolved) {
        finish(Status::failed, MediaExportError::make(MediaExportError::fileUnavailable).message);
        co_return;
    }
    const QString source = resolved->url.toLocalFile();
    const bool accessing = Bookmarks::startAccessingSecurityScopedResource(source);
    auto release = qScopeGuard([&] {
        if (accessing)
            Bookmarks::stopAccessingSecurityScopedResource(source);
    });

    const Result<MediaInfo> probe = co_await probeMedia(source);
    // The task may have been destroyed during the wait; in that case no member may be touched, not
    // even to finish.
    if (!self)
        co_return;
    // Tested before the probe's own result, so that an export cancelled during a failing probe
    // ends as cancelled and shows no error.
    if (m_cancelled) {
        finish(Status::cancelled);
        co_return;
    }
    if (!probe) {
        finish(Status::failed, probe.error());
        co_return;
    }
    // The probe has to come first, since an absent end means the file's duration and a later end
    // is cut to it.
    const std::optional<MediaClipRange::Seconds> range = MediaClipRange::forExport(item, probe->duration);
    if (!range) {
        finish(Status::failed, MediaExportError::make(MediaExportError::invalidRange).message);
        co_return;
    }
    // An audio clip needs sound, a movie needs pictures.
    const bool video = isVideo(item);
    if (!probe->hasStream(video ? QStringLiteral("video") : QStringLiteral("audio"))) {
        finish(Status::failed, MediaExportError::make(MediaExportError::exportUnavailable).message);
        co_return;
    }
    auto* job = new MediaExportJob(this);
    attach(job);
    job->startClip(source, m_destination, range->start, range->end,
        video ? MediaClipFormat::quickTimeMovie : MediaClipFormat::m4aAudio, mayReplaceSource);
}

// ---- the service

MediaExportService::MediaExportService(AlertPresenter& alerts, FileDialogPresenter& dialogs, QObject* parent)
    : QObject(parent)
    , m_alerts(alerts)
    , m_dialogs(dialogs)
{ }

MediaExportService::~MediaExportService()
{
    // Clips made for drags do not outlive the program. Cancelling a clip still being made finishes it at
    // once, and its end would take it out of the map being walked: the map is taken out first, and the
    // tasks no longer tell this service.
    const std::map<QString, DragClip> clips = std::exchange(m_dragClips, {});
    for (const auto& [key, clip] : clips) {
        if (clip.task) {
            clip.task->disconnect(this);
            clip.task->cancel();
        }
        removeTemporaryExport(clip.path);
    }
}

// Characters are replaced one for one before trimming: "Live: A/B" becomes "Live- A-B Clip.m4a"
// for audio, and a line break at the end of a title turns into a dash that trimming leaves in
// place. A blank title gives "Media Clip" with the extension.
QString MediaExportService::defaultClipFileName(const DockItem& item)
{
    QString name;
    name.reserve(item.title.size());
    for (const QChar c : item.title) {
        const bool separator = c == u'/' || c == u':' || c.category() == QChar::Other_Control
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        name.append(separator ? QChar(u'-') : c);
    }
    name = name.trimmed();
    name = name.isEmpty() ? QStringLiteral("Media Clip") : name + QStringLiteral(" Clip");
    return name + (isVideo(item) ? QStringLiteral(".mov") : QStringLiteral(".m4a"));
}

QString MediaExportService::temporaryExportFolder()
{
    const QString base = DataPaths::privateTemp();
    return base.isEmpty() ? QString() : base + QStringLiteral("/Lumarel Media Exports");
}

Result<QString> MediaExportService::makeTemporaryExportURL(const DockItem& item)
{
    const QString base = temporaryExportFolder();
    // Its own folder, so that the dropped file carries the clip's name.
    const QString folder
        = base + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The base is tested and not the folder, which is never empty: without a base it would be a
    // path directly under the root. The test comes first, so mkpath is not tried there.
    if (base.isEmpty() || !QDir().mkpath(folder))
        return fail(QCoreApplication::translate(
            "MediaExportService", "The folder for exported clips could not be created."));
    return folder + QLatin1Char('/') + defaultClipFileName(item);
}

// An empty path stands for an entry that has no clip yet. The folder is removed with rmdir, which
// takes only an empty directory, so anything else lying in it keeps it alive.
void MediaExportService::removeTemporaryExport(const QString& path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
    QDir().rmdir(QFileInfo(path).absolutePath());
}

// The service is the task's parent, but the task deletes itself after it has finished, so a caller
// must not keep the plain pointer beyond that.
MediaExportTask* MediaExportService::exportClip(
    const DockItem& item, const QString& destinationPath, bool mayReplaceSource)
{
    auto* task = new MediaExportTask(destinationPath, this);
    task->runClip(item, mayReplaceSource);
    return task;
}

MediaExportTask* MediaExportService::exportFile(const DockItem& item, const QString& destinationPath)
{
    auto* task = new MediaExportTask(destinationPath, this);
    const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item);
    if (!resolved) {
        // Failing through the event loop gives the caller time to connect to the returned task; a
        // direct call would emit the signal before anyone listens.
        QTimer::singleShot(0, task, [task] {
            task->finish(MediaExportTask::Status::failed,
                MediaExportError::make(MediaExportError::fileUnavailable).message);
        });
        return task;
    }
    task->runCopy(resolved->url.toLocalFile());
    return task;
}

void MediaExportService::showExportFailure(const QString& message)
{
    m_alerts.presentWarning(tr("Media Could Not Be Exported"), message);
}

Alert MediaExportService::replacingSourceQuestion(const QString& sourcePath)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Replace the Original Media File?");
    alert.informativeText
        = tr("The clip would take the place of “%1”, the file it is made from. The rest of the file is lost.")
              .arg(QFileInfo(sourcePath).fileName());
    // The order matters: the answer is the button's index, and exportWithSavePanel goes ahead only
    // on 1, "Replace".
    alert.buttons = {tr("Cancel"), tr("Replace")};
    return alert;
}

// The bookmark is resolved before the panel opens, so an unreachable file is reported without
// asking for a destination first. The callbacks hold copies of the item and paths, as the answers
// may come after this method has returned. sourceReplaced is called only when a clip has
// successfully taken the place of its own source.
void MediaExportService::exportWithSavePanel(const DockItem& item, std::function<void()> sourceReplaced)
{
    const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item);
    if (!resolved) {
        showExportFailure(MediaExportError::make(MediaExportError::fileUnavailable).message);
        return;
    }
    const bool trimmed = item.isTrimmedLocalMedia();
    FileDialogPresenter::SavePanel panel;
    panel.title = trimmed ? tr("Export Media Clip") : tr("Export Media File");
    panel.prompt = tr("Export");
    panel.proposedName = trimmed ? defaultClipFileName(item) : resolved->url.fileName();
    showSavePanelFor(this, m_dialogs, panel,
        [this, item, source = resolved->url.toLocalFile(), title = panel.title,
            sourceReplaced = std::move(sourceReplaced)](const std::optional<QString>& destination) {
            if (!destination || destination->isEmpty())
                return;
            // The save panel's own question is about replacing a file, not about losing the clip's source.
            if (item.isTrimmedLocalMedia() && MediaExportJob::isSameFile(source, *destination)) {
                presentFor(this, m_alerts, replacingSourceQuestion(source),
                    [this, item, destination = *destination, title, sourceReplaced](int answer) {
                        if (answer == 1)
                            startSavePanelExport(item, destination, true, title, sourceReplaced);
                    });
                return;
            }
            // No leave to replace the source is given on this path, as the question above was not
            // put.
            startSavePanelExport(item, *destination, false, title);
        });
}

void MediaExportService::startSavePanelExport(const DockItem& item, const QString& destination,
    bool replacesSource, const QString& title, std::function<void()> sourceReplaced)
{
    MediaExportTask* task = item.isTrimmedLocalMedia() ? exportClip(item, destination, replacesSource)
                                                       : exportFile(item, destination);
    QPointer<QProgressDialog> progress;
    // A progress dialog is a widget and needs a QApplication; under a plain core application the
    // export runs without a window.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        progress = new QProgressDialog(
            tr("Exporting “%1”…").arg(QFileInfo(destination).fileName()), tr("Cancel"), 0, 1000);
        progress->setWindowTitle(title);
        progress->setAttribute(Qt::WA_DeleteOnClose);
        progress->setMinimumDuration(500);
        // Reaching 1000 neither closes nor resets the dialog; it stays until the task reports its
        // end, which may come later than full progress.
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        connect(progress, &QProgressDialog::canceled, task, &MediaExportTask::cancel);
        // An export that goes unfinished (the program quits) takes its window with it.
        connect(task, &QObject::destroyed, progress, &QWidget::close);
        connect(task, &MediaExportTask::progressChanged, progress,
            [progress](double fraction) { progress->setValue(int(fraction * 1000)); });
    }
    connect(task, &MediaExportTask::finished, this,
        [this, task, progress, replacesSource, sourceReplaced = std::move(sourceReplaced)](
            MediaExportTask::Status status) {
            // Closing a QProgressDialog emits canceled, which leads to the task's cancel. The task
            // has its final status by now, so that call returns without effect.
            if (progress)
                progress->close();
            // A cancelled export matches neither branch: the user asked for it and gets no alert.
            if (status == MediaExportTask::Status::failed)
                showExportFailure(task->errorDescription());
            else if (status == MediaExportTask::Status::succeeded && replacesSource && sourceReplaced)
                sourceReplaced();
        });
}

// Answers at once and never waits for an encoder. An untrimmed item gives its own file; a trimmed
// one gives a finished clip or, failing that, nothing while the clip is started for a later drag.
std::optional<QUrl> MediaExportService::dragURL(const DockItem& item)
{
    if (item.kind != DockItemKind::media || !item.isLocalMediaFile())
        return std::nullopt;
    const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item);
    if (!resolved)
        return std::nullopt;
    if (!item.isTrimmedLocalMedia())
        return resolved->url;

    const QString key = dragClipKey(item, resolved->url.toLocalFile());
    const auto found = m_dragClips.find(key);
    if (found != m_dragClips.end() && found->second.ready && QFileInfo::exists(found->second.path)) {
        // Each use restarts the countdown, so the receiver has the full lifetime to read the file
        // after the latest drag.
        scheduleTemporaryExportRemoval(key);
        return QUrl::fromLocalFile(found->second.path);
    }
    startDragClip(item, key);
    // The whole file would hand the receiver other content than the item plays: nothing until the
    // clip is made.
    return std::nullopt;
}

// Expects the full list of items on each call: a clip prepared earlier whose key is not among them
// counts as no longer wanted. An edited clip time gives a new key, so the old clip is scheduled
// for removal and a new one started.
void MediaExportService::prepareDragClips(const QList<DockItem>& items)
{
    QSet<QString> wanted;
    for (const DockItem& item : items) {
        if (item.kind != DockItemKind::media || !item.isLocalMediaFile() || !item.isTrimmedLocalMedia())
            continue;
        const std::optional<ResolvedBookmarkResult> resolved = DockItem::resolveBookmark(item);
        if (!resolved)
            continue;
        const QString key = dragClipKey(item, resolved->url.toLocalFile());
        wanted.insert(key);
        startDragClip(item, key);
    }
    // Clips of items that changed or went are kept only as long as one made for a drag.
    for (const QString& key : std::as_const(m_preparedDragClips))
        if (!wanted.contains(key) && m_dragClips.count(key))
            scheduleTemporaryExportRemoval(key);
    // Replaced only after the loop above, which needs the previous set to find the clips that
    // dropped out.
    m_preparedDragClips = wanted;
    // A clip that is wanted again loses the countdown that an earlier drag or an earlier list had
    // started.
    for (const QString& key : std::as_const(wanted))
        if (const auto found = m_dragClips.find(key); found != m_dragClips.end() && found->second.removal)
            found->second.removal->stop();
}

// Can be called repeatedly: a clip being made, or ready with its file still on disk, is left
// alone. If the file has vanished, the entry is reset and the clip made again under a new path.
void MediaExportService::startDragClip(const DockItem& item, const QString& key)
{
    DragClip& clip = m_dragClips[key];
    if (clip.task || (clip.ready && QFileInfo::exists(clip.path)))
        return;
    removeTemporaryExport(clip.path);
    clip.ready = false;
    const Result<QString> path = makeTemporaryExportURL(item);
    if (!path) {
        m_dragClips.erase(key);
        return;
    }
    clip.path = *path;
    clip.task = exportClip(item, *path);
    connect(clip.task, &MediaExportTask::finished, this, [this, key](MediaExportTask::Status status) {
        // Looked up again by key, since the entry may have left the map while the clip was being
        // made.
        const auto found = m_dragClips.find(key);
        if (found == m_dragClips.end())
            return;
        if (status == MediaExportTask::Status::succeeded) {
            // Set only on success, so dragURL does not offer a half-written file. A clip outside
            // the prepared set starts its countdown right away.
            found->second.ready = true;
            if (!m_preparedDragClips.contains(key))
                scheduleTemporaryExportRemoval(key);
        } else {
            // After a failure or a cancel the leftovers and the entry go, so the next request for
            // this key starts from nothing.
            removeTemporaryExport(found->second.path);
            if (found->second.removal)
                found->second.removal->deleteLater();
            m_dragClips.erase(found);
        }
    });
}

// The key must already be in the map, because operator[] would otherwise add an empty entry; the
// callers check this first. Each entry has one timer, created on first use and restarted by later
// calls, so removals do not pile up.
void MediaExportService::scheduleTemporaryExportRemoval(const QString& key)
{
    DragClip& clip = m_dragClips[key];
    if (!clip.removal) {
        clip.removal = new QTimer(this);
        clip.removal->setSingleShot(true);
        connect(clip.removal, &QTimer::timeout, this, [this, key] {
            const auto found = m_dragClips.find(key);
            // A clip of an item the program still shows stays for its next drag.
            if (found == m_dragClips.end() || m_preparedDragClips.contains(key))
                return;
            removeTemporaryExport(found->second.path);
            // Deleted later and not at once, because this code runs inside the timer's own signal.
            found->second.removal->deleteLater();
            m_dragClips.erase(found);
        });
    }
    clip.removal->start(temporaryExportLifetimeMs);
}

} // namespace lumarel
