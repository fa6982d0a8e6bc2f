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
