/*
 * Exercises the media settings sheet through its real widgets: how it opens from stored values,
 * judges a clip range, previews, saves and closes. The fixture writes a small file, bookmarks it
 * in an item and opens the sheet with fake services and a scripted duration probe, so no real
 * media is decoded to learn a length. Saved items come back through a callback into m_saved, where
 * an empty list means that nothing was saved. The probe can answer at once or after a delay, which
 * lets a test look at the sheet while it is still loading or destroy it before the answer arrives.
 */
#include "editor/MediaEditorView.h"
#include "editor/HierarchyFixture.h"
#include "media/MediaItemServices.h"
#include "media/MediaVideoPreviewWindow.h"
#include "platform/Bookmarks.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeWorkspace.h"
#include "support/SilentPlayer.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

// A probe that answers with `duration` when the test says so (nothing: a failed read).
struct ScriptedProbe
{
    std::optional<double> duration;
    // When false, the answer comes 150 ms later, so a test can see the sheet in its loading state.
    bool answerAtOnce = true;
    QList<QString> asked;
    // Counts finished reads, while asked lists started ones; once the two sizes match, no read is
    // pending.
    int answered = 0;

    std::function<QCoro::Task<Result<MediaInfo>>(QString)> function()
    {
        // The coroutine takes what it needs as arguments: a capturing lambda coroutine would read its
        // captures after the sheet (and the function holding the lambda) went away.
        return [this](QString path) { return answer(this, std::move(path)); };
    }

    static QCoro::Task<Result<MediaInfo>> answer(ScriptedProbe* probe, QString path)
    {
        probe->asked.append(path);
        // Both settings are read before the coroutine suspends, so changing the probe afterwards
        // does not alter an answer already under way.
        const bool atOnce = probe->answerAtOnce;
        const std::optional<double> duration = probe->duration;
        if (!atOnce) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(150);
            co_await qCoro(timer).waitForTimeout();
        }
        // Counted before the failure branch, so failed reads count as answered too and a wait on
        // the two totals can end.
        ++probe->answered;
        if (!duration)
            co_return fail(QStringLiteral("unreadable"));
        MediaInfo info;
        info.duration = *duration;
        co_return info;
    }
};

// Owns the fakes, the temporary file and the probe for one test. The sheets opened by a test are
// locals of that test, so they are gone before these members are destroyed.
class MediaEditorViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("tone.wav"));
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Four bytes are enough, since the length comes from the probe and the sound from
        // SilentPlayer; the file only has to exist under this name.
        file.write("RIFF");
        file.close();
        m_services = std::make_unique<MediaItemServices>(MediaItemServices::Services {
            &m_workspace, &m_alerts, &m_dialogs, [] { return std::make_unique<SilentPlayer>(); }});
    }

    DockItem mediaItem(std::optional<MediaContentKind> content = MediaContentKind::audio) const
    {
        DockItem item = lumarel::hierarchy_test::item(QStringLiteral("Clip"), DockItemKind::media);
        item.target = m_path;
        item.mediaReferenceKind = MediaReferenceKind::localFile;
        item.mediaContentKind = content;
        // The bookmark is made from the real path, which is why SetUp must have written the file
        // first. Without bookmark data the field is left as the item helper set it.
        if (const auto data = Bookmarks::bookmarkData(m_path, Bookmarks::Options::none).data)
            item.bookmarkDataBase64 = QString::fromLatin1(data->toBase64());
        return item;
    }

    std::unique_ptr<MediaEditorView> open(const DockItem& item, bool waitForDuration = true)
    {
        // The caller owns the sheet, which gets a bare pointer to m_services and a callback that
        // appends to m_saved.
        auto editor = std::make_unique<MediaEditorView>(
            item, [this](const DockItem& saved) { m_saved.append(saved); },
            MediaEditorView::Services {m_services.get(), m_probe.function()});
        editor->show();
        // Waiting lets a test start from the settled state. Passing false returns at once, with
        // the duration possibly still loading.
        if (waitForDuration)
            waitUntil([&] { return editor->isDurationLoadFinished(); });
        return editor;
    }

    QTemporaryDir m_dir;
    QString m_path;
    FakeWorkspace m_workspace;
    FakeAlertPresenter m_alerts;
    FakeFileDialogs m_dialogs;
    // Declared after the fakes it points to, so it is destroyed before them.
    std::unique_ptr<MediaItemServices> m_services;
    ScriptedProbe m_probe;
    QList<DockItem> m_saved;
};

} // namespace

