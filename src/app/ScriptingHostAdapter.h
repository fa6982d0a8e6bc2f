#pragma once

#include "scripting/ScriptingHost.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace lumarel {

class AppDelegate;
class AppleScriptRunnerService;
class Clock;
class LaunchAtLoginService;
class LauncherService;
class RequestedWindowFrame;
class ScreenGeometry;
class UserDefaults;
class Workspace;

// The running application as the scripting server reaches it: the delegate, its store, panels and
// settings window, the item launcher.
class ScriptingHostAdapter final : public ScriptingHost
{
public:
    // What the application's scripting properties read besides the delegate.
    struct Services
    {
        std::shared_ptr<LauncherService> launcher;
        AppleScriptRunnerService* appleScript = nullptr;
        LaunchAtLoginService* launchAtLogin = nullptr;
        // Where the Automator and shell-script histories are kept.
        UserDefaults* userDefaults = nullptr;
        std::function<QString(const AppSettings&)> makeDiagnosticsReport;
        QString scriptsDirectory;
        // The settings window's frame between Qt's coordinates and the scripts' y-up points.
        ScreenGeometry* screens = nullptr;
        // Opens the Exports folder.
        Workspace* workspace = nullptr;
        // How long a frame a script set is answered while the window system puts the window there.
        Clock* clock = nullptr;
    };

    // Every service is required.
    ScriptingHostAdapter(AppDelegate& delegate, Services services);
    ~ScriptingHostAdapter() override;

    bool isLaunched() const override;
    SettingsStore* settingsStore() const override;
    void activateApplication() override;
    bool hasSettingsWindow() const override;
    void showSettingsWindow() override;
    void setStatusColumnVisible(bool visible) override;
    Outcome showMiniDocks() override;
    Outcome hideMiniDocks() override;
    bool revealFolder(const QString& path) override;
    std::optional<QRectF> settingsWindowFrame() override;
    bool setSettingsWindowFrame(const QRectF& frame) override;
    void openItem(const DockItem& item) override;
    bool isScriptCollectionRunning() const override;
    Result<void, Error> runScriptCollection(
        const QString& folder, bool interactive, std::function<void(const CollectionRun&)> finished) override;
    Version version() const override;
    QString applicationPath() const override;
    QString runLogText(RunLog log, const QString& emptyText) const override;
    QString diagnosticsReport(const AppSettings& settings) const override;
    QString scriptsDirectory() const override;
    bool launchAtLogin() const override;
    LoginItemOutcome setLaunchAtLogin(bool enabled) override;
    QString helperVersionDescription() const override;
    bool isModalDialogOpen() const override;

private:
    QPointer<AppDelegate> m_delegate;
    Services m_services;
    std::unique_ptr<RequestedWindowFrame> m_settingsWindowFrame;
};

} // namespace lumarel
