#include "shell/ShellOutputBuffer.h"

#include <QList>

#include <gtest/gtest.h>

#include <algorithm>

namespace lumarel {

namespace {

// Feeds the bytes in pieces of the given sizes, round and round.
QString feed(
    const QByteArray& bytes, const QList<int>& pieces, qsizetype limit = ShellOutputBuffer::defaultLimit)
{
    ShellOutputBuffer buffer(limit);
    qsizetype at = 0;
    for (int i = 0; at < bytes.size(); ++i) {
        const qsizetype size = qMin<qsizetype>(pieces.at(i % pieces.size()), bytes.size() - at);
        buffer.append(QByteArrayView(bytes).sliced(at, size));
        at += size;
    }
    buffer.finish();
    return buffer.text();
}

TEST(ShellOutputBufferTest, CharactersSplitBetweenReadsArriveWhole)
{
    const QString text = QString::fromUtf8("é€😀aß\n").repeated(500);
    const QByteArray bytes = text.toUtf8();
    for (const QList<int>& pieces : {QList<int> {1}, {2}, {3}, {5, 1, 7}, {4096}})
        EXPECT_EQ(feed(bytes, pieces), text) << pieces.first();
}

TEST(ShellOutputBufferTest, InvalidBytesBecomeReplacementCharactersOnly)
{
    const QString replacement(QChar::ReplacementCharacter);
    EXPECT_EQ(feed(QByteArray("ok \xff then"), {100}),
        QStringLiteral("ok ") + replacement + QStringLiteral(" then"));
    // A character cut off by the end of the stream.
    EXPECT_EQ(feed(QByteArray("end \xe2\x82"), {1}), QStringLiteral("end ") + replacement);
    // A lead byte followed by something that cannot continue it.
    EXPECT_EQ(feed(QByteArray("\xc3"
                              "A"),
                  {1}),
        replacement + QStringLiteral("A"));
}

TEST(ShellOutputBufferTest, KeepsOnlyTheTailAndSaysHowMuchWasDropped)
{
    ShellOutputBuffer buffer(1000);
    QByteArray all;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray line = QByteArray::number(i) + " line of output\n";
        all += line;
        buffer.append(QByteArrayView(line));
    }
    buffer.append(QByteArrayView("last"));
    all += "last";
    const QString tail = buffer.tail();
    EXPECT_LE(tail.size(), 1000 + 1000 / 4);
    EXPECT_TRUE(tail.endsWith(QStringLiteral("1999 line of output\nlast")));
    // The kept text starts at a line, and what was dropped is exactly the rest.
    EXPECT_TRUE(QString::fromUtf8(all).endsWith(tail));
    EXPECT_TRUE(tail.at(0).isDigit());
    EXPECT_EQ(buffer.droppedBytes(), all.size() - tail.toUtf8().size());
    EXPECT_EQ(buffer.totalBytes(), all.size());
    EXPECT_TRUE(
        buffer.text().startsWith(ShellOutputBuffer::droppedLine(buffer.droppedBytes()) + QLatin1Char('\n')));
    EXPECT_TRUE(buffer.text().contains(QStringLiteral("of earlier output dropped")));
}

TEST(ShellOutputBufferTest, NothingDroppedNoLine)
{
    ShellOutputBuffer buffer;
    EXPECT_TRUE(buffer.isEmpty());
    buffer.append(QByteArrayView("hello\n"));
    EXPECT_EQ(buffer.text(), QStringLiteral("hello\n"));
    EXPECT_EQ(buffer.droppedBytes(), 0);
}

TEST(ShellOutputBufferTest, LinesKeepTheirNumbersWhateverThePiecesAndDrops)
{
    QByteArray all;
    for (int i = 0; i < 10000; ++i)
        all += QByteArray::number(i) + '\n';
    // Pieces smaller than a line, around a line, and larger than all that is kept.
    for (const int piece : {1, 7, 4096, 30000}) {
        SCOPED_TRACE(piece);
        ShellOutputBuffer buffer(20000);
        for (qsizetype at = 0; at < all.size(); at += piece)
            buffer.append(QByteArrayView(all).sliced(at, qMin<qsizetype>(piece, all.size() - at)));
        EXPECT_LE(buffer.keptBytes(), 20000 + 20000 / 4);
        EXPECT_EQ(buffer.droppedBytes() + buffer.keptBytes(), all.size());
        // After the last newline comes an empty line.
        const qint64 last = buffer.firstLine() + buffer.lineCount() - 1;
        EXPECT_EQ(last, 10000);
        EXPECT_EQ(buffer.lineLength(last), 0);
        EXPECT_GT(buffer.lineCount(), 2000);
        // The first kept line may have lost its beginning; every other is whole. The last lines are
        // found from the end first, the others through the index, then all through the index.
        for (qint64 line = last - 1; line > buffer.firstLine(); --line)
            ASSERT_EQ(buffer.line(line, 100), QByteArray::number(line)) << line;
        for (qint64 line = buffer.firstLine() + 1; line < last; ++line)
            ASSERT_EQ(buffer.line(line, 100), QByteArray::number(line)) << line;
        EXPECT_TRUE(QByteArray::number(buffer.firstLine()).endsWith(buffer.line(buffer.firstLine(), 100)));
        EXPECT_EQ(buffer.longestLine(), 4);
        EXPECT_EQ(buffer.tail().toLatin1(), all.right(buffer.keptBytes()));
    }
}

// Newlines are counted in blocks: lengths around a block and around the longest run one count holds,
// with every byte a newline (the most a count can hold) and with a few.
TEST(ShellOutputBufferTest, EveryNewlineOfAPieceIsCountedWhateverItsLength)
{
    for (const qsizetype size : {0, 1, 15, 16, 17, 4079, 4080, 4081, 4096, 65539}) {
        for (const bool dense : {true, false}) {
            SCOPED_TRACE(testing::Message() << size << (dense ? " dense" : " sparse"));
            QByteArray bytes(size, 'x');
            for (qsizetype i = 0; i < size; ++i)
                if (dense || i % 37 == 5)
                    bytes[i] = '\n';
            ShellOutputBuffer buffer(1 << 20);
            buffer.append(QByteArrayView(bytes));
            EXPECT_EQ(buffer.lineCount() - 1, std::count(bytes.cbegin(), bytes.cend(), '\n'));
        }
    }
}

TEST(ShellOutputBufferTest, OneEndlessLineKeepsOnlyItsEnd)
{
    ShellOutputBuffer buffer(1000);
    const QByteArray piece(1024 * 1024, 'z');
    for (int i = 0; i < 10; ++i)
        buffer.append(QByteArrayView(piece));
    buffer.append(QByteArrayView("\nend"));
    EXPECT_LE(buffer.keptBytes(), 1000 + 1000 / 4);
    EXPECT_EQ(buffer.firstLine(), 0);
    EXPECT_EQ(buffer.lineCount(), 2);
    EXPECT_EQ(buffer.longestLine(), buffer.lineLength(0));
    EXPECT_GE(buffer.lineLength(0), 900);
    EXPECT_EQ(buffer.line(0, 10), QByteArray(10, 'z'));
    EXPECT_EQ(buffer.line(1, 10), QByteArray("end"));
    EXPECT_EQ(buffer.droppedBytes() + buffer.keptBytes(), 10 * 1024 * 1024 + 4);
    // A line is never cut inside a character.
    ShellOutputBuffer accents;
    accents.append(QStringLiteral("ééé"));
    EXPECT_EQ(accents.line(0, 3), QByteArray("é"));
}

} // namespace

} // namespace lumarel
