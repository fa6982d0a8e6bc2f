#include "editor/BrowserTabImport.h"

#include "osa/Adapters.h"
#include "osa/Script.h"

#include <QCoreApplication>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("DockEditorAddCommands", text);
}

QString bundleIdentifier(TabImportBrowser browser)
{
    return browser == TabImportBrowser::safari ? QStringLiteral("com.apple.Safari")
                                               : QStringLiteral("com.google.Chrome");
}

DockEditorAddCommands::BrowserTabReading failure(QString message, QString browserName)
{
    return {{}, std::move(message), std::move(browserName)};
}

} // namespace

QString BrowserTabImport::tabScript(TabImportBrowser browser)
{
    const QString name = DockEditorAddCommands::browserDisplayName(browser);
    const QString titleProperty
        = browser == TabImportBrowser::safari ? QStringLiteral("name") : QStringLiteral("title");
    return QStringList {
        QStringLiteral("tell application \"%1\"").arg(name),
        QStringLiteral("    set tabInfo to {}"),
        QStringLiteral("    if (count of windows) is 0 then return tabInfo"),
        QStringLiteral("    repeat with browserTab in tabs of front window"),
        QStringLiteral("        try"),
        QStringLiteral("            set tabURL to URL of browserTab"),
        QStringLiteral("            if tabURL is not missing value and tabURL is not \"\" then"),
        QStringLiteral("                set tabName to %1 of browserTab").arg(titleProperty),
        QStringLiteral("                if tabName is missing value then set tabName to tabURL"),
        QStringLiteral("                set end of tabInfo to {tabName as text, tabURL as text}"),
        QStringLiteral("            end if"),
        QStringLiteral("        end try"),
        QStringLiteral("    end repeat"),
        QStringLiteral("    return tabInfo"),
        QStringLiteral("end tell"),
    }
        .join(QLatin1Char('\n'));
}

DockEditorAddCommands::BrowserTabReading BrowserTabImport::readBrowserTabs(TabImportBrowser browser)
{
    // Only the default browser's session can be read; it answers for Safari.
    if (browser != TabImportBrowser::safari)
        return readBrowserTabs(browser, {BrowserSessions::Status::unreadable, {}});
    return readBrowserTabs(browser, BrowserSessions::readDefaultBrowser());
}

DockEditorAddCommands::BrowserTabReading BrowserTabImport::readBrowserTabs(
    TabImportBrowser browser, const BrowserSessions::Reading& session)
{
    // The browser that was read, or tried, when another one stands in for the one asked for.
    const QString name = session.browserName.isEmpty() ? DockEditorAddCommands::browserDisplayName(browser)
                                                       : session.browserName;
    if (session.status == BrowserSessions::Status::notRunning)
        return failure(tr("Open %1 and the window whose tabs you want to add, then try again.").arg(name),
            session.browserName);
    if (session.status == BrowserSessions::Status::unreadable)
        return failure(tr("Lumarel could not prepare the %1 tab importer.").arg(name), session.browserName);

    osa::AdapterServices services;
    services.browserWindows = [&session](const QString&) {
        std::vector<std::vector<osa::AdapterServices::Tab>> windows;
        for (const std::vector<BrowserTab>& tabs : session.windows) {
            std::vector<osa::AdapterServices::Tab> window;
            for (const BrowserTab& tab : tabs)
                window.push_back({tab.title, tab.url});
            windows.push_back(std::move(window));
        }
        return windows;
    };
    osa::ApplicationRegistry applications;
    applications.add(osa::makeBrowserAdapter(
        DockEditorAddCommands::browserDisplayName(browser), bundleIdentifier(browser), services));
    osa::Script script(osa::ScriptEnvironment(applications,
                           osa::DesktopHooks::unreachable(
                               tr("Lumarel’s tab import"), tr("its script only reads the browser’s tabs"))),
        tabScript(browser));
    // A session of many thousand tabs still ends well within this.
    osa::ScriptLimits limits;
    limits.maxInstructions = 10'000'000;
    script.setLimits(limits);
    const osa::RunResult result = script.execute();
    if (!result) {
        const QString message = result.error().message.isEmpty()
            ? tr("Check Automation access in System Settings > Privacy & Security.")
            : result.error().message;
        return failure(tr("Lumarel could not read tabs from %1. ").arg(name) + message, session.browserName);
    }
    DockEditorAddCommands::BrowserTabReading reading;
    reading.browserName = session.browserName;
    const std::optional<osa::Value>& value = *result;
    if (!value || value->kind() != osa::ValueClass::List)
        return reading;
    for (const osa::Value& item : value->items()) {
        if (item.kind() != osa::ValueClass::List || item.items().size() < 2)
            continue;
        const osa::Value& title = item.items()[0];
        const osa::Value& url = item.items()[1];
        if (title.kind() != osa::ValueClass::Text || url.kind() != osa::ValueClass::Text)
            continue;
        // Untitled tabs read as an empty title, which the add names by its host; a tab titled with its
        // own address keeps that title.
        reading.tabs.append({title.string(), url.string()});
    }
    return reading;
}

} // namespace lumarel
