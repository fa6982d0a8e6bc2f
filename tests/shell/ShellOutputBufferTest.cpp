#include "shell/ShellOutputBuffer.h"

#include <QList>

#include <gtest/gtest.h>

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
    EXPECT_EQ(buffer.totalLength(), all.size());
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

} // namespace

} // namespace lumarel
