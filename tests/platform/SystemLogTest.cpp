#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace lumarel;

TEST(SystemLogTest, OneLinePerMessage)
{
    LogCapture capture;
    SystemLog::log(QStringLiteral("Lumarel save error: a\nb"));
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(capture.lines().first(), QStringLiteral("Lumarel save error: a b"));
}

// A URL or file name from outside must not forge a line, hide text or turn it around on screen.
TEST(SystemLogTest, ControlAndDirectionCharactersAreEscaped)
{
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("file \x01name"), QStringLiteral("file \\x01name")},
        {QStringLiteral("esc \x1b[31mred"), QStringLiteral("esc \\x1b[31mred")},
        {QStringLiteral("tab\there"), QStringLiteral("tab\\x09here")},
        {QStringLiteral("del\x7f"), QStringLiteral("del\\x7f")},
        {QString::fromUtf8("invoice\u202Efdp.exe"), QStringLiteral("invoice\\u202Efdp.exe")},
        {QString::fromUtf8("a\u2066b\u2069c\u200Fd"), QStringLiteral("a\\u2066b\\u2069c\\u200Fd")},
        {QString::fromUtf8("next\u2028line"), QStringLiteral("next\\u2028line")},
        {QString::fromUtf8("Zürich – 東京 🎉"), QString::fromUtf8("Zürich – 東京 🎉")},
        {QStringLiteral("two\r\nlines"), QStringLiteral("two  lines")},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        SystemLog::log(QStringLiteral("Lumarel opened ") + c.in);
        ASSERT_EQ(capture.lines().size(), 1);
        EXPECT_EQ(capture.lines().first(), QStringLiteral("Lumarel opened ") + c.out) << c.in.toStdString();
    }
}
