/*
 * Answers the scripting server's questions and commands by passing them to the application
 * delegate, the settings window's controller and the services given at construction. Calls that
 * need the delegate test it first, because the guarded pointer turns null once the delegate is
 * destroyed, and then fall back to a plain answer or do nothing. Calls on the services go straight
 * through, since the constructor has already required them. The settings window's frame is read
 * and written through one RequestedWindowFrame, so a read sees what an earlier write asked for.
 */
#include "app/ScriptingHostAdapter.h"

#include "app/AppDelegate.h"
#include "app/AppInfo.h"
#include "app/DiagnosticsReport.h"
#include "app/LaunchAtLoginService.h"
#include "app/RequestedWindowFrame.h"
#include "app/SettingsWindowAdapter.h"
#include "applescript/AppleScriptRunnerService.h"
#include "launcher/AutomationHistoryService.h"
#include "launcher/LauncherService.h"
#include "platform/RequiredService.h"
#include "platform/ScreenGeometry.h"
#include "platform/Workspace.h"
#include "settings_ui/SettingsWindowController.h"

#include <QApplication>
#include <QThread>
#include <QUrl>

namespace lumarel {

ScriptingHostAdapter::ScriptingHostAdapter(AppDelegate& delegate, Services services)
    : m_delegate(&delegate)
    , m_services(std::move(services))
{
    // Checked before anything else, since the methods below dereference these pointers without a
    // test of their own.
    requireService(m_services.launcher.get(), "The scripting host", "item launcher");
    requireService(m_services.appleScript, "The scripting host", "AppleScript runner");
    requireService(m_services.launchAtLogin, "The scripting host", "login item");
    requireService(m_services.userDefaults, "The scripting host", "user defaults");
    requireService(m_services.screens, "The scripting host", "screen geometry");
    requireService(m_services.workspace, "The scripting host", "workspace");
    requireService(m_services.clock, "The scripting host", "clock");
    // This service is a std::function, not a pointer, so its address stands in for it when it has
    // a target and null when it is empty.
    requireService(m_services.makeDiagnosticsReport ? &m_services.makeDiagnosticsReport : nullptr,
        "The scripting host", "diagnostics report");
    // Made only after the clock has been checked, because the clock is dereferenced here.
    m_settingsWindowFrame = std::make_unique<RequestedWindowFrame>(*m_services.clock);
}

// Defined here, where RequestedWindowFrame is a complete type: the header only declares it, and
// the unique_ptr cannot delete an incomplete type.
ScriptingHostAdapter::~ScriptingHostAdapter() = default;

bool ScriptingHostAdapter::isLaunched() const
{
    // The first test matters when no delegate is current: a destroyed one reads as null and would
    // otherwise compare equal to a null current().
    return m_delegate && AppDelegate::current() == m_delegate;
}

SettingsStore* ScriptingHostAdapter::settingsStore() const
{
    return m_delegate ? m_delegate->settingsStore() : nullptr;
}

void ScriptingHostAdapter::activateApplication()
{
    if (m_delegate)
        m_delegate->activateApplication();
}

bool ScriptingHostAdapter::hasSettingsWindow() const
{
    // True as soon as the delegate has a presenter; the window itself may not have been made yet.
    return m_delegate && m_delegate->settingsWindowController();
}

void ScriptingHostAdapter::showSettingsWindow()
{
    if (hasSettingsWindow())
        m_delegate->settingsWindowController()->showWindow();
}

void ScriptingHostAdapter::setStatusColumnVisible(bool visible)
{
    if (!hasSettingsWindow())
        return;
    // The presenter interface offers nothing but showWindow(), so the controller is reached
    // through the concrete adapter. With another presenter the cast gives null and the request has
    // no effect.
    if (auto* window = dynamic_cast<SettingsWindowAdapter*>(m_delegate->settingsWindowController()))
        window->controller().setStatusColumnVisible(visible);
}

ScriptingHost::Outcome ScriptingHostAdapter::showMiniDocks()
{
    if (!m_delegate)
        return {false, QStringLiteral("Show mini docks failed because AppDelegate is unavailable.")};
    const ShortcutURLHandler::Outcome outcome = m_delegate->showMiniDocks();
    return {outcome.success, outcome.message};
}

ScriptingHost::Outcome ScriptingHostAdapter::hideMiniDocks()
{
    if (!m_delegate)
        return {false, QStringLiteral("Hide mini docks failed because AppDelegate is unavailable.")};
    const ShortcutURLHandler::Outcome outcome = m_delegate->hideMiniDocks();
    return {outcome.success, outcome.message};
}

std::optional<QRectF> ScriptingHostAdapter::settingsWindowFrame()
{
    // A missing delegate, a missing presenter and a presenter of another type all end as a null
    // adapter, so one test of the controller covers the three cases.
    auto* adapter
        = m_delegate ? dynamic_cast<SettingsWindowAdapter*>(m_delegate->settingsWindowController()) : nullptr;
    SettingsWindowController* controller = adapter ? &adapter->controller() : nullptr;
    if (!controller)
        return std::nullopt;
    // A script may ask before the window was first shown. The window is then made so that there is
    // a frame to answer, which is why this read is not const.
    if (!controller->window())
        controller->makeWindow();
    if (!controller->window())
        return std::nullopt;
    return m_services.screens->toYUp(QRectF(m_settingsWindowFrame->frame(*controller->window())));
}

bool ScriptingHostAdapter::setSettingsWindowFrame(const QRectF& frame)
{
    auto* adapter
        = m_delegate ? dynamic_cast<SettingsWindowAdapter*>(m_delegate->settingsWindowController()) : nullptr;
    SettingsWindowController* controller = adapter ? &adapter->controller() : nullptr;
    if (!controller)
        return false;
    if (!controller->window())
        controller->makeWindow();
    // The conversion to Qt's coordinates comes first and the rounding to whole numbers last, so a
    // converted x of 100.6 is requested as 101.
    if (QWidget* window = controller->window())
        m_settingsWindowFrame->request(*window, m_services.screens->toQt(frame).toRect());
    // The answer depends on the controller having been found; the window may still be on its way
    // to the frame.
    return true;
}

bool ScriptingHostAdapter::revealFolder(const QString& path)
{
    // fromLocalFile takes the text as a path, so a "#" or "?" in a folder name stays part of the
    // name and does not start a fragment or query.
    return m_services.workspace->openURL(QUrl::fromLocalFile(path));
}

void ScriptingHostAdapter::openItem(const DockItem& item)
{
    m_services.launcher->open(item);
}

bool ScriptingHostAdapter::isScriptCollectionRunning() const
{
    return m_services.appleScript->isCollectionRunning();
}

Result<void, Error> ScriptingHostAdapter::runScriptCollection(
    const QString& folder, bool interactive, std::function<void(const CollectionRun&)> finished)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    // Captures nothing, so both callbacks can keep a copy that stays valid after this method has
    // returned.
    auto reportOf = [](const vantrel::ScriptCollectionExecutionReport& report) {
        return CollectionRun(CollectionReport {report.allSucceeded(), report.summaryText()});
    };
    // The two runs differ in what they deliver: the interactive one wraps its report in an
    // outcome, the automatic one gives the report itself. Both callbacks reduce this to a
    // CollectionRun holding either the summary or the error, so the caller need not know which way
    // was taken.
    if (interactive)
        return m_services.appleScript->runCollectionInteractively(url,
            [finished, reportOf](const Result<vantrel::ScriptCollectionInteractiveOutcome, Error>& outcome) {
                finished(outcome ? reportOf(outcome->report) : CollectionRun(outcome.error()));
            });
    return m_services.appleScript->runCollectionAutomatically(
        url, [finished, reportOf](const Result<vantrel::ScriptCollectionExecutionReport, Error>& report) {
            finished(report ? reportOf(*report) : CollectionRun(report.error()));
        });
}

