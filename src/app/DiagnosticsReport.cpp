/*
 * Builds the plain-text support report from the settings and an environment record.
 * `DiagnosticsEnvironment::current` fills in the version, system and helper facts but not the
 * launch-at-login, command-history and user-defaults services, which the caller has to supply
 * before asking for the report. The report is gathered as a list of lines, from general state
 * through automation history to the individual Mini-Docks and their items, and joined at the end.
 * Item targets pass through one function that decides what may be shown.
 */
#include "app/DiagnosticsReport.h"

#include "app/AppInfo.h"
#include "app/LaunchAtLoginService.h"
#include "app/RedactedURL.h"
#include "applescript/AppleScriptDebugService.h"
#include "launcher/AutomationHistoryService.h"
#include "model/ActiveDocks.h"
#include "model/AppSettings.h"
#include "model/Enums.h"
#include "model/SettingsCoding.h"
#include "platform/DataPaths.h"
#include "platform/RequiredService.h"
#include "platform/ToolPaths.h"

#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>

#include <cmath>
#include <limits>

namespace lumarel {

namespace {

const QString equalsLine(20, QLatin1Char('='));

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString edgeWord(ScreenEdge edge)
{
    // Only the first letter changes, so a raw value of left would read Left. The check for an
    // empty word guards the access to its first character.
    QString word = rawValue(edge);
    if (!word.isEmpty())
        word[0] = word.at(0).toUpper();
    return word;
}

// Truncated toward zero; a value beyond a 64-bit integer (or not a number) is printed as it is.
QString points(double value)
{
    // Converting a double outside the range of qint64 is undefined behaviour, and the limit lies
    // just below 2^63, about 9.22e18. Within it 48.9 prints as 48 and -3.7 as -3.
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18)
        return QString::number(value);
    return QString::number(qint64(std::trunc(value)));
}

QString seconds(double value)
{
    return QString::asprintf("%.2f", value);
}

// The first letter of each word upper case, the rest lower case.
QString capitalizedWords(const QString& text)
{
    // Everything is lowered first, and only white space starts a new word, so a camel-case name
    // such as shellScript would come out as Shellscript.
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

QString storageClass(const DockItem& item)
{
    // Tells only whether bookmark data is stored with the item, not whether it still leads to the
    // file.
    const bool bookmarked = item.bookmarkDataBase64.has_value();
    switch (item.kind) {
    case DockItemKind::application:
    case DockItemKind::folder:
        return bookmarked ? QStringLiteral("Bookmark-backed") : QStringLiteral("Path-only");
    case DockItemKind::file:
        return bookmarked ? QStringLiteral("Bookmark-backed") : QStringLiteral("Path-only (diagnostics)");
    case DockItemKind::url:
        return QStringLiteral("Direct URL");
    case DockItemKind::separator:
        return QStringLiteral("Separator");
    case DockItemKind::appleScript:
    case DockItemKind::shellScript:
    case DockItemKind::grepSearch:
    case DockItemKind::automatorWorkflow:
        return QStringLiteral("Embedded automation");
    case DockItemKind::media:
        // A media item without a reference kind is treated as a local file and falls through to
        // the bookmark test. `targetText` applies the same rule, so the two must change together.
        if (item.mediaReferenceKind && *item.mediaReferenceKind != MediaReferenceKind::localFile)
            return QStringLiteral("Apple Music reference");
        return bookmarked ? QStringLiteral("Bookmark-backed media") : QStringLiteral("Path-only media");
    case DockItemKind::clipping:
        return QStringLiteral("Embedded text clipping");
    // Leaves the switch for the common text below, which also serves a value outside the listed
    // kinds. Having no default branch lets the compiler warn when a new kind is not handled.
    case DockItemKind::unsupported:
        break;
    }
    return QStringLiteral("Unsupported item kind");
}

// What the report may show of a target: a clipping's text and a URL's secrets stay out.
QString targetText(const DockItem& item)
{
    // Only the length is given, counted in UTF-16 units, so an emoji outside the basic plane
    // counts as two.
    if (item.kind == DockItemKind::clipping)
        return QStringLiteral("[clipping text, %1 characters]").arg(item.target.size());
    const bool musicReference = item.kind == DockItemKind::media && item.mediaReferenceKind
        && *item.mediaReferenceKind != MediaReferenceKind::localFile;
    if (item.kind == DockItemKind::url || musicReference)
        return item.target.isEmpty() ? QString() : redactedURLText(item.target);
    // Other kinds print their target as stored, file paths included. A new kind whose target holds
    // private text needs its own branch above.
    return item.target;
}

bool vosquinAvailable()
{
    // Both tests are needed, because a directory usually has its execute permission set too. The
    // helper itself is not started.
    const QFileInfo helper(ToolPaths::pathFor(QStringLiteral("Vosquin")));
    return helper.isFile() && helper.isExecutable();
}

QString vosquinVersionDescription()
{
    // The helper is built with the program, so it carries the program's version.
    if (!vosquinAvailable())
        return QStringLiteral("Unavailable");
    return productVersion() + QStringLiteral(" (") + QStringLiteral(LUMAREL_BUILD) + QStringLiteral(")");
}

} // namespace

DiagnosticsEnvironment DiagnosticsEnvironment::current()
{
    DiagnosticsEnvironment environment;
    environment.shortVersion = productVersion();
    environment.bundleVersion = QStringLiteral(LUMAREL_BUILD);
    environment.operatingSystem
        = QSysInfo::prettyProductName() + QStringLiteral(", kernel ") + QSysInfo::kernelVersion();
    // The presence of the variable is what counts; its value is not read.
    environment.sandboxed = qEnvironmentVariableIsSet("FLATPAK_ID");
    // The interpreter's version follows the product's, while the Vantrel version is fixed text
    // that has to be edited by hand when it changes.
    environment.scriptEngine
        = QStringLiteral("Lumarel interpreter ") + productVersion() + QStringLiteral(" via Vantrel 1.0.0");
    environment.helperVersionDescription = vosquinVersionDescription();
    environment.helperAvailable = vosquinAvailable();
    environment.executionLogPath = DataPaths::executionLogFile();
    return environment;
}

QString makeDiagnosticsReport(const AppSettings& settings, const DiagnosticsEnvironment& environment)
{
    const char* owner = "The support report";
    LaunchAtLoginService& launchAtLogin
        = *requireService(environment.launchAtLogin, owner, "launch at login");
    const AppleScriptDebugService& history
        = *requireService(environment.commandHistory, owner, "command history");
    UserDefaults& defaults = *requireService(environment.userDefaults, owner, "user defaults");
    // Worked out once, so that the total and the entries for the single Mini-Docks rest on the
    // same set.
    const QSet<QUuid> active = activeDockIDs(settings);

    QStringList lines;
    lines << QStringLiteral("Lumarel Diagnostics") << equalsLine
          << QStringLiteral("Version: ") + environment.shortVersion + QStringLiteral(" (")
            + environment.bundleVersion + QStringLiteral(")")
          << QStringLiteral("Linux: ") + environment.operatingSystem
          << QStringLiteral("Reserved Apple Dock Edge: ") + edgeWord(settings.reservedSystemDockEdge)
          << QStringLiteral("Sandboxed: ") + yesNo(environment.sandboxed)
          << QStringLiteral("AppleScript Engine: ") + environment.scriptEngine
          << QStringLiteral("Vosquin: ") + environment.helperVersionDescription
          << QStringLiteral("AppleScript Isolation: ")
            + (environment.helperAvailable ? QStringLiteral("Vosquin (one process per request)")
                                           : QStringLiteral("Unavailable"))
          << QStringLiteral("AppleScript Log: ") + environment.executionLogPath;
    // The refresh comes before the reads below, so that the requested flag, the status and the
    // error all describe the state after it. The error line appears only when there is one, so the
    // number of lines is not fixed.
    launchAtLogin.refreshStatus();
    lines << QStringLiteral("Launch at Login Requested: ") + yesNo(launchAtLogin.requestedEnabled())
          << QStringLiteral("Launch at Login Status: ")
            + LaunchAtLoginService::statusText(launchAtLogin.status());
    if (launchAtLogin.lastError())
        lines << QStringLiteral("Launch at Login Error: ") + *launchAtLogin.lastError();
    lines << equalsLine << QString();

    // In the automation sections the row of dashes is as long as its heading, 23 characters here.
    // The lengths are written out, so a changed heading needs a new number.
    lines << QStringLiteral("Last Automation Command") << QString(23, QLatin1Char('-'))
          << history.lastCommandSummaryText() << QString();
    lines << QStringLiteral("Automation History") << QString(18, QLatin1Char('-'))
          << QStringLiteral("AppleScript") << QString(11, QLatin1Char('-')) << history.historySummaryText()
          << QString();
    // Automator and shell script runs are read from the user defaults, each under its own key,
    // whereas the AppleScript part above comes from the command history service.
    lines << QStringLiteral("Automator") << QString(9, QLatin1Char('-'))
          << AutomationHistoryService::historyText(defaults, AutomationHistoryService::automatorHistoryKey,
                 QStringLiteral("No Automator workflow runs recorded."))
          << QString();
    lines << QStringLiteral("Shell Script") << QString(12, QLatin1Char('-'))
          << AutomationHistoryService::historyText(defaults, AutomationHistoryService::shellScriptHistoryKey,
                 QStringLiteral("No Shell Script runs recorded."))
          << QString();

    // Without an override the flags read as those of a default override record.
    const std::optional<AccessibilityOverrideSettings>& accessibility = settings.accessibilityOverride;
    // With no override record the first line reads Disabled and the three flags read Yes. With a
    // record that is switched off the flags still show their stored values. If the defaults of the
    // record change, the value used here for a missing record must follow.
    lines << equalsLine << QStringLiteral("Total Mini-Docks: ") + QString::number(settings.docks.size())
          << QStringLiteral("Active Mini-Docks: ") + QString::number(active.size())
          << QStringLiteral("Accessibility Override: ")
            + (accessibility && accessibility->isEnabled ? QStringLiteral("Enabled")
                                                         : QStringLiteral("Disabled"))
          << QStringLiteral("Override Accessibility Icon Size: ")
            + yesNo(!accessibility || accessibility->usesAccessibilityIconSize)
          << QStringLiteral("Override Accessibility Labels: ")
            + yesNo(!accessibility || accessibility->usesAccessibilityLabels)
          << QStringLiteral("Override Speak on Hover: ")
            + yesNo(!accessibility || accessibility->speaksOnHover)
          << QString();

    for (qsizetype i = 0; i < settings.docks.size(); ++i) {
        const LumarelConfig& dock = settings.docks.at(i);
        // An auto-hide delay of 999 or more means that the Mini-Dock stays open, so 998.5 prints
        // as 998.50 but 999 as Keep Open. Any label mode other than the hover bubble reads Always
        // Show.
        lines << QStringLiteral("Mini-Dock ") + QString::number(i + 1) << QString(8, QLatin1Char('-'))
              << QStringLiteral("Name: ") + dock.name << QStringLiteral("ID: ") + uuidText(dock.id)
              << QStringLiteral("Edge: ") + edgeWord(dock.edge)
              << QStringLiteral("Active: ") + yesNo(dock.isEnabled)
              << QStringLiteral("Active: ") + yesNo(active.contains(dock.id))
              << QStringLiteral("Trigger Thickness: ") + points(dock.triggerThickness)
              << QStringLiteral("Trigger Delay: ") + seconds(dock.triggerDelay)
              << QStringLiteral("Auto-hide Delay: ")
                + (dock.autoHideDelay >= 999 ? QStringLiteral("Keep Open") : seconds(dock.autoHideDelay))
              << QStringLiteral("Icon Size: ") + points(dock.iconSize)
              << QStringLiteral("Show Labels: ") + yesNo(dock.showLabels)
              << QStringLiteral("Label Mode: ")
                + (dock.labelMode == DockLabelMode::hoverBubble ? QStringLiteral("Hover Bubble")
                                                                : QStringLiteral("Always Show"))
              << QStringLiteral("Item Count: ") + QString::number(dock.items.size());
        if (dock.items.isEmpty()) {
            lines << QStringLiteral("Items: none");
        } else {
            lines << QStringLiteral("Items:");
            for (qsizetype j = 0; j < dock.items.size(); ++j) {
                const DockItem& item = dock.items.at(j);
                // Numbers start at 1, in stored order. The target has to go through `targetText`,
                // as writing `item.target` directly would put clipping text and unredacted URLs
                // into the report.
                lines << QStringLiteral("  ") + QString::number(j + 1) + QStringLiteral(". ") + item.title
                      << QStringLiteral("     Kind: ") + capitalizedWords(rawValue(item.kind))
                      << QStringLiteral("     Storage: ") + storageClass(item)
                      << QStringLiteral("     Target: ") + targetText(item);
            }
        }
        lines << QString();
    }
    // The last entry is an empty string with or without Mini-Docks, so the joined text ends with a
    // line break.
    return lines.join(QLatin1Char('\n'));
}

} // namespace lumarel
