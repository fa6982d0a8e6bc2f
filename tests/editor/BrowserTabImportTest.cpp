// The browser-tab reader: the tab script run against the script engine's browser adapter.

#include "editor/BrowserTabImport.h"

#include <gtest/gtest.h>

namespace lumarel {
namespace {

using Status = BrowserSessions::Status;

QStringList flattened(const DockEditorAddCommands::BrowserTabReading& reading)
{
    QStringList out;
    for (const BrowserTabImportItem& tab : reading.tabs)
        out.append(tab.title + QStringLiteral(" | ") + tab.urlString);
    return out;
}

TEST(BrowserTabImportTest, TheScriptReadsTheFrontWindowsTabsInOrder)
{
    const BrowserSessions::Reading session {Status::read,
        {{{QStringLiteral("Docs"), QStringLiteral("https://docs.org/")},
             {QString(), QStringLiteral("https://untitled.org/")}, {QStringLiteral("Empty"), QString()},
             {QStringLiteral("https://titled.org/a/b/c"), QStringLiteral("https://titled.org/a/b/c")},
             {QStringLiteral("Say \"hi\""), QStringLiteral("file:///tmp/a%20b.html")}},
            {{QStringLiteral("Back"), QStringLiteral("https://back.org/")}}}};
    const QStringList expected {QStringLiteral("Docs | https://docs.org/"),
        // A tab without a title stays untitled, for the add to name it by its host; one without an
        // address is left out.
        QStringLiteral(" | https://untitled.org/"),
        // A title that is its own address is the title.
        QStringLiteral("https://titled.org/a/b/c | https://titled.org/a/b/c"),
        QStringLiteral("Say \"hi\" | file:///tmp/a%20b.html")};
    for (const TabImportBrowser browser : {TabImportBrowser::safari, TabImportBrowser::googleChrome}) {
        const auto reading = BrowserTabImport::readBrowserTabs(browser, session);
        ASSERT_FALSE(reading.error) << reading.error->toStdString();
        EXPECT_EQ(flattened(reading), expected);
    }

    // No window open: no tabs and no error.
    const auto none = BrowserTabImport::readBrowserTabs(TabImportBrowser::safari, {Status::read, {}});
    EXPECT_FALSE(none.error);
    EXPECT_TRUE(none.tabs.isEmpty());
}

TEST(BrowserTabImportTest, WhatCannotBeReadIsSaidInTheBrowsersName)
{
    const struct
    {
        TabImportBrowser browser;
        Status status;
        QString error;
    } cases[] = {
        {TabImportBrowser::safari, Status::notRunning,
            QStringLiteral("Open Safari and the window whose tabs you want to add, then try again.")},
        {TabImportBrowser::googleChrome, Status::notRunning,
            QStringLiteral("Open Google Chrome and the window whose tabs you want to add, then try again.")},
        {TabImportBrowser::safari, Status::unreadable,
            QStringLiteral("Lumarel could not prepare the Safari tab importer.")},
    };
    for (const auto& c : cases) {
        const auto reading = BrowserTabImport::readBrowserTabs(c.browser, {c.status, {}, {}});
        EXPECT_EQ(reading.error, c.error);
        EXPECT_TRUE(reading.tabs.isEmpty());
    }
    // Google Chrome keeps its tabs where they cannot be read.
    EXPECT_EQ(BrowserTabImport::readBrowserTabs(TabImportBrowser::googleChrome).error,
        QStringLiteral("Lumarel could not prepare the Google Chrome tab importer."));
}

// The desktop's default browser stands in for Safari: what the user reads names the browser that was
// read or tried, not Safari.
TEST(BrowserTabImportTest, TheBrowserThatStandsInIsTheOneNamed)
{
    const QString firefox = QStringLiteral("Firefox ESR");
    const struct
    {
        Status status;
        QString error;
    } failures[] = {
        {Status::notRunning,
            QStringLiteral("Open Firefox ESR and the window whose tabs you want to add, then try again.")},
        {Status::unreadable, QStringLiteral("Lumarel could not prepare the Firefox ESR tab importer.")},
    };
    for (const auto& c : failures) {
        const auto reading
            = BrowserTabImport::readBrowserTabs(TabImportBrowser::safari, {c.status, {}, firefox});
        EXPECT_EQ(reading.error, c.error);
        EXPECT_EQ(reading.browserName, firefox);
    }
    const auto read = BrowserTabImport::readBrowserTabs(TabImportBrowser::safari,
        {Status::read, {{{QStringLiteral("Docs"), QStringLiteral("https://docs.org/")}}}, firefox});
    ASSERT_FALSE(read.error);
    EXPECT_EQ(flattened(read), QStringList {QStringLiteral("Docs | https://docs.org/")});
    EXPECT_EQ(read.browserName, firefox);
}

TEST(BrowserTabImportTest, TheScriptIsTheBrowsersOwn)
{
    const QString safari = BrowserTabImport::tabScript(TabImportBrowser::safari);
    EXPECT_EQ(safari.count(QLatin1Char('\n')), 14);
    EXPECT_TRUE(safari.startsWith(QStringLiteral("tell application \"Safari\"\n    set tabInfo to {}\n")));
    EXPECT_TRUE(safari.contains(QStringLiteral("\n                set tabName to name of browserTab\n")));
    const QString chrome = BrowserTabImport::tabScript(TabImportBrowser::googleChrome);
    EXPECT_TRUE(chrome.startsWith(QStringLiteral("tell application \"Google Chrome\"\n")));
    EXPECT_TRUE(chrome.contains(QStringLiteral("set tabName to title of browserTab")));
    EXPECT_TRUE(chrome.endsWith(QStringLiteral("    return tabInfo\nend tell")));
}

} // namespace
} // namespace lumarel
