#pragma once

#include "base/Error.h"
#include "model/DockItem.h"
#include "platform/Media.h"
#include "platform/Result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

class QTimer;

namespace lumarel {

class AlertPresenter;
struct Alert;
class FileDialogPresenter;

// Why an export could not be made: errors of this domain, one code per reason.
namespace MediaExportError {
inline const QString domain = QStringLiteral("Lumarel.MediaExportError");
enum Code
{
    fileUnavailable,
    invalidRange,
    exportUnavailable,
    exportFailed,
};
Error make(Code code);
} // namespace MediaExportError

// One export of an item, from finding its file to the finished destination: cancellable, with progress.
// Deletes itself a moment after it has finished.
class MediaExportTask : public QObject
{
    Q_OBJECT
public:
    using Status = MediaExportJob::Status;

    Status status() const { return m_status; }
    bool isFinished() const { return m_status != Status::running; }
    // The message for the user when it failed.
    QString errorDescription() const { return m_errorDescription; }
    double progress() const { return m_progress; }
    QString destinationPath() const { return m_destination; }
    // Stops the export; nothing of it is left at the destination.
    void cancel();

Q_SIGNALS:
    void progressChanged(double fraction);
    void finished(lumarel::MediaExportJob::Status status);

private:
    friend class MediaExportService;
    explicit MediaExportTask(QString destination, QObject* parent);
    QCoro::Task<> runClip(DockItem item, bool mayReplaceSource);
    void runCopy(const QString& sourcePath);
    void attach(MediaExportJob* job);
    void finish(Status status, const QString& errorDescription = {});

    QString m_destination;
    Status m_status = Status::running;
    QString m_errorDescription;
    double m_progress = 0;
    bool m_cancelled = false;
    QPointer<MediaExportJob> m_job;
};

// Takes local media items out of the program as files: the source file as it is for an item without a
// clip range, a newly encoded M4A (audio) or QuickTime movie (video) of the clip otherwise. Main thread
// only.
class MediaExportService : public QObject
{
    Q_OBJECT
public:
    MediaExportService(AlertPresenter& alerts, FileDialogPresenter& dialogs, QObject* parent = nullptr);
    ~MediaExportService() override;

    // "Export Media File…" / "Export Media Clip…": asks where, then writes the file with a progress
    // window that can cancel; failures end in the "Media Could Not Be Exported" alert. When the user let
    // the clip take the place of the item's own file, `sourceReplaced` is called once it has: the item's
    // clip range then no longer fits its file.
    void exportWithSavePanel(const DockItem& item, std::function<void()> sourceReplaced);
    // Encodes the item's clip into the destination. The item's own file is never replaced by its clip
    // unless `mayReplaceSource` says the user confirmed it; that export fails instead.
    MediaExportTask* exportClip(
        const DockItem& item, const QString& destinationPath, bool mayReplaceSource = false);
    // Copies the item's file unchanged to the destination.
    MediaExportTask* exportFile(const DockItem& item, const QString& destinationPath);

    // The file a drag of the item offers: the source of an item without a clip range; for a clip, the
    // clip once it has been made, else nothing while it is made (the drag starts at once, and the whole
    // file would be other content). Nothing for Apple Music items and files that cannot be found.
    std::optional<QUrl> dragURL(const DockItem& item);
    // Makes the clips of the trimmed items among `items` in the background, so that a drag finds them
    // ready; they stay while they are among the items of the last call.
    void prepareDragClips(const QList<DockItem>& items);

    // "<title> Clip.m4a" / ".mov", with "/", ":", control characters and line breaks as "-".
    static QString defaultClipFileName(const DockItem& item);
    // A new file in its own folder under "Lumarel Media Exports" in the private temporary folder, named
    // by `defaultClipFileName`, or why the folder could not be made.
    static Result<QString> makeTemporaryExportURL(const DockItem& item);
    static QString temporaryExportFolder();
    void showExportFailure(const QString& message);
    // Asks whether the clip may take the place of the file it is made from; true: "Replace".
    static Alert replacingSourceQuestion(const QString& sourcePath);
    void startSavePanelExport(const DockItem& item, const QString& destination, bool replacesSource,
        const QString& title, std::function<void()> sourceReplaced = {});

    // How long a clip made for a drag is kept after it was last offered.
    static constexpr int temporaryExportLifetimeMs = 300 * 1000;

private:
    struct DragClip
    {
        QString path;
        QPointer<MediaExportTask> task;
        bool ready = false;
        QTimer* removal = nullptr;
    };
    void startDragClip(const DockItem& item, const QString& key);
    void scheduleTemporaryExportRemoval(const QString& key);
    static void removeTemporaryExport(const QString& path);

    AlertPresenter& m_alerts;
    FileDialogPresenter& m_dialogs;
    std::map<QString, DragClip> m_dragClips;
    QSet<QString> m_preparedDragClips;
};

} // namespace lumarel