TEST_F(MediaEditorViewTest, OpensFromTheStoredValues)
{
    // Delays the answers so that the checks below meet the sheet while it still shows its loading
    // text.
    m_probe.answerAtOnce = false;
    struct Case
    {
        const char* name;
        std::optional<double> start, end, volume;
        bool clip;
        const char* startText;
        int slider;
        const char* percent;
    };
    // Either stored time switches the range on, even one that is not a number, and an unusable
    // start shows as 0.00. The slider runs from 0 to 1000: a volume of 1.7 is held at 1000, -0.2
    // at 0, and none stored means full. For 0.125 the slider stands at 125 and 12.5 percent is
    // shown as 13%.
    const Case cases[] = {
        {"only an end", std::nullopt, 12.0, std::nullopt, true, "0.00", 1000, "100%"},
        {"a negative start", -3.0, 8.0, 1.7, true, "0.00", 1000, "100%"},
        {"a start that is no number", std::nan(""), std::nullopt, -0.2, true, "0.00", 0, "0%"},
        {"no range", std::nullopt, std::nullopt, 0.125, false, "0.00", 125, "13%"},
        {"a half rounds away from zero", 2.5, 4.0, 0.755, true, "2.50", 755, "76%"},
    };
    for (const Case& c : cases) {
        DockItem item = mediaItem();
        item.mediaStartTime = c.start;
        item.mediaEndTime = c.end;
        item.mediaVolume = c.volume;
        auto editor = open(item, false);
        EXPECT_EQ(editor->usesClipRange(), c.clip) << c.name;
        EXPECT_EQ(editor->clipRangeToggle()->isChecked(), c.clip) << c.name;
        EXPECT_EQ(editor->startField()->text(), QString::fromUtf8(c.startText)) << c.name;
        EXPECT_EQ(editor->volumeSlider()->value(), c.slider) << c.name;
        EXPECT_EQ(editor->volumePercentLabel()->text(), QString::fromUtf8(c.percent)) << c.name;
        EXPECT_EQ(editor->durationLabel()->text(), "Loading…") << c.name;
        // The sheet is 80 pixels taller when the range is switched on.
        EXPECT_EQ(editor->height(), c.clip ? 430 : 350) << c.name;
        EXPECT_EQ(editor->width(), 540);
        // While the duration loads, an active clip range is never valid.
        EXPECT_EQ(editor->doneButton()->isEnabled(), !c.clip) << c.name;
        EXPECT_EQ(editor->invalidRangeLabel()->isVisibleTo(editor.get()), c.clip) << c.name;
    }
    // The probes answer after their sheets are gone; nothing may touch them then.
    EXPECT_TRUE(waitUntil([&] { return m_probe.answered == m_probe.asked.size(); }));
}

