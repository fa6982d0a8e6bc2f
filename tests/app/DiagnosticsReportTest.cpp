#include "app/DiagnosticsReport.h"

#include "app/LaunchAtLoginService.h"
#include "applescript/AppleScriptDebugService.h"
#include "launcher/AutomationHistoryService.h"
#include "model/AppSettings.h"
#include "model/SettingsCoding.h"
#include "support/FakeClock.h"
#include "support/FakeLoginItem.h"
#include "support/ModelBuilders.h"
#include "support/ScopedUserDefaults.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

DockItem item(const QString& title, DockItemKind kind, const QString& target)
{
    return makeItem(kind, title, target);
}

class DiagnosticsReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto loginItem = std::make_unique<FakeLoginItem>(LoginItem::Status::enabled);
        m_loginItem = loginItem.get();
        m_launchAtLogin = std::make_unique<LaunchAtLoginService>(std::move(loginItem), m_defaults.defaults());
        m_environment.shortVersion = QStringLiteral("0.1.0");
        m_environment.bundleVersion = QStringLiteral("7");
        m_environment.operatingSystem
            = QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64");
        m_environment.scriptEngine = QStringLiteral("Lumarel interpreter 0.1.0 via Vantrel 1.0.0");
        m_environment.helperVersionDescription = QStringLiteral("Unavailable");
        m_environment.executionLogPath
            = QStringLiteral("/home/u/.local/share/Lumarel/ScriptExecutionLog.jsonl");
        m_environment.launchAtLogin = m_launchAtLogin.get();
        m_environment.commandHistory = &m_history;
        m_environment.userDefaults = &m_defaults.defaults();
    }

    ScopedUserDefaults m_defaults;
    FakeClock m_clock;
    AppleScriptDebugService m_history {m_defaults.defaults(), m_clock};
    FakeLoginItem* m_loginItem = nullptr;
    std::unique_ptr<LaunchAtLoginService> m_launchAtLogin;
    DiagnosticsEnvironment m_environment;
};

