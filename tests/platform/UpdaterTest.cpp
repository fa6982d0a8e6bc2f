#include "platform/Updater.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

// A scheduled check is armed only when there is a feed to read: without one nothing could be found, and
// the timer would wake a program at rest.
TEST(UpdaterScheduleTest, AScheduledCheckIsArmedOnlyWithAFeed)
{
    const struct
    {
        const char* feed;
        bool scheduled;
    } cases[] = {
        {"", false},
        {"http://updates.example/feed.json", false}, // not https: no feed
        {"https://updates.example/feed.json", true},
        {"file:///nonexistent/feed.json", true},
    };
    const QByteArray before = qgetenv("LUMAREL_UPDATE_FEED_URL");
    for (const auto& c : cases) {
        qputenv("LUMAREL_UPDATE_FEED_URL", c.feed);
        const std::unique_ptr<Updater> updater = Updater::createStandard(nullptr);
        updater->startUpdater();
        const auto* object = dynamic_cast<const QObject*>(updater.get());
        ASSERT_NE(object, nullptr);
        bool armed = false;
        for (const QTimer* timer : object->findChildren<QTimer*>())
            armed = armed || timer->isActive();
        EXPECT_EQ(armed, c.scheduled) << c.feed;
    }
    if (before.isNull())
        qunsetenv("LUMAREL_UPDATE_FEED_URL");
    else
        qputenv("LUMAREL_UPDATE_FEED_URL", before);
}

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
