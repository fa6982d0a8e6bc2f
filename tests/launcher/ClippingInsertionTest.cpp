/*
 * Runs a ClippingInserter against the application's real clipboard, with fakes standing in for the
 * paste target and the alerts. A test typically fills the clipboard, calls insertClipping, lets
 * restoreDelayMs pass and then checks what the clipboard holds. Reading the clipboard's text is
 * part of the experiment: while the fake says that reads are the paste, a text() call in a test
 * releases the restore, so checks that must not release it look at formats() instead.
 */
#include "launcher/ClippingInsertion.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeTextInsertion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace lumarel {
namespace {

class ClippingInsertionTest : public ::testing::Test
{
protected:
    // The clipboard belongs to the application and outlives the fixture, so content left by one
    // test would otherwise be taken for the earlier content of the next.
    void SetUp() override { clipboard()->clear(); }

    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }
    // Offers three formats at once, so that a restore which brings back the plain text alone is
    // caught by the HTML and custom data checks.
    static void putRichContent()
    {
        // setMimeData takes ownership, so the object is not deleted here.
        auto* data = new QMimeData;
        data->setText(QStringLiteral("earlier"));
        data->setHtml(QStringLiteral("<b>earlier</b>"));
        // The length is given because the data starts with a zero byte; without it QByteArray
        // would stop there and be empty.
        data->setData(QStringLiteral("application/x-custom"), QByteArray("\x00\x01\x02", 3));
        clipboard()->setMimeData(data);
    }
    // A missing mimeData counts as no formats, so callers can compare the result without a null
    // check.
    static QStringList formats()
    {
        const QMimeData* data = clipboard()->mimeData();
        return data ? data->formats() : QStringList();
    }

    // The inserter is built from the two fakes, so they are declared before it and destroyed after
    // it.
    FakeTextInsertion insertion;
    FakeAlertPresenter alerts;
    ClippingInserter inserter {insertion, clipboard(), alerts};
};

TEST_F(ClippingInsertionTest, PastesAndRestoresEveryFormat)
{
    putRichContent();
    const QStringList before = formats();
    QString pasted;
    // Records what a target would get at the moment of the paste. The value is checked right after
    // insertClipping returns, so the paste has to happen within that call.
    insertion.onPaste = [&] { pasted = clipboard()->text(); };
    // The spaces and the newline at the ends must survive: clippings are pasted untrimmed.
    inserter.insertClipping(QStringLiteral("  the clipping \n"));
    EXPECT_EQ(pasted, QStringLiteral("  the clipping \n"));
    EXPECT_EQ(insertion.pasteKeystrokes, 1);
    // Still the clipping until the restore is due.
    EXPECT_EQ(clipboard()->text(), QStringLiteral("  the clipping \n"));
    ASSERT_TRUE(waitUntil([] { return clipboard()->text() == QStringLiteral("earlier"); }));
    EXPECT_EQ(formats(), before);
    EXPECT_EQ(clipboard()->mimeData()->html(), QStringLiteral("<b>earlier</b>"));
    EXPECT_EQ(
        clipboard()->mimeData()->data(QStringLiteral("application/x-custom")), QByteArray("\x00\x01\x02", 3));
    EXPECT_TRUE(alerts.alerts().isEmpty());
}

// A paste target that reads only after the restore was due (a busy machine) still gets the clipping,
// and the earlier content comes back once it has read it; one that never reads gets it back in the end.
TEST_F(ClippingInsertionTest, TheRestoreWaitsForALateReadOfTheClipping)
{
    // Asks for the formats, not the text, because reading the text would count as the paste
    // target's read and let the restore go ahead.
    const auto heldFormats = [] { return formats() == QStringList {QStringLiteral("text/plain")}; };
    putRichContent();
    inserter.insertClipping(QStringLiteral("clip"));
    ASSERT_TRUE(waitTimerTicks(ClippingInserter::restoreDelayMs)); // the restore was due
    EXPECT_TRUE(heldFormats()) << formats().join(u',').toStdString();
    EXPECT_EQ(clipboard()->text(), QStringLiteral("clip")); // the late read
    ASSERT_TRUE(waitUntil([] { return clipboard()->text() == QStringLiteral("earlier"); }));
    EXPECT_EQ(clipboard()->mimeData()->html(), QStringLiteral("<b>earlier</b>"));

    // The first restore has put the rich content back, so this insertion starts from it and must
    // bring back the same content.
    inserter.insertClipping(QStringLiteral("never read"));
    ASSERT_TRUE(waitTimerTicks(ClippingInserter::restoreDelayMs));
    EXPECT_TRUE(heldFormats());
    // Polls the formats again, so nothing reads the clipping and only the time limit can end the
    // wait for a read.
    ASSERT_TRUE(waitUntil([] { return formats().contains(QStringLiteral("text/html")); },
        ClippingInserter::restoreLimitMs * 6));
    EXPECT_EQ(clipboard()->text(), QStringLiteral("earlier"));
}