TEST_F(MediaEditorViewTest, DurationLoadAdjustsTheEndAndDecidesValidity)
{
    m_probe.duration = 30;
    {
        // Without a range, End offers the whole file once the toggle is switched on.
        auto editor = open(mediaItem());
        EXPECT_EQ(editor->durationLabel()->text(), "30.00 seconds");
        // With no stored end, the end takes the file's length.
        EXPECT_EQ(editor->endTime(), 30);
        editor->clipRangeToggle()->click();
        EXPECT_TRUE(editor->isClipRangeValid());
        EXPECT_EQ(editor->startField()->text(), "0.00");
        EXPECT_EQ(editor->endField()->text(), "30.00");
        EXPECT_FALSE(editor->invalidRangeLabel()->isVisibleTo(editor.get()));
        EXPECT_EQ(editor->height(), 430);
    }
    {
        DockItem item = mediaItem();
        item.mediaStartTime = 5;
        item.mediaEndTime = 40;
        auto editor = open(item);
        EXPECT_EQ(editor->startTime(), 5);
        // The stored end of 40 lies past the 30 second file and is pulled back to its length.
        EXPECT_EQ(editor->endTime(), 30);
        EXPECT_TRUE(editor->isClipRangeValid());
        struct Case
        {
            double start, end;
            bool valid;
        };
        // The end may pass the length by 0.01 but not by 0.02. An empty range such as 7 to 7 and a
        // negative start are refused.
        for (const Case& c : {Case {0, 30.01, true}, Case {0, 30.02, false}, Case {7, 7, false},
                 Case {-1, 3, false}, Case {1.5, 2.25, true}}) {
            // Validity is read only after both setters have run, as the pair in between mixes the
            // old end with the new start.
            editor->setStartTime(c.start);
            editor->setEndTime(c.end);
            EXPECT_EQ(editor->isClipRangeValid(), c.valid) << c.start << "-" << c.end;
            EXPECT_EQ(editor->previewButton()->isEnabled(), c.valid);
            EXPECT_EQ(editor->doneButton()->isEnabled(), c.valid);
            EXPECT_EQ(editor->invalidRangeLabel()->isVisibleTo(editor.get()), !c.valid);
        }
        // Typed times land in the state as typed, not rounded to the two digits shown.
        editor->endField()->setFocus();
        editor->endField()->clear();
        // Key clicks go through the field as a user's typing would, which is the path under test
        // here, unlike the setters above.
        QTest::keyClicks(editor->endField(), QStringLiteral("12.345"));
        EXPECT_DOUBLE_EQ(editor->endTime(), 12.345);
        QTest::keyClicks(editor->endField(), QStringLiteral("x"));
        EXPECT_DOUBLE_EQ(editor->endTime(), 12.345) << "text that is no number changes nothing";
    }
    {
        // An unset duration makes the probe fail. The stored end keeps the range on, and a range
        // cannot be judged without a length, so Done stays off until the toggle removes the range.
        m_probe.duration.reset();
        DockItem item = mediaItem();
        item.mediaEndTime = 3;
        auto editor = open(item);
        EXPECT_EQ(editor->durationLabel()->text(), "Unavailable");
        EXPECT_FALSE(editor->doneButton()->isEnabled());
        editor->clipRangeToggle()->click();
        EXPECT_TRUE(editor->doneButton()->isEnabled()) << "name and volume can still be saved";
    }
    {
        DockItem item = mediaItem();
        item.bookmarkDataBase64 = QStringLiteral("not base64 at all!");
        // Taken before opening, so an unchanged size proves that the probe was not called for this
        // item.
        const qsizetype asked = m_probe.asked.size();
        auto editor = open(item);
        EXPECT_EQ(editor->durationLabel()->text(), "Unavailable");
        EXPECT_EQ(m_probe.asked.size(), asked) << "nothing to read without a usable bookmark";
    }
}

