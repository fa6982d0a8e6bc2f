/*
 * Exports real audio and video made with ffmpeg and checks the files that MediaExportService
 * leaves behind. An export runs as a task in the background, so the tests turn the event loop
 * until the task reports its end or the expected file appears, then compare digests, probe the
 * result and list the folder for leftovers. Panels and alerts are fakes whose answers are queued
 * before the call that opens them. The tests cover whole-file copies, trimmed clips, exports onto
 * the source itself, cancelling, and clips prepared for dragging.
 */
#include "media/MediaExportService.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeFileDialogs.h"
#include "support/MediaTestSupport.h"
#include "support/TempHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace lumarel {

namespace {

// The upper bound for one wait, in milliseconds. Waits end as soon as their condition holds, so
// this is reached when something hangs.
constexpr int hangLimitMs = 60000;

// Returns an empty array when the file cannot be opened, so a wait for a copy compares unequal
// until the destination exists. Two unreadable paths would compare equal, so one side must be a
// file known to be there.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Turns the event loop until the asynchronous probe has stored its result. The outer optional says
// that the probe ended, the inner value whether it worked. A failure or timeout gives an empty
// MediaInfo, so the caller's comparisons fail instead of reading a missing value.
MediaInfo probe(const QString& path)
{
    std::optional<Result<MediaInfo>> result;
    media_test::storeResult(probeMedia(path), &result);
    waitUntil([&] { return result.has_value(); }, hangLimitMs);
    return result && *result ? result->value() : MediaInfo {};
}

// The files in a folder, hidden ones too.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

class MediaExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() also skips the test body, so the tests never see missing media.
        if (!media_test::hasFFmpeg())
            GTEST_SKIP()
                << "ffmpeg is needed to make and export the test media (scripts/setup.sh installs it)";
        // Sources and exports get separate folders. A listing of the output folder then shows what
        // the exports wrote and nothing else.
        m_source = m_dir.filePath(QStringLiteral("source"));
        m_out = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(m_source);
        QDir().mkpath(m_out);
        m_tone = m_source + QStringLiteral("/tone.wav");
        m_video = m_source + QStringLiteral("/video.mp4");
        // Both files last 4 seconds, so a clip range must lie between 0 and 4 to be valid.
        ASSERT_TRUE(media_test::makeTone(m_tone, 4));
        ASSERT_TRUE(media_test::makeTestVideo(m_video, 4));
    }

    // A minute of video: long enough that what comes next happens during its encode.
    QString makeLongVideo()
    {
        const QString path = m_source + QStringLiteral("/long.mp4");
        EXPECT_TRUE(
            media_test::runFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=size=640x480:rate=30:duration=60"), QStringLiteral("-c:v"),
                QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), path}));
        return path;
    }

    // Connects to the task and waits for its end. This relies on the task not finishing before its
    // creator has returned, even for a range that is refused. The message is read inside the
    // handler, while the task is certain to exist. After a timeout the result is running, which no
    // test expects, so a hang shows up as a failure.
    MediaExportTask::Status run(MediaExportTask* task, QString* error = nullptr)
    {
        std::optional<MediaExportTask::Status> status;
        QString message;
        QObject::connect(task, &MediaExportTask::finished, [&, task](MediaExportTask::Status s) {
            status = s;
            message = task->errorDescription();
        });
        waitUntil([&] { return status.has_value(); }, hangLimitMs);
        if (error)
            *error = message;
        return status.value_or(MediaExportTask::Status::running);
    }

    TempHome m_home;
    QTemporaryDir m_dir;
    QString m_source, m_out, m_tone, m_video;
    FakeAlertPresenter m_alerts;
    FakeFileDialogs m_dialogs;
    // Declared last because it is given the fake alerts and dialogs: they are built before it and
    // destroyed after it.
    MediaExportService m_service {m_alerts, m_dialogs};
};

