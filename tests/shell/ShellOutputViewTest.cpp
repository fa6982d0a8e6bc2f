#include "shell/ShellOutputView.h"
#include "shell/ShellOutputBuffer.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

void press(QWidget* widget, QKeySequence::StandardKey key)
{
    const QKeyCombination combination = QKeySequence(key)[0];
    QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(widget, &event);
}

class ShellOutputViewTest : public ::testing::Test
{
protected:
    ShellOutputViewTest()
    {
        view.setBuffer(&buffer);
        view.resize(400, 300);
        view.show();
    }

    // Paints as the screen would and returns the lines in sight.
    QStringList paint()
    {
        view.refresh();
        view.viewport()->grab();
        return view.visibleLines();
    }

    int rows() const { return view.viewport()->height() / view.fontMetrics().lineSpacing() + 2; }

    ShellOutputBuffer buffer;
    ShellOutputView view;
};

TEST_F(ShellOutputViewTest, PaintsOnlyTheLinesInSightHoweverMuchArrives)
{
    // 64 MB on one line, then 64 MB of short lines, in the pieces a pipe delivers.
    const QByteArray longPiece(64 * 1024, 'x');
    for (int i = 0; i < 1024; ++i)
        buffer.append(QByteArrayView(longPiece));
    buffer.append(QByteArrayView("\n"));
    QByteArray linesPiece;
    for (int i = 0; linesPiece.size() < 64 * 1024; ++i)
        linesPiece += "line " + QByteArray::number(i % 1000) + "\n";
    for (qint64 total = 0; total < 64 * 1024 * 1024; total += linesPiece.size())
        buffer.append(QByteArrayView(linesPiece));
    buffer.append(QByteArrayView("the end"));
    const QStringList lines = paint();

    EXPECT_LE(buffer.keptBytes(), ShellOutputBuffer::defaultLimit + ShellOutputBuffer::defaultLimit / 4);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), u("the end"));
    EXPECT_LE(lines.size(), rows());
    EXPECT_LE(view.lastPaintDecodedBytes(), qint64(rows()) * 64);
}

TEST_F(ShellOutputViewTest, ALongLineIsShownCutAndCopiedWhole)
{
    const QByteArray longLine = QByteArray(ShellOutputView::shownLineBytes * 3, 'y');
    buffer.append(QByteArrayView(longLine + "\nnext"));
    buffer.finish();
    const QStringList lines = paint();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.first(), QString(ShellOutputView::shownLineBytes, QLatin1Char('y')) + QChar(0x2026));
    EXPECT_EQ(lines.last(), u("next"));
    EXPECT_LE(view.lastPaintDecodedBytes(), ShellOutputView::shownLineBytes + 4);
    view.selectAll();
    EXPECT_EQ(view.selectedText(), QString::fromLatin1(longLine + "\nnext"));
}

TEST_F(ShellOutputViewTest, FollowsTheEndUnlessScrolledAway)
{
    for (int i = 0; i < 200; ++i)
        buffer.append(QByteArrayView(QByteArray::number(i) + "\n"));
    EXPECT_EQ(paint().mid(paint().size() - 2).first(), u("199"));
    // Scrolled to the top: new output leaves the view where it is.
    view.verticalScrollBar()->setValue(0);
    buffer.append(QByteArrayView("more\n"));
    EXPECT_EQ(paint().first(), u("0"));
    // Back at the end: it follows again.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    buffer.append(QByteArrayView("last\n"));
    const QStringList lines = paint();
    EXPECT_EQ(lines.at(lines.size() - 2), u("last"));
}

TEST(ShellOutputViewScrollTest, LinesDroppedFromTheFrontDoNotMoveWhatIsInSight)
{
    ShellOutputBuffer buffer(4096);
    ShellOutputView view;
    view.setBuffer(&buffer);
    view.resize(400, 300);
    view.show();
    for (int i = 0; i < 1000; ++i)
        buffer.append(QByteArrayView("line " + QByteArray::number(i) + "\n"));
    view.refresh();
    // Up a few lines from the end, then much more output pushes the shown lines towards the front.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() - 20);
    const QString shown = view.visibleLines().first();
    for (int i = 1000; i < 1100; ++i)
        buffer.append(QByteArrayView("line " + QByteArray::number(i) + "\n"));
    view.refresh();
    EXPECT_EQ(view.visibleLines().first(), shown);
}

TEST_F(ShellOutputViewTest, KeyboardSelectsAndCopies)
{
    buffer.append(QByteArrayView("alpha\nbé\tx\ngamma"));
    buffer.finish();
    view.refresh();
    view.setFocus();
    press(&view, QKeySequence::MoveToStartOfDocument);
    press(&view, QKeySequence::SelectNextLine);
    press(&view, QKeySequence::SelectNextChar);
    press(&view, QKeySequence::SelectNextChar);
    EXPECT_EQ(view.selectedText(), u("alpha\nbé"));
    // The tab shows as spaces to the next stop but is copied as it is.
    press(&view, QKeySequence::SelectEndOfLine);
    EXPECT_EQ(view.selectedText(), u("alpha\nbé\tx"));
    press(&view, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), u("alpha\nbé\tx"));
    EXPECT_EQ(paint().at(1), u("bé      x"));
    press(&view, QKeySequence::SelectAll);
    press(&view, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), u("alpha\nbé\tx\ngamma"));
    press(&view, QKeySequence::MoveToEndOfDocument);
    EXPECT_FALSE(view.hasSelection());
}

TEST_F(ShellOutputViewTest, ACharacterStillArrivingIsNotShownBroken)
{
    const QByteArray euro = QByteArray("price 5\xe2\x82\xac");
    buffer.append(QByteArrayView(euro).first(euro.size() - 1));
    EXPECT_EQ(paint().last(), u("price 5"));
    buffer.append(QByteArrayView(euro).last(1));
    EXPECT_EQ(paint().last(), u("price 5€"));
    // Bytes that are no UTF-8 show as replacement characters.
    buffer.append(QByteArrayView(" \xff"));
    buffer.finish();
    EXPECT_EQ(paint().last(), u("price 5€ ") + QChar(QChar::ReplacementCharacter));
}

TEST_F(ShellOutputViewTest, PlaceholderWhileThereIsNoOutput)
{
    view.setPlaceholderText(u("Waiting for output..."));
    EXPECT_TRUE(paint().isEmpty());
    EXPECT_EQ(view.placeholderText(), u("Waiting for output..."));
    view.selectAll();
    EXPECT_EQ(view.selectedText(), QString());
}

} // namespace

} // namespace lumarel
