#pragma once

#include "scripting/ScriptingHost.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace lumarel {

class AppDelegate;
class AppleScriptRunnerService;
class LauncherService;

// The running application as the scripting server reaches it: the delegate, its store, panels and
// settings window, the item launcher.
class ScriptingHostAdapter final : public ScriptingHost
{
public:
    ScriptingHostAdapter(AppDelegate& delegate, std::shared_ptr<LauncherService> launcher,
        AppleScriptRunnerService& appleScript);

    bool isLaunched() const override;
    SettingsStore* settingsStore() const override;
    void activateApplication() override;
    bool hasSettingsWindow() const override;
    void showSettingsWindow() override;
    void setStatusColumnVisible(bool visible) override;
    Outcome showMiniDocks() override;
    Outcome hideMiniDocks() override;
    void revealFolder(const QString& path) override;
    std::optional<QRect> settingsWindowFrame() override;
    bool setSettingsWindowFrame(const QRect& frame) override;
    void openItem(const DockItem& item) override;
    bool isScriptCollectionRunning() const override;
    std::optional<QString> runScriptCollection(
        const QString& folder, bool interactive, std::function<void(const CollectionRun&)> finished) override;
    Version version() const override;
    QString helperVersionDescription() const override;
    bool isModalDialogOpen() const override;

private:
    QPointer<AppDelegate> m_delegate;
    std::shared_ptr<LauncherService> m_launcher;
    AppleScriptRunnerService& m_appleScript;
};

} // namespace lumarel