TEST_F(DiagnosticsReportTest, SettingsWithSecretsGiveLengthsAndBareURLs)
{
    const std::optional<QUuid> entry
        = m_history.beginCommand(QStringLiteral("shortcut url: show mini docks"));
    m_history.completeCommand(true, QStringLiteral("Mini docks shown."), entry);
    const QString time = AutomationHistoryService::dateText(m_clock.now());

    LumarelConfig work;
    work.id = *uuidFromText(QStringLiteral("6F1C2A4E-0B7D-4E3A-9C55-1D2E3F405162"));
    work.name = QStringLiteral("Work ä");
    work.edge = ScreenEdge::left;
    work.isEnabled = true;
    work.triggerThickness = 3.9;
    work.autoHideDelay = 999;
    work.iconSize = 48.7;
    work.labelMode = DockLabelMode::hoverBubble;
    DockItem folder
        = item(QStringLiteral("Projects"), DockItemKind::folder, QStringLiteral("/home/u/Projects"));
    folder.bookmarkDataBase64 = QStringLiteral("AAAA");
    folder.childItems
        = QList<DockItem> {item(QStringLiteral("Child"), DockItemKind::file, QStringLiteral("/c"))};
    DockItem playlist = item(QStringLiteral("Mix"), DockItemKind::media,
        QStringLiteral("https://music.apple.com/us/playlist/mix?i=123&token=abc"));
    playlist.mediaReferenceKind = MediaReferenceKind::appleMusicPlaylist;
    playlist.bookmarkDataBase64 = QStringLiteral("AAAA");
    work.items = {item(QStringLiteral("Bank"), DockItemKind::url,
                      QStringLiteral("https://bob:hunter2@bank.example/login?token=s3cr3t#account")),
        item(QStringLiteral("Password"), DockItemKind::clipping,
            QStringLiteral("correct horse battery staple")),
        item(QStringLiteral("Mail"), DockItemKind::url,
            QStringLiteral("mailto:bob@example.org?subject=PIN%201234")),
        item(QStringLiteral("Notes"), DockItemKind::file, QStringLiteral("/home/u/notes.txt")), folder,
        item(QStringLiteral("Find"), DockItemKind::grepSearch, QString()), playlist};

    LumarelConfig bottom;
    bottom.id = *uuidFromText(QStringLiteral("0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9"));
    bottom.name = QStringLiteral("Bottom");
    bottom.edge = ScreenEdge::bottom;
    bottom.isEnabled = true;

    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::bottom;
    settings.docks = {work, bottom};

    const QString report = makeDiagnosticsReport(settings, m_environment);
    EXPECT_FALSE(report.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(report.contains(QStringLiteral("s3cr3t")));
    EXPECT_FALSE(report.contains(QStringLiteral("horse")));
    EXPECT_FALSE(report.contains(QStringLiteral("1234")));
    EXPECT_FALSE(report.contains(QStringLiteral("token")));
    EXPECT_EQ(report,
        QStringLiteral("Lumarel Diagnostics\n"
                       "====================\n"
                       "Version: 0.1.0 (7)\n"
                       "Linux: Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64\n"
                       "Reserved Apple Dock Edge: Bottom\n"
                       "Sandboxed: No\n"
                       "AppleScript Engine: Lumarel interpreter 0.1.0 via Vantrel 1.0.0\n"
                       "Vosquin: Unavailable\n"
                       "AppleScript Isolation: Unavailable\n"
                       "AppleScript Log: /home/u/.local/share/Lumarel/ScriptExecutionLog.jsonl\n"
                       "Launch at Login Requested: Yes\n"
                       "Launch at Login Status: Enabled\n"
                       "====================\n"
                       "\n"
                       "Last Automation Command\n"
                       "-----------------------\n"
                       "Command: shortcut url: show mini docks\n"
                       "Status: Success\n"
                       "Result: Mini docks shown.\n"
                       "Time: ")
            + time
            + QStringLiteral("\n\n"
                             "Automation History\n"
                             "------------------\n"
                             "AppleScript\n"
                             "-----------\n"
                             "1. shortcut url: show mini docks\n"
                             "   Status: Success\n"
                             "   Result: Mini docks shown.\n"
                             "   Time: ")
            + time
            + QStringLiteral("\n\n"
                             "Automator\n"
                             "---------\n"
                             "No Automator workflow runs recorded.\n"
                             "\n"
                             "Shell Script\n"
                             "------------\n"
                             "No Shell Script runs recorded.\n"
                             "\n"
                             "====================\n"
                             "Total Mini-Docks: 2\n"
                             "Active Mini-Docks: 1\n"
                             "Accessibility Override: Disabled\n"
                             "Override Accessibility Icon Size: Yes\n"
                             "Override Accessibility Labels: Yes\n"
                             "Override Speak on Hover: Yes\n"
                             "\n"
                             "Mini-Dock 1\n"
                             "--------\n"
                             "Name: Work ä\n"
                             "ID: 6F1C2A4E-0B7D-4E3A-9C55-1D2E3F405162\n"
                             "Edge: Left\n"
                             "Active: Yes\n"
                             "Active: Yes\n"
                             "Trigger Thickness: 3\n"
                             "Trigger Delay: 0.20\n"
                             "Auto-hide Delay: Keep Open\n"
                             "Icon Size: 48\n"
                             "Show Labels: Yes\n"
                             "Label Mode: Hover Bubble\n"
                             "Item Count: 7\n"
                             "Items:\n"
                             "  1. Bank\n"
                             "     Kind: Url\n"
                             "     Storage: Direct URL\n"
                             "     Target: https://bank.example/login\n"
                             "  2. Password\n"
                             "     Kind: Clipping\n"
                             "     Storage: Embedded text clipping\n"
                             "     Target: [clipping text, 28 characters]\n"
                             "  3. Mail\n"
                             "     Kind: Url\n"
                             "     Storage: Direct URL\n"
                             "     Target: mailto:bob@example.org\n"
                             "  4. Notes\n"
                             "     Kind: File\n"
                             "     Storage: Path-only (diagnostics)\n"
                             "     Target: /home/u/notes.txt\n"
                             "  5. Projects\n"
                             "     Kind: Folder\n"
                             "     Storage: Bookmark-backed\n"
                             "     Target: /home/u/Projects\n"
                             "  6. Find\n"
                             "     Kind: Grepsearch\n"
                             "     Storage: Embedded automation\n"
                             "     Target: \n"
                             "  7. Mix\n"
                             "     Kind: Media\n"
                             "     Storage: Apple Music reference\n"
                             "     Target: https://music.apple.com/us/playlist/mix\n"
                             "\n"
                             "Mini-Dock 2\n"
                             "--------\n"
                             "Name: Bottom\n"
                             "ID: 0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9\n"
                             "Edge: Bottom\n"
                             "Active: Yes\n"
                             "Active: No\n"
                             "Trigger Thickness: 3\n"
                             "Trigger Delay: 0.20\n"
                             "Auto-hide Delay: 0.40\n"
                             "Icon Size: 48\n"
                             "Show Labels: Yes\n"
                             "Label Mode: Always Show\n"
                             "Item Count: 0\n"
                             "Items: none\n"));
}

TEST_F(DiagnosticsReportTest, NoMiniDocksEndsAfterTheOverrideAndShowsTheLoginError)
{
    m_loginItem->failNext(QStringLiteral("The autostart folder is not writable."));
    m_launchAtLogin->setRequestedEnabled(false);
    AppSettings settings;
    settings.reservedSystemDockEdge = ScreenEdge::right;
    settings.accessibilityOverride = AccessibilityOverrideSettings {true, false, true, false};
    const QString report = makeDiagnosticsReport(settings, m_environment);
    EXPECT_TRUE(report.contains(QStringLiteral("Reserved Apple Dock Edge: Right\n")));
    EXPECT_TRUE(
        report.contains(QStringLiteral("Launch at Login Requested: No\nLaunch at Login Status: Enabled\n"
                                       "Launch at Login Error: The autostart folder is not writable.\n"
                                       "====================\n")));
    EXPECT_TRUE(
        report.contains(QStringLiteral("Last Automation Command\n-----------------------\nNo AppleScript "
                                       "command received.\n")));
    EXPECT_TRUE(report.contains(QStringLiteral("-----------\nNo AppleScript commands recorded.\n")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("Total Mini-Docks: 0\nActive Mini-Docks: 0\n"
                                               "Accessibility Override: Enabled\n"
                                               "Override Accessibility Icon Size: No\n"
                                               "Override Accessibility Labels: Yes\n"
                                               "Override Speak on Hover: No\n")))
        << report.toStdString();
}

TEST_F(DiagnosticsReportTest, IsolationIsClaimedOnlyWithTheHelperInstalled)
{
    const struct
    {
        bool available;
        QString description;
        QString lines;
    } cases[] = {
        {false, QStringLiteral("Unavailable"),
            QStringLiteral("Vosquin: Unavailable\nAppleScript Isolation: Unavailable\n")},
        {true, QStringLiteral("0.1.0 (7)"),
            QStringLiteral("Vosquin: 0.1.0 (7)\nAppleScript Isolation: Vosquin (one process per request)\n")},
    };
    for (const auto& c : cases) {
        m_environment.helperAvailable = c.available;
        m_environment.helperVersionDescription = c.description;
        const QString report = makeDiagnosticsReport(AppSettings {}, m_environment);
        EXPECT_TRUE(report.contains(c.lines)) << report.toStdString();
    }
}

} // namespace

} // namespace lumarel
