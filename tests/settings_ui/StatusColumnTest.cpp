/*
 * Exercises the settings view's status column: version line, login item state, dock edge,
 * diagnostics report and automation histories. SetUp() builds a view over one dock and turns the
 * column on, and tests then click its widgets or change the fakes and stores behind it. Results
 * are read from label texts, the clipboard, opened addresses and stored defaults. Time comes from
 * m_viewClock, which tests advance by hand, so nothing waits for real timers. Some changes made
 * behind the widgets need a refresh, or the column hidden and shown again, before they are
 * checked.
 */
#include "settings_ui/SettingsViewFixture.h"

#include "launcher/AutomationHistoryService.h"
#include "settings_ui/AppleDockEdgeRow.h"
#include "settings_ui/AutomationHistoryPanel.h"
#include "settings_ui/LoginItemStatusSection.h"
#include "settings_ui/StatusColumn.h"
#include "support/ScopedUserDefaults.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace lumarel;

namespace {

class StatusColumnTest : public SettingsViewFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the view is made.
        SettingsViewFixture::SetUp();
        makeView(settingsOf({dock(QStringLiteral("Work"), ScreenEdge::left)}));
        m_view->setShowDiagnosticsColumn(true);
        m_view->show();
    }

    StatusColumn& column() { return *m_view->statusColumn(); }
    AutomationHistoryPanel& history() { return *column().automationHistory(); }
    // Separators come back as "---", so one list comparison covers both the wording and the
    // grouping of the menu.
    QStringList menuTexts()
    {
        QStringList texts;
        for (QAction* action : history().menu()->actions())
            texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
        return texts;
    }
    // Triggers the first entry whose text matches exactly. A missing entry marks the test as
    // failed but does not stop it, so later checks still run and may fail as a consequence.
    void triggerMenu(const QString& text)
    {
        for (QAction* action : history().menu()->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }

    // As a member it is constructed before SetUp() and destroyed after TearDown(), so it covers
    // the whole test.
    ScopedUserDefaults m_standardDefaults;
};

TEST_F(StatusColumnTest, VersionLineAndBodyOrder)
{
    EXPECT_EQ(column().versionLabel()->text(), QStringLiteral("Version 1.2.3 \u2022 Build 45"));
    // A null build string must read as "Unknown" and not leave the line ending after "Build".
    EXPECT_EQ(StatusColumn::versionLine(QStringLiteral("1.2.3"), QString()),
        QStringLiteral("Version 1.2.3 \u2022 Build Unknown"));
    // Positions 1 and 3 are covered only by the count of six; the other four are tied to their
    // widgets.
    const QList<QWidget*> order = column().bodyOrder();
    ASSERT_EQ(order.size(), 6);
    EXPECT_EQ(order.at(0), column().loginItemSection());
    EXPECT_EQ(order.at(2), column().dockEdgeRow());
    EXPECT_EQ(order.at(4), column().diagnosticsSection());
    EXPECT_EQ(order.at(5), column().automationHistory());
}

TEST_F(StatusColumnTest, LoginItemLineShowsOnlyWhileWantedAndNotEnabled)
{
    // The status line needs both a request and a status other than enabled. The error is
    // independent of it: the last row hides the line yet still shows "Permission denied". The
    // status cast from 7 must still give readable text.
    const struct
    {
        bool requested;
        LoginItem::Status status;
        std::optional<QString> error;
        bool lineShown;
        QString text;
    } cases[] = {
        {true, LoginItem::Status::requiresApproval, std::nullopt, true,
            QStringLiteral("Requires approval in System Settings")},
        {true, LoginItem::Status::notRegistered, std::nullopt, true, QStringLiteral("Not registered")},
        {true, LoginItem::Status::notFound, std::nullopt, true, QStringLiteral("Unavailable")},
        {true, LoginItem::Status(7), std::nullopt, true, QStringLiteral("Unknown")},
        {false, LoginItem::Status::requiresApproval, std::nullopt, false, {}},
        {true, LoginItem::Status::enabled, QStringLiteral("Permission denied"), false, {}},
    };
    LoginItemStatusSection& section = *column().loginItemSection();
    // The same section serves all rows, so each one must also undo what the previous left. Row
    // five, for example, has to hide the line that row four showed.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        m_launchAtLogin.set(test.requested, test.status, test.error);
        // isVisibleTo() asks whether the widget would show if the view were shown, so the answer
        // does not depend on the view really being on screen.
        EXPECT_EQ(section.statusLine()->isVisibleTo(m_view.get()), test.lineShown);
        if (test.lineShown) {
            EXPECT_EQ(section.statusLabel()->text(), test.text);
        }
        EXPECT_EQ(section.errorLabel()->isVisibleTo(m_view.get()), test.error.has_value());
        if (test.error) {
            EXPECT_EQ(section.errorLabel()->text(), *test.error);
        }
        EXPECT_EQ(column().launchAtLoginToggle()->isChecked(), test.requested);
    }
    // The last row left the status enabled, so a state that needs approval is set again before the
    // button is clicked.
    m_launchAtLogin.set(true, LoginItem::Status::requiresApproval);
    section.openSettingsButton()->click();
    EXPECT_EQ(m_launchAtLogin.openCount(), 1);
}