// A clipboard watcher reads the clipping as soon as it is there: that read is not the paste, and the
// earlier content waits for the paste target's read.
TEST_F(ClippingInsertionTest, AReadThePasteCannotHaveCausedDoesNotCount)
{
    putRichContent();
    // Makes the fake deny that a read comes from the paste, so the text() calls below leave the
    // restore waiting.
    insertion.readsAreThePaste = false;
    QString watched;
    insertion.onPaste = [&] { watched = clipboard()->text(); };
    inserter.insertClipping(QStringLiteral("clip"));
    EXPECT_EQ(watched, QStringLiteral("clip"));
    EXPECT_EQ(clipboard()->text(), QStringLiteral("clip")); // the watcher again
    ASSERT_TRUE(waitTimerTicks(ClippingInserter::restoreDelayMs)); // the restore was due
    EXPECT_EQ(clipboard()->text(), QStringLiteral("clip"));
    EXPECT_EQ(formats(), QStringList {QStringLiteral("text/plain")});

    // From here a read counts again, so the next text() call is the one that releases the restore.
    insertion.readsAreThePaste = true;
    EXPECT_EQ(clipboard()->text(), QStringLiteral("clip")); // the paste target, late
    ASSERT_TRUE(waitUntil([] { return clipboard()->text() == QStringLiteral("earlier"); }));
    EXPECT_EQ(clipboard()->mimeData()->html(), QStringLiteral("<b>earlier</b>"));
}

TEST_F(ClippingInsertionTest, ACopyMadeMeanwhileStays)
{
    putRichContent();
    inserter.insertClipping(QStringLiteral("clip"));
    // Replaces the clipping before the restore is due. The inserter has to notice that the
    // clipboard is no longer its own, or "earlier" would overwrite the new copy.
    clipboard()->setText(QStringLiteral("copied by the user"));
    ASSERT_TRUE(waitTimerTicks(ClippingInserter::restoreDelayMs)); // the restore was due
    EXPECT_EQ(clipboard()->text(), QStringLiteral("copied by the user"));
}

TEST_F(ClippingInsertionTest, EmptyClipboardIsLeftEmpty)
{
    inserter.insertClipping(QStringLiteral("clip"));
    // This read also counts as the paste, so the restore is not held back when it falls due.
    EXPECT_EQ(clipboard()->text(), QStringLiteral("clip"));
    ASSERT_TRUE(waitTimerTicks(ClippingInserter::restoreDelayMs)); // the restore was due
    EXPECT_TRUE(formats().isEmpty());
}

TEST_F(ClippingInsertionTest, EmptyTextAndDirectWritesLeaveTheClipboardAlone)
{
    putRichContent();
    // Compared again after both insertions: a write that was put back at once would escape the
    // text check but not the count.
    const quint64 changes = inserter.changeCount();
    inserter.insertClipping(QString());
    EXPECT_TRUE(insertion.accessibilityWrites.isEmpty());
    // Once the direct write is accepted, the text is delivered without a paste keystroke, so the
    // clipboard is not needed.
    insertion.acceptsAccessibilityWrite = true;
    inserter.insertClipping(QStringLiteral("direct"));
    EXPECT_EQ(insertion.accessibilityWrites, QStringList {QStringLiteral("direct")});
    EXPECT_EQ(inserter.changeCount(), changes);
    EXPECT_EQ(insertion.pasteKeystrokes, 0);
    EXPECT_EQ(clipboard()->text(), QStringLiteral("earlier"));
}

TEST_F(ClippingInsertionTest, WithoutKeySynthesisTheTextStaysAndTheAlertSaysSo)
{
    struct Case
    {
        bool keysAllowed;
        bool pasteSucceeds;
        bool hasSettings;
        QStringList buttons;
    };
    // Two ways to fail: keys are not allowed at all, or they are allowed and the paste fails. The
    // settings button appears only where hasSettings is true.
    const QList<Case> cases = {
        {false, true, false, {QStringLiteral("OK")}},
        {true, false, true, {QStringLiteral("Open Accessibility Settings"), QStringLiteral("OK")}},
    };
    for (const Case& c : cases) {
        // Both cases share one fixture, so the clipboard and the alert list are set up afresh for
        // each.
        putRichContent();
        alerts.clear();
        insertion.keysAllowed = c.keysAllowed;
        insertion.pasteSucceeds = c.pasteSucceeds;
        insertion.hasSettings = c.hasSettings;
        inserter.insertClipping(QStringLiteral("clip"));
        ASSERT_EQ(alerts.alerts().size(), 1);
        EXPECT_EQ(alerts.alerts()[0].messageText, QStringLiteral("Accessibility Permission Required"));
        EXPECT_TRUE(alerts.alerts()[0].informativeText.startsWith(
            QStringLiteral("The clipping is on the Clipboard.")));
        EXPECT_EQ(alerts.alerts()[0].buttons, c.buttons);
        // The alert tells the user that the clipping is on the clipboard, so here the restore must
        // not take it away.
        ASSERT_TRUE(waitTimerTicks(ClippingInserter::restoreDelayMs)); // the restore was due
        EXPECT_EQ(clipboard()->text(), QStringLiteral("clip"));
    }
    // Counted over both cases: the first offers nothing but OK, so the one opening belongs to the
    // second.
    EXPECT_EQ(insertion.settingsOpened, 1);
}

} // namespace
} // namespace lumarel
