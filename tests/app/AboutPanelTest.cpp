#include "app/AboutPanel.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

TEST(AboutPanelTest, VersionAndBuildLines)
{
    const struct
    {
        QVariant version;
        QVariant build;
        QString applicationVersion;
        QString versionLine;
    } cases[] = {
        {QStringLiteral("1.4.2"), QStringLiteral("87"), QStringLiteral("1.4.2"), QStringLiteral("Build 87")},
        {QVariant(), QStringLiteral("87"), QStringLiteral("Unknown"), QStringLiteral("Build 87")},
        {QStringLiteral("1.4.2"), QVariant(87), QStringLiteral("1.4.2"), QStringLiteral("Build Unknown")},
        {QVariant(1.5), QVariant(), QStringLiteral("Unknown"), QStringLiteral("Build Unknown")},
    };
    for (const auto& c : cases) {
        const AboutPanelOptions options = AboutPanel::makeOptions(c.version, c.build);
        EXPECT_EQ(options.applicationName, QStringLiteral("Lumarel"));
        EXPECT_EQ(options.applicationVersion, c.applicationVersion);
        EXPECT_EQ(options.version, c.versionLine);
    }
}

TEST(AboutPanelTest, CreditsLinkTheWebSiteAndSupportAddressCentred)
{
    const QString credits = AboutPanel::makeOptions(QStringLiteral("1"), QStringLiteral("1")).credits;
    EXPECT_TRUE(credits.contains(QStringLiteral("href=\"") + AboutPanel::webSite + QLatin1Char('"')));
    EXPECT_TRUE(
        credits.contains(QStringLiteral("href=\"mailto:") + AboutPanel::supportEmail + QLatin1Char('"')));
    EXPECT_TRUE(credits.contains(QStringLiteral("text-align:center")));
    EXPECT_TRUE(credits.contains(QStringLiteral("font-size:12pt")));
}

} // namespace

} // namespace lumarel