TEST_F(MediaExportTest, UntrimmedItemIsCopiedByteForByteOverAnExistingFile)
{
    const QString destination = m_out + QStringLiteral("/copy.wav");
    QFile existing(destination);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("older file");
    existing.close();

    // The panel's answer is queued first because the fake replies when the panel is opened.
    m_dialogs.saves.queued = {destination};
    m_service.exportWithSavePanel(media_test::mediaItem(m_tone), {});
    ASSERT_EQ(m_dialogs.savePanels.size(), 1);
    EXPECT_EQ(m_dialogs.savePanels.constFirst().title, QStringLiteral("Export Media File"));
    EXPECT_EQ(m_dialogs.savePanels.constFirst().prompt, QStringLiteral("Export"));
    EXPECT_EQ(m_dialogs.savePanels.constFirst().proposedName, QStringLiteral("tone.wav"));
    // The copy completes in the background, so the content is polled. The digest of "older file"
    // or of a partial copy does not match, and the wait goes on.
    ASSERT_TRUE(waitUntil([&] { return digest(destination) == digest(m_tone); }, hangLimitMs));
    // Lets work queued for the end of the export run, so that the listing shows the final state of
    // the folder.
    drainEvents();
    EXPECT_EQ(entries(m_out), QStringList {QStringLiteral("copy.wav")}) << "no temporary file is left";
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

// The save panel holds nothing up: the file is written only once the panel is answered, and an answer
// arriving after the export service is gone writes nothing.
TEST_F(MediaExportTest, TheSavePanelExportsOnlyOnceAnsweredAndOnlyWhileTheServiceLives)
{
    m_dialogs.saves.keepOpen();
    const QString kept = m_out + QStringLiteral("/kept.wav");
    m_service.exportWithSavePanel(media_test::mediaItem(m_tone), {});
    ASSERT_EQ(m_dialogs.saves.openCount(), 1);
    // Gives a premature export the chance to run; without this the empty folder would prove
    // little.
    drainEvents();
    EXPECT_TRUE(entries(m_out).isEmpty()) << "nothing is written while the panel is open";
    m_dialogs.saves.answerOpen(kept);
    ASSERT_TRUE(waitUntil([&] { return digest(kept) == digest(m_tone); }, hangLimitMs));

    const QString dropped = m_out + QStringLiteral("/dropped.wav");
    auto gone = std::make_unique<MediaExportService>(m_alerts, m_dialogs);
    gone->exportWithSavePanel(media_test::mediaItem(m_tone), {});
    ASSERT_EQ(m_dialogs.saves.openCount(), 1);
    // The service goes while its panel is still open in the shared fake dialogs. The answer below
    // then reaches a callback whose owner no longer exists, and it must do nothing.
    gone.reset();
    m_dialogs.saves.answerOpen(dropped);
    drainEvents();
    EXPECT_EQ(entries(m_out), QStringList {QStringLiteral("kept.wav")});
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(MediaExportTest, TrimmedClipsHaveTheClipsDurationContainerAndCodecs)
{
    struct Case
    {
        const char* name;
        QString source;
        MediaContentKind content;
        double start, end;
        QString formatPart;
        // An empty value means that the clip must have no video stream at all.
        std::optional<QString> videoCodec;
    };
    const Case cases[] = {
        {"audio", m_tone, MediaContentKind::audio, 1.0, 2.5, QStringLiteral("mp4"), std::nullopt},
        {"audio from a video", m_video, MediaContentKind::audio, 0.5, 3.0, QStringLiteral("mp4"),
            std::nullopt},
        {"video", m_video, MediaContentKind::video, 1.0, 3.0, QStringLiteral("mov"), QStringLiteral("h264")},
    };
    for (const Case& c : cases) {
        DockItem item = media_test::mediaItem(c.source, c.content, QString::fromUtf8(c.name));
        item.mediaStartTime = c.start;
        item.mediaEndTime = c.end;
        // The name is built from the item's title, the word Clip and an extension that follows the
        // content kind. The brand checks after the loop open two of these files by name.
        const QString destination = m_out + QLatin1Char('/') + MediaExportService::defaultClipFileName(item);
        QString error;
        ASSERT_EQ(run(m_service.exportClip(item, destination), &error), MediaExportTask::Status::succeeded)
            << c.name << ": " << error.toStdString();
        const MediaInfo info = probe(destination);
        // Encoders work in whole frames, so a clip can differ slightly from the range asked for.
        // The audio case from 1.0 to 2.5 passes between 1.4 and 1.6 seconds.
        EXPECT_NEAR(info.duration, c.end - c.start, 0.1) << c.name;
        EXPECT_TRUE(info.formatName.contains(c.formatPart))
            << c.name << ": " << info.formatName.toStdString();
        EXPECT_EQ(info.codecName(QStringLiteral("audio")), QStringLiteral("aac")) << c.name;
        EXPECT_EQ(info.codecName(QStringLiteral("video")), c.videoCodec) << c.name;
    }
    // The audio clip is an M4A file (MPEG-4 audio brand), the video one a QuickTime movie.
    QFile m4a(m_out + QStringLiteral("/audio Clip.m4a"));
    ASSERT_TRUE(m4a.open(QIODevice::ReadOnly));
    // The file starts with a box of four size bytes, the type ftyp and a four-character brand.
    // Reading 12 bytes and dropping the first 4 leaves type and brand.
    EXPECT_EQ(m4a.read(12).mid(4), QByteArray("ftypM4A "));
    QFile mov(m_out + QStringLiteral("/video Clip.mov"));
    ASSERT_TRUE(mov.open(QIODevice::ReadOnly));
    // The QuickTime brand is padded with two blanks to four characters.
    EXPECT_EQ(mov.read(12).mid(4), QByteArray("ftypqt  "));
}

TEST_F(MediaExportTest, InvalidRangesAndMissingStreamsFailWithTheirMessages)
{
    struct Case
    {
        const char* name;
        std::optional<double> start, end;
        MediaContentKind content;
        // Selects the source: the test video when true, otherwise the tone.
        bool video;
        const char* message;
    };
    // The first range is empty, the second starts at 9 seconds in a 4 second file with no end set,
    // and the third asks for a movie from a file without pictures.
    const Case cases[] = {
        {"end equals start", 2, 2, MediaContentKind::audio, false, "The configured clip range is invalid."},
        {"start beyond the end", 9, {}, MediaContentKind::audio, false,
            "The configured clip range is invalid."},
        {"movie of a sound file", 0, 1, MediaContentKind::video, false,
            "This media format cannot be exported."},
    };
    // The file stands at the destination before the exports, so an export that truncates or
    // deletes it before checking its input would change the digest.
    const QString destination = m_out + QStringLiteral("/kept.m4a");
    QFile kept(destination);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("keep me");
    kept.close();
    for (const Case& c : cases) {
        DockItem item = media_test::mediaItem(c.video ? m_video : m_tone, c.content);
        item.mediaStartTime = c.start;
        item.mediaEndTime = c.end;
        QString error;
        EXPECT_EQ(run(m_service.exportClip(item, destination), &error), MediaExportTask::Status::failed)
            << c.name;
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(digest(destination), QCryptographicHash::hash("keep me", QCryptographicHash::Sha256))
            << c.name << ": the destination is untouched";
    }
    // One listing after all cases: a temporary file left by any of them would appear beside
    // kept.m4a.
    drainEvents();
    EXPECT_EQ(entries(m_out), QStringList {QStringLiteral("kept.m4a")});
}

TEST_F(MediaExportTest, FailedEncodeLeavesTheDestinationAsItWas)
{
    // Not media at all: the reader fails before anything is written.
    const QString broken = m_source + QStringLiteral("/broken.wav");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name says WAV, but the content has no valid header, so reading fails however the range
    // is set.
    file.write(QByteArray(4096, 'x'));
    file.close();
    DockItem item = media_test::mediaItem(broken);
    item.mediaStartTime = 0;
    const QString destination = m_out + QStringLiteral("/clip.m4a");
    QString error;
    EXPECT_EQ(run(m_service.exportClip(item, destination), &error), MediaExportTask::Status::failed);
    EXPECT_FALSE(error.isEmpty());
    drainEvents();
    EXPECT_TRUE(entries(m_out).isEmpty());
}

TEST_F(MediaExportTest, ExportOntoTheSourceItselfNeverLosesItUnasked)
{
    // The same file reached through its own path, a symbolic link and a hard link.
    const QString symbolic = m_out + QStringLiteral("/link.wav");
    const QString hard = m_out + QStringLiteral("/hard.wav");
    ASSERT_TRUE(QFile::link(m_tone, symbolic));
    // QFile::link() makes symbolic links on Unix, so the hard link needs the system call, which
    // takes the path in the file system's encoding. Both folders lie in the same temporary
    // directory, because a hard link cannot cross file systems.
    ASSERT_EQ(::link(QFile::encodeName(m_tone).constData(), QFile::encodeName(hard).constData()), 0);
    EXPECT_TRUE(MediaExportJob::isSameFile(m_tone, symbolic));
    EXPECT_TRUE(MediaExportJob::isSameFile(m_tone, hard));
    // Guards against a comparison that says yes to everything.
    EXPECT_FALSE(MediaExportJob::isSameFile(m_tone, m_video));

    // Untrimmed onto itself: nothing to do, nothing lost.
    const QByteArray original = digest(m_tone);
    DockItem whole = media_test::mediaItem(m_tone);
    // Copying a file onto a link to itself could empty it before it is read. The task reports
    // success, and the source must be unchanged.
    EXPECT_EQ(run(m_service.exportFile(whole, symbolic)), MediaExportTask::Status::succeeded);
    EXPECT_EQ(digest(m_tone), original);

    DockItem clip = media_test::mediaItem(m_tone);
    clip.mediaStartTime = 1;
    clip.mediaEndTime = 2;
    // The two links are already in the folder, so later listings are compared with this state
    // rather than with an empty folder.
    const QStringList outEntries = entries(m_out);
    // How often the caller heard that the clip took its file's place.
    int replaced = 0;
    for (const QString& destination : {m_tone, symbolic, hard}) {
        SCOPED_TRACE(destination.toStdString());
        // Not confirmed: the export fails and every name keeps the source as it was.
        QString error;
        // exportClip() has no way to ask the user, so it refuses each of the three names with the
        // same message.
        EXPECT_EQ(run(m_service.exportClip(clip, destination), &error), MediaExportTask::Status::failed);
        EXPECT_EQ(error, MediaExportJob::sourceReplacementRefusal());
        drainEvents();
        EXPECT_EQ(digest(m_tone), original);
        EXPECT_EQ(digest(destination), original);
        // Moving a finished clip onto this name would have turned the link into an ordinary file,
        // even with the source intact.
        EXPECT_TRUE(QFileInfo(symbolic).isSymLink());
        EXPECT_EQ(entries(m_out), outEntries) << "no temporary file is left";

        // Through the save panel the user is asked; Cancel writes nothing.
        m_alerts.clear();
        // The number is the index of the button to press: 0 is Cancel and 1 is Replace, in the
        // order checked below. It must be queued before the export is requested.
        m_alerts.answerNext(0);
        m_dialogs.saves.queued = {destination};
        m_service.exportWithSavePanel(clip, [&] { ++replaced; });
        ASSERT_EQ(m_alerts.alerts().size(), 1);
        EXPECT_EQ(
            m_alerts.alerts().constFirst().messageText, QStringLiteral("Replace the Original Media File?"));
        EXPECT_EQ(m_alerts.alerts().constFirst().buttons,
            (QStringList {QStringLiteral("Cancel"), QStringLiteral("Replace")}));
        drainEvents();
        EXPECT_EQ(digest(m_tone), original);
        EXPECT_EQ(entries(m_out), outEntries);
        // The callback reports a completed replacement, so a cancelled question must not trigger
        // it.
        EXPECT_EQ(replaced, 0);
    }
    // The same for the folder of the source: none of the refused or cancelled exports left a file
    // beside it.
    EXPECT_EQ(entries(m_source), (QStringList {QStringLiteral("tone.wav"), QStringLiteral("video.mp4")}));

    // Confirmed: the clip replaces the source once it is complete.
    m_alerts.clear();
    m_alerts.answerNext(1);
    m_dialogs.saves.queued = {m_tone};
    m_service.exportWithSavePanel(clip, [&] { ++replaced; });
    EXPECT_EQ(m_dialogs.savePanels.constLast().title, QStringLiteral("Export Media Clip"));
    EXPECT_EQ(m_dialogs.savePanels.constLast().proposedName, QStringLiteral("Clip Clip.m4a"));
    // The path keeps its .wav name while its content becomes an AAC clip, so the codec shows when
    // the replacement has happened. Until then the original is probed again and again.
    ASSERT_TRUE(
        waitUntil([&] { return probe(m_tone).codecName(QStringLiteral("audio")) == QStringLiteral("aac"); },
            hangLimitMs));
    // The range from 1 to 2 gives a clip of one second, where the source had four.
    EXPECT_NEAR(probe(m_tone).duration, 1.0, 0.1);
    EXPECT_EQ(m_alerts.alerts().size(), 1) << "the question, and no failure";
    // The file can be in place before the callback has run, so this needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return replaced == 1; }, hangLimitMs))
        << "the caller hears once that the item's file is now the clip";
    drainEvents();
    EXPECT_EQ(entries(m_source), (QStringList {QStringLiteral("tone.wav"), QStringLiteral("video.mp4")}));
}

TEST_F(MediaExportTest, CancelLeavesNothingBehind)
{
    // A short source could be finished before the cancel arrives; a minute of video keeps the
    // encode running.
    const QString longVideo = makeLongVideo();
    DockItem item = media_test::mediaItem(longVideo, MediaContentKind::video);
    item.mediaStartTime = 0;
    const QString destination = m_out + QStringLiteral("/clip.mov");
    MediaExportTask* task = m_service.exportClip(item, destination);
    std::optional<MediaExportTask::Status> status;
    QObject::connect(task, &MediaExportTask::finished, [&](MediaExportTask::Status s) { status = s; });
    bool progressed = false;
    // A fraction strictly between 0 and 1 proves that the encode is under way. A report of 0 or 1
    // could come from its start or end.
    QObject::connect(task, &MediaExportTask::progressChanged,
        [&](double fraction) { progressed = progressed || (fraction > 0 && fraction < 1); });
    ASSERT_TRUE(waitUntil([&] { return progressed; }, hangLimitMs)) << "progress is reported while encoding";
    // Makes the final check meaningful: there is a partial file, and cancelling has to remove it.
    EXPECT_FALSE(entries(m_out).isEmpty()) << "the encode writes beside the destination";
    task->cancel();
    // Cancelling takes effect later, and the task still reports its end through finished.
    ASSERT_TRUE(waitUntil([&] { return status.has_value(); }, hangLimitMs));
    EXPECT_EQ(*status, MediaExportTask::Status::cancelled);
    drainEvents();
    EXPECT_TRUE(entries(m_out).isEmpty()) << entries(m_out).join(u',').toStdString();
}

TEST_F(MediaExportTest, DragOffersNothingUntilTheClipIsMadeThenTheClip)
{
    DockItem whole = media_test::mediaItem(m_tone);
    // An untrimmed item needs no export, so the source file itself is offered at once.
    EXPECT_EQ(m_service.dragURL(whole), QUrl::fromLocalFile(m_tone));
    DockItem music;
    music.kind = DockItemKind::media;
    // A song referred to in Apple Music has no local file to offer.
    music.mediaReferenceKind = MediaReferenceKind::appleMusicSong;
    EXPECT_FALSE(m_service.dragURL(music));
    DockItem lost = media_test::mediaItem(m_tone);
    // Without the bookmark data the item no longer leads to its file, so there is nothing to drag.
    lost.bookmarkDataBase64.reset();
    EXPECT_FALSE(m_service.dragURL(lost));

    DockItem clip = media_test::mediaItem(m_tone, MediaContentKind::audio, QStringLiteral("Intro: 2"));
    clip.mediaEndTime = 1.5;
    // The first request starts the export and returns nothing. Later requests return the clip's
    // address once it is complete.
    EXPECT_EQ(m_service.dragURL(clip), std::nullopt) << "never the whole file for a clip";
    std::optional<QUrl> offered;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Asks again on each turn of the wait. Repeated requests have to share the export
            // already running, or the clip would never be ready.
            offered = m_service.dragURL(clip);
            return offered.has_value();
        },
        hangLimitMs));
    EXPECT_NE(*offered, QUrl::fromLocalFile(m_tone));
    const QString clipPath = offered->toLocalFile();
    // The colon in the title "Intro: 2" becomes a hyphen in the file name.
    EXPECT_EQ(QFileInfo(clipPath).fileName(), QStringLiteral("Intro- 2 Clip.m4a"));
    // The added slash makes sure that the clip is inside the folder, not in a neighbour whose name
    // starts the same way.
    EXPECT_TRUE(clipPath.startsWith(MediaExportService::temporaryExportFolder() + QLatin1Char('/')));
    EXPECT_NEAR(probe(clipPath).duration, 1.5, 0.1);

    // A changed range is another clip.
    clip.mediaEndTime = 1.0;
    // The end moved from 1.5 to 1.0, so the clip made before no longer fits and the request starts
    // over with nothing to offer.
    EXPECT_EQ(m_service.dragURL(clip), std::nullopt);
}