TEST_F(StatusColumnTest, ToggleRegistersAndShowingTheColumnAgainRefreshesTheStatus)
{
    // This decides what registering will report, so it has to be set before the click that
    // registers.
    m_launchAtLogin.setStatusAfterRegistering(LoginItem::Status::requiresApproval);
    column().launchAtLoginToggle()->click();
    EXPECT_TRUE(m_launchAtLogin.requestedEnabled());
    LoginItemStatusSection& section = *column().loginItemSection();
    EXPECT_TRUE(section.statusLine()->isVisibleTo(m_view.get()));

    // Approved in the desktop's settings meanwhile.
    m_launchAtLogin.setLiveStatus(LoginItem::Status::enabled);
    // Hiding and showing the column makes it read the status again, and the line goes because the
    // status is now enabled.
    m_view->setShowDiagnosticsColumn(false);
    m_view->setShowDiagnosticsColumn(true);
    EXPECT_FALSE(section.statusLine()->isVisibleTo(m_view.get()));

    // With the request withdrawn the line stays hidden, as it is meant for wanted login items
    // only.
    column().launchAtLoginToggle()->click();
    EXPECT_FALSE(m_launchAtLogin.requestedEnabled());
    EXPECT_FALSE(section.statusLine()->isVisibleTo(m_view.get()));
}

TEST_F(StatusColumnTest, DockEdgeFollowsTheStore)
{
    QLabel* edge = column().dockEdgeRow()->edgeLabel();
    EXPECT_EQ(edge->text(), QStringLiteral("Bottom"));
    EXPECT_EQ(edge->accessibleName(), QStringLiteral("Detected Apple Dock edge"));
    // Changes one field on a copy and hands the whole settings back. The label pointer fetched
    // earlier is read again, so the row must update that label in place.
    AppSettings settings = m_store->settings();
    settings.reservedSystemDockEdge = ScreenEdge::right;
    m_store->setSettings(settings);
    EXPECT_EQ(edge->text(), QStringLiteral("Right"));
}

TEST_F(StatusColumnTest, CopyDiagnosticsPutsTheReportOnTheClipboardForOneAndAHalfSeconds)
{
    DiagnosticsSection& diagnostics = *column().diagnosticsSection();
    // Known other text makes sure that a leftover clipboard cannot satisfy the check after the
    // click.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    diagnostics.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Report (1 Mini-Docks)"));
    EXPECT_TRUE(diagnostics.copiedLabel()->isVisibleTo(m_view.get()));
    // The clicks fall at 0 and 1.0 seconds. At 1.499 the mark is still on, and at 1.5 the first
    // click's reset clears it, only half a second after the second click. A restarted timer would
    // have kept it until 2.5.
    m_viewClock.advance(1.0);
    diagnostics.copyButton()->click();
    m_viewClock.advance(0.499);
    EXPECT_TRUE(diagnostics.diagnosticsCopied());
    // The first click's reset is not cancelled by the second.
    m_viewClock.advance(0.001);
    EXPECT_FALSE(diagnostics.diagnosticsCopied());
    EXPECT_FALSE(diagnostics.copiedLabel()->isVisibleTo(m_view.get()));
}

TEST_F(StatusColumnTest, ContactSupportOpensOneMailtoAddressWithTheWholeReport)
{
    // These characters have a meaning in an address: & splits fields, # starts a fragment and +
    // can be read as a space. Ü becomes two UTF-8 bytes, %C3%9C. Left unescaped, they could cut
    // the report short or alter it.
    m_report = QStringLiteral("Items: a&b=c+d #1\nÜber");
    column().diagnosticsSection()->contactButton()->click();
    // Stops the test here when nothing was opened, since first() must not be called on an empty
    // list.
    ASSERT_EQ(m_workspace.opened().size(), 1);
    EXPECT_EQ(m_workspace.opened().first().toEncoded(),
        QByteArrayLiteral("mailto:help@example.org?subject=Lumarel%20Support&body="
                          "Please%20describe%20your%20issue%20here.%0A%0A"
                          "Linux%20Version%3A%20Debian%20GNU%2FLinux%2012%20%28bookworm%29%0A"
                          "Lumarel%20Version%3A%201.2.3%20Build%2045%0A%0ADiagnostics%3A%0A"
                          "Items%3A%20a%26b%3Dc%2Bd%20%231%0A%C3%9Cber%20%281%20Mini-Docks%29"));
}

