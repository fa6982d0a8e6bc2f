#include "platform/Updater.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

TEST(UpdaterFeedTest, OnlyANewerWellFormedVersionIsAnUpdate)
{
    const struct
    {
        const char* label;
        QByteArray feed;
        bool update;
        bool error;
    } cases[] = {
        {"newer", R"({"version": "0.2.0", "url": "https://example.org/0.2.0"})", true, false},
        {"newerPatch", R"({"version": "0.1.1", "url": "https://example.org/"})", true, false},
        {"same", R"({"version": "0.1.0", "url": "https://example.org/"})", false, false},
        {"older", R"({"version": "0.0.9", "url": "https://example.org/"})", false, false},
        {"numericNotText", R"({"version": "0.10.0", "url": "https://example.org/"})", true, false},
        {"notJson", "version 2", false, true},
        {"array", "[1]", false, true},
        {"noVersion", R"({"url": "https://example.org/"})", false, true},
        {"versionWithSuffix", R"({"version": "2.0-beta; rm", "url": "https://example.org/"})", false, true},
        {"httpPage", R"({"version": "9.0", "url": "http://example.org/"})", false, true},
        {"scriptPage", R"j({"version": "9.0", "url": "javascript:alert(1)"})j", false, true},
    };
    for (const auto& c : cases) {
        const auto update = Updater::parseFeed(c.feed, QStringLiteral("0.1.0"));
        EXPECT_EQ(update.ok() && update.value().has_value(), c.update) << c.label;
        EXPECT_EQ(!update.ok() && !update.error().isEmpty(), c.error) << c.label;
    }
}

TEST(UpdaterFeedTest, UpdateCarriesVersionAndPage)
{
    const auto update
        = Updater::parseFeed(R"({"version": "1.4", "url": "https://example.org/notes"})", "1.3.9");
    ASSERT_TRUE(update && update.value());
    EXPECT_EQ(update.value()->version, QStringLiteral("1.4"));
    EXPECT_EQ(update.value()->pageURL, QUrl(QStringLiteral("https://example.org/notes")));
}

} // namespace

} // namespace lumarel