TEST_F(MediaExportTest, PreparedClipsAreReadyForTheFirstDragAndFollowTheSourceFile)
{
    DockItem clip = media_test::mediaItem(m_tone, MediaContentKind::audio, QStringLiteral("Intro"));
    clip.mediaEndTime = 1.0;
    DockItem whole = media_test::mediaItem(m_tone);
    // The untrimmed item can be passed along; it is dragged as its source file and needs no clip.
    m_service.prepareDragClips({whole, clip});
    // No drag has asked yet; the clip is made in the background all the same.
    const auto clipMade = [] {
        // Looks for the finished name in the subfolders too, without calling dragURL(), since that
        // call would itself start the export.
        QDirIterator it(MediaExportService::temporaryExportFolder(), {QStringLiteral("Intro Clip.m4a")},
            QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext();
    };
    ASSERT_TRUE(waitUntil(clipMade, hangLimitMs));
    // The file can be on disk before the service has noted that it is complete, so its readiness
    // is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return m_service.dragURL(clip).has_value(); }, hangLimitMs));
    const std::optional<QUrl> offered = m_service.dragURL(clip);
    ASSERT_TRUE(offered);
    EXPECT_NEAR(probe(offered->toLocalFile()).duration, 1.0, 0.1);

    // The source written again (a later modification time) needs a clip of its new content.
    QFile source(m_tone);
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    // The content stays the same; just the modification time moves, by 60 seconds so that it
    // differs even on a file system with coarse times.
    ASSERT_TRUE(
        source.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    source.close();
    // The clip made earlier still exists but belongs to the older state of the source, so it is no
    // longer offered.
    EXPECT_EQ(m_service.dragURL(clip), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return m_service.dragURL(clip).has_value(); }, hangLimitMs));
    // The new clip has another address, so it cannot be confused with the one from before.
    EXPECT_NE(m_service.dragURL(clip), offered);
}

// The program quits while a clip for drags is still being made: the encode stops and leaves nothing.
TEST_F(MediaExportTest, ClipsStillBeingMadeGoWithTheService)
{
    DockItem clip = media_test::mediaItem(makeLongVideo(), MediaContentKind::video, QStringLiteral("Long"));
    clip.mediaStartTime = 0;
    // 50 of the 60 seconds are encoded, long enough for the service to be destroyed in the middle.
    clip.mediaEndTime = 50;
    // Includes hidden files and subfolders, so a partly written file counts whatever its name is.
    const auto madeFiles = [] {
        QStringList files;
        QDirIterator it(MediaExportService::temporaryExportFolder(), QDir::Files | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    };
    // A service of its own, because the fixture's one lives until the test is over.
    auto service = std::make_unique<MediaExportService>(m_alerts, m_dialogs);
    service->prepareDragClips({clip});
    ASSERT_TRUE(waitUntil([&] { return !madeFiles().isEmpty(); }, hangLimitMs)) << "the encode has begun";
    // The service's destructor has to stop the running encode and remove its partial file. The
    // events drained next let late work run before the folder is listed.
    service.reset();
    drainEvents();
    EXPECT_EQ(madeFiles(), QStringList {});
}

} // namespace

} // namespace lumarel