TEST_F(StatusColumnTest, HistoryPanelShowsCopiesAndClearsEachHistory)
{
    // Nothing has been picked yet, so this also shows that the panel starts on AppleScript.
    EXPECT_EQ(history().textView()->toPlainText(), QStringLiteral("No AppleScript commands recorded."));
    // The picker's button ids are the enum values cast to int; an id without a button would give a
    // null pointer here.
    history().picker()->button(int(AutomationHistoryKind::automator))->click();
    EXPECT_EQ(history().textView()->toPlainText(), QStringLiteral("No Automator workflow runs recorded."));
    EXPECT_EQ(history().menuButton()->text(), QStringLiteral("Automator History"));
    // An empty history copies its placeholder sentence, the same text that is on display.
    triggerMenu(QStringLiteral("Copy Automator History"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("No Automator workflow runs recorded."));

    history().picker()->button(int(AutomationHistoryKind::shellScript))->click();
    EXPECT_EQ(history().menuButton()->text(), QStringLiteral("Shell Script History"));
    EXPECT_EQ(menuTexts(),
        (QStringList {QStringLiteral("Copy Shell Script History"),
            QStringLiteral("Clear Shell Script History"), QStringLiteral("---"),
            QStringLiteral("Copy All Histories"), QStringLiteral("Clear All Histories")}));

    // The two histories have different sources: this run is recorded in m_defaults under the shell
    // script key, while the AppleScript text comes from a fake. Both change behind the panel,
    // hence the refresh() before reading.
    AutomationHistoryService::HistoryEntry run;
    run.itemName = QStringLiteral("Backup");
    run.success = true;
    run.message = QStringLiteral("done");
    AutomationHistoryService::recordEntry(m_defaults, run, AutomationHistoryService::shellScriptHistoryKey);
    m_appleScriptHistory.text = QStringLiteral("1. tell app\n   Status: Success");
    history().refresh();
    EXPECT_TRUE(
        history().textView()->toPlainText().startsWith(QStringLiteral("1. Backup\n   Status: Success")));

    triggerMenu(QStringLiteral("Copy All Histories"));
    const QString all = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(all.startsWith(QStringLiteral("AppleScript History\n-------------------\n1. tell app")));
    // Automator has no runs, yet its section must still appear, with its placeholder, between the
    // other two.
    const qsizetype automator = all.indexOf(
        QStringLiteral("\n\nAutomator History\n-----------------\nNo Automator workflow runs recorded.\n\n"));
    const qsizetype shell
        = all.indexOf(QStringLiteral("Shell Script History\n--------------------\n1. Backup"));
    // indexOf() gives -1 for missing text, so these two comparisons prove that both sections exist
    // and that they follow the order AppleScript, Automator, Shell Script.
    EXPECT_GT(automator, 0);
    EXPECT_GT(shell, automator);

    // Taken before the clear, because the AppleScript refresh ID must change even when another
    // history is the one cleared.
    const QUuid before = history().appleScriptHistoryRefreshID();
    triggerMenu(QStringLiteral("Clear Shell Script History"));
    EXPECT_EQ(history().textView()->toPlainText(), QStringLiteral("No Shell Script runs recorded."));
    EXPECT_NE(history().appleScriptHistoryRefreshID(), before);
}

TEST_F(StatusColumnTest, ClearingAppleScriptDropsThePendingMarkerToo)
{
    UserDefaults& defaults = m_defaults;
    // Three keys are planted directly. Clearing AppleScript must remove its history and the
    // pending marker but leave Automator's key, so that key's later removal can be credited to
    // "Clear All Histories".
    defaults.setString(AutomationHistoryService::appleScriptHistoryKey, QStringLiteral("[]"));
    defaults.setString(QStringLiteral("Lumarel.PendingAppleScriptHistoryID"), QStringLiteral("X"));
    defaults.setString(AutomationHistoryService::automatorHistoryKey, QStringLiteral("[]"));
    triggerMenu(QStringLiteral("Clear AppleScript History"));
    EXPECT_FALSE(defaults.contains(AutomationHistoryService::appleScriptHistoryKey));
    EXPECT_FALSE(defaults.contains(QStringLiteral("Lumarel.PendingAppleScriptHistoryID")));
    EXPECT_TRUE(defaults.contains(AutomationHistoryService::automatorHistoryKey));
    triggerMenu(QStringLiteral("Clear All Histories"));
    EXPECT_FALSE(defaults.contains(AutomationHistoryService::automatorHistoryKey));
}

} // namespace
