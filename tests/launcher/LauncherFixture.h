/*
 * Gives a test a ready ItemLauncher wired to recording fakes, with the history suppression and
 * script state as ordinary objects beside them. A test opens an item through `launcher`, then
 * compares effects(), which turns the fakes' separate records into one list of strings. GoogleTest
 * creates a new fixture for each test, so the records start empty. The launcher holds pointers to
 * the other members, which makes their order of declaration matter.
 */
#pragma once

#include "launcher/AppleScriptHistorySuppression.h"
#include "launcher/AutomationHistoryService.h"
#include "launcher/ItemLauncher.h"
#include "launcher/LauncherFakes.h"
#include "launcher/ScriptExecutionStateService.h"
#include "store/SettingsStore.h"
#include "support/EventLoop.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeApplications.h"
#include "support/FakeClock.h"
#include "support/FakeWorkspace.h"
#include "support/LogCapture.h"
#include "support/ModelBuilders.h"
#include "support/ScopedUserDefaults.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace lumarel {

// Every service the launcher reaches, faked, and one list of what happened, in words.
class LauncherFixture : public ::testing::Test
{
protected:
    // Launches, opened and revealed URLs, item-service calls, runner calls and alerts, in that order.
    QStringList effects() const
    {
        // Grouped by service, not by time: an alert shown before a launch still comes after it in
        // this list. It proves what happened, not which service was reached first.
        QStringList out;
        for (const auto& launch : applications.launches()) {
            if (launch.urls.isEmpty())
                out.append(QStringLiteral("launch:") + launch.applicationPath);
            else
                out.append(QStringLiteral("launchWith:") + launch.applicationPath + QLatin1Char(':')
                    + launch.urls.first().toString());
        }
        for (const QUrl& url : workspace.opened())
            out.append(QStringLiteral("open:") + url.toString());
        // Names only the first URL of a reveal, so a reveal must hold at least one; further URLs
        // do not show up here.
        for (const auto& urls : workspace.revealed())
            out.append(QStringLiteral("reveal:") + urls.first().toString());
        // These strings are already worded by the fake, such as "folderMenu:" followed by the
        // item's title. Read marks and shortcut outcomes are not among them.
        out += services.calls;
        for (const auto& run : appleScripts.runs)
            out.append(QStringLiteral("applescript:") + run->kind);
        for (const auto& configuration : shell.configurations)
            out.append(QStringLiteral("shell:") + configuration.title);
        for (const auto& configuration : search.configurations)
            out.append(QStringLiteral("search:") + configuration.title);
        for (const Alert& alert : alerts.alerts())
            out.append(QStringLiteral("alert:") + alert.messageText);
        return out;
    }

    // Loads the entries from the defaults on each call, so it shows what has been stored under
    // `key` so far.
    QList<AutomationHistoryService::HistoryEntry> history(const QString& key) const
    {
        return AutomationHistoryService::loadHistory(defaults.defaults(), key);
    }

    ScopedUserDefaults defaults;
    FakeClock clock;
    FakeAlertPresenter alerts;
    FakeApplications applications;
    FakeWorkspace workspace;
    FakeItemServices services {workspace, defaults.defaults()};
    FakeAppleScriptRunner appleScripts;
    FakeAppleScriptCommandHistory commandHistory;
    FakeShellScriptRunner shell;
    FakeGrepSearchRunner search;
    FakeTextPromptPresenter prompts;
    LogCapture log;
    int settingsRequests = 0;
    AppleScriptHistorySuppression historySuppression {clock, defaults.defaults()};
    ScriptExecutionStateService scriptState;

    // The launcher over the fakes above; `store` where moved workflows are remembered.
    ItemLauncherServices launcherServices(SettingsStore* store = nullptr)
    {
        ItemLauncherServices services;
        services.clock = &clock;
        services.userDefaults = &defaults.defaults();
        services.workspace = &workspace;
        services.applications = &applications;
        services.alerts = &alerts;
        services.prompts = &prompts;
        // The local variable hides the member of the same name; without `this->` this would take
        // the address of the struct being filled.
        services.items = &this->services;
        services.appleScript = &appleScripts;
        services.commandHistory = &commandHistory;
        services.historySuppression = &historySuppression;
        services.shell = &shell;
        services.search = &search;
        services.scriptState = &scriptState;
        services.openSettings = [this] { ++settingsRequests; };
        // Null for the `launcher` member below. A test that needs a store builds another launcher
        // with it and keeps the store alive as long as that launcher.
        services.store = store;
        return services;
    }

    // Must stay the last member. launcherServices() takes the addresses of the members above, so
    // they have to exist before the launcher is built and outlast it.
    ItemLauncher launcher {launcherServices()};
};

} // namespace lumarel