ScriptingHost::Version ScriptingHostAdapter::version() const
{
    const DiagnosticsEnvironment environment = DiagnosticsEnvironment::current();
    return {environment.shortVersion, environment.bundleVersion};
}

QString ScriptingHostAdapter::applicationPath() const
{
    return QCoreApplication::applicationFilePath();
}

QString ScriptingHostAdapter::runLogText(RunLog log, const QString& emptyText) const
{
    return AutomationHistoryService::historyText(*m_services.userDefaults,
        log == RunLog::automatorWorkflows ? AutomationHistoryService::automatorHistoryKey
                                          : AutomationHistoryService::shellScriptHistoryKey,
        emptyText);
}

QString ScriptingHostAdapter::diagnosticsReport(const AppSettings& settings) const
{
    return m_services.makeDiagnosticsReport(settings);
}

QString ScriptingHostAdapter::scriptsDirectory() const
{
    return m_services.scriptsDirectory;
}

bool ScriptingHostAdapter::launchAtLogin() const
{
    // Answers what was requested, whereas setLaunchAtLogin() answers with the service's status
    // text.
    return m_services.launchAtLogin->requestedEnabled();
}

ScriptingHost::LoginItemOutcome ScriptingHostAdapter::setLaunchAtLogin(bool enabled)
{
    LaunchAtLoginService& service = *m_services.launchAtLogin;
    service.setRequestedEnabled(enabled);
    // Status and error are read after the change, so that they describe its result and not the
    // state before it.
    return {LaunchAtLoginService::statusText(service.status()), service.lastError()};
}

QString ScriptingHostAdapter::helperVersionDescription() const
{
    return DiagnosticsEnvironment::current().helperVersionDescription;
}

// The loop level tells the two kinds of dialog apart. It is 1 inside the application's main loop
// and 2 once a dialog's exec() has started a nested one, while open() leaves it at 1. Both
// conditions are needed, as a nested loop without a modal dialog holds nothing back. The level is
// that of the calling thread, so the question has to be asked on the GUI thread.
bool ScriptingHostAdapter::isModalDialogOpen() const
{
    // Only a dialog that runs an event loop of its own holds requests back: code beneath it waits for its
    // answer, and a request must not change what that code is working on. An alert shown without waiting
    // (opened, answered through its signal) leaves nothing waiting, so requests go on while it is open.
    return QApplication::activeModalWidget() != nullptr && QThread::currentThread()->loopLevel() > 1;
}

} // namespace lumarel