TEST_F(MediaEditorViewTest, DoneHandsBackTheEditedItem)
{
    m_probe.duration = 30;
    struct Case
    {
        const char* name;
        std::function<void(MediaEditorView&)> edit;
        const char* title;
        std::optional<double> start, end;
        double volume;
    };
    // Each case starts from a range of 2 to 9 and the title Clip. Slider position 250 of 1000 is
    // saved as 0.25.
    const Case cases[] = {
        {"volume is written even when untouched", [](MediaEditorView&) {}, "Clip", 2.0, 9.0, 1.0},
        {"a trimmed name and a moved slider",
            [](MediaEditorView& e) {
                // Emptied first so that the typed text replaces the old title instead of being
                // added to it.
                e.nameField()->setText(QString());
                QTest::keyClicks(e.nameField(), QStringLiteral("  Intro \t"));
                e.volumeSlider()->setValue(250);
            },
            "Intro", 2.0, 9.0, 0.25},
        {"switching the range off clears the stored times",
            [](MediaEditorView& e) { e.clipRangeToggle()->click(); }, "Clip", std::nullopt, std::nullopt,
            1.0},
    };
    for (const Case& c : cases) {
        m_saved.clear();
        DockItem item = mediaItem();
        item.mediaStartTime = 2;
        item.mediaEndTime = 9;
        auto editor = open(item);
        // The spy has to be connected before the click, or it would miss the signal.
        QSignalSpy finished(editor.get(), &QDialog::finished);
        c.edit(*editor);
        editor->doneButton()->click();
        // Ends the test if nothing was saved, because first() below needs an element.
        ASSERT_EQ(m_saved.size(), 1) << c.name;
        EXPECT_EQ(finished.size(), 1) << c.name;
        const DockItem& saved = m_saved.first();
        // The id and the media reference must survive the edit unchanged, whatever the case
        // altered.
        EXPECT_EQ(saved.id, item.id);
        EXPECT_EQ(saved.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(saved.mediaStartTime, c.start) << c.name;
        EXPECT_EQ(saved.mediaEndTime, c.end) << c.name;
        EXPECT_EQ(saved.mediaVolume, c.volume) << c.name;
        EXPECT_EQ(saved.bookmarkDataBase64, item.bookmarkDataBase64);
        EXPECT_EQ(saved.mediaReferenceKind, item.mediaReferenceKind);
    }

    // A blank name disables Done but not Preview.
    auto editor = open(mediaItem());
    editor->nameField()->setText(QString());
    // Typed spaces rather than an empty field show that a name of nothing but whitespace counts as
    // blank.
    QTest::keyClicks(editor->nameField(), QStringLiteral("   "));
    EXPECT_FALSE(editor->doneButton()->isEnabled());
    EXPECT_TRUE(editor->previewButton()->isEnabled());
}

TEST_F(MediaEditorViewTest, EveryWayOfClosingStopsThePreviewAndSavesNothing)
{
    m_probe.duration = 30;
    struct Case
    {
        const char* name;
        std::function<void(MediaEditorView&)> close;
    };
    const Case cases[] = {
        {"Cancel", [](MediaEditorView& e) { e.cancelButton()->click(); }},
        {"Escape", [](MediaEditorView& e) { QTest::keyClick(&e, Qt::Key_Escape); }},
        {"the window's close button", [](MediaEditorView& e) { e.close(); }},
    };
    for (const Case& c : cases) {
        m_saved.clear();
        const DockItem item = mediaItem();
        auto editor = open(item);
        editor->previewButton()->click();
        // Playback may start a little after the click. Were it not running here, the check that
        // closing stops it would pass without proving anything.
        ASSERT_TRUE(waitUntil([&] { return m_services->playback().isPlaying(item.id); }, 1000)) << c.name;
        QSignalSpy finished(editor.get(), &QDialog::finished);
        c.close(*editor);
        EXPECT_EQ(finished.size(), 1) << c.name;
        // Checked without waiting, so the sound has to stop during the close itself.
        EXPECT_FALSE(m_services->playback().isPlaying(item.id)) << c.name << ": the sound stopped";
        EXPECT_TRUE(m_saved.isEmpty()) << c.name;
    }

    // A video preview window closes too, and a second preview uses the edited range.
    const DockItem video = mediaItem(MediaContentKind::video);
    auto editor = open(video);
    editor->clipRangeToggle()->click();
    editor->setStartTime(1);
    editor->setEndTime(4);
    editor->previewButton()->click();
    ASSERT_TRUE(m_services->videoPreview().previewWindow(video.id));
    // The first preview is still open with a start of 1, so the value read below tells which range
    // the window holds.
    editor->setStartTime(2);
    editor->previewButton()->click();
    // Lets queued events run before the lookup, so that a delayed close left over from the first
    // preview would have taken effect by then.
    drainEvents();
    ASSERT_TRUE(m_services->videoPreview().previewWindow(video.id));
    EXPECT_EQ(m_services->videoPreview().previewWindow(video.id)->item().mediaStartTime, 2.0);
    editor->stopButton()->click();
    // The window may go away some time after Stop is clicked, hence the wait of up to two seconds.
    EXPECT_TRUE(waitUntil([&] { return !m_services->videoPreview().previewWindow(video.id); }, 2000));
    EXPECT_TRUE(m_saved.isEmpty()) << "Preview saves nothing";
}

TEST_F(MediaEditorViewTest, ControlsCarryAccessibleNames)
{
    auto editor = open(mediaItem());
    EXPECT_EQ(editor->accessibleName(), "Media Settings");
    EXPECT_EQ(editor->nameField()->accessibleName(), "Name");
    EXPECT_EQ(editor->volumeSlider()->accessibleName(), "Volume");
    EXPECT_EQ(editor->startField()->accessibleName(), "Start");
    EXPECT_EQ(editor->endField()->accessibleName(), "End");
    // The label shows the file name alone, without the temporary folder's path.
    EXPECT_EQ(editor->sourceLabel()->text(), "tone.wav");
    // Qt offers a button's text as its accessible name when none is set, so each button needs some
    // text.
    for (QPushButton* button : editor->findChildren<QPushButton*>())
        EXPECT_FALSE(button->text().isEmpty());
}
