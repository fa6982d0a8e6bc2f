#include "platform/ShownText.h"

#include <gtest/gtest.h>

namespace lumarel {
namespace {

TEST(ShownTextTest, CutsLongTextWithAnEllipsisAndNeverHalfACharacter)
{
    const QString ellipsis(QChar(0x2026));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const struct
    {
        QString text;
        qsizetype limit;
        QString shown;
    } cases[] = {
        {QStringLiteral("Work"), 10, QStringLiteral("Work")},
        {QStringLiteral("0123456789"), 10, QStringLiteral("0123456789")},
        {QStringLiteral("0123456789A"), 10, QStringLiteral("012345678") + ellipsis},
        // The pair would be cut in two at the limit: it goes whole.
        {QStringLiteral("01234567") + smile + QStringLiteral("xyz"), 10,
            QStringLiteral("01234567") + ellipsis},
        {QString(), 10, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownText(c.text, c.limit), c.shown) << c.text.toStdString();
}

// A Mini-Dock name of 20 MB as a window title ended the program's X connection.
TEST(ShownTextTest, AHugeNameBecomesAShortOne)
{
    const QString huge(20 * 1024 * 1024, QLatin1Char('N'));
    const QString shown = shownText(huge);
    EXPECT_EQ(shown.size(), shownTextLimit);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_TRUE(huge.startsWith(shown.chopped(1)));
}

} // namespace
} // namespace lumarel
