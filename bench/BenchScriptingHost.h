/*
 * Answers each host call with a fixed value and has no side effects. The only state is the store
 * pointer given at construction, which settingsStore() hands back. Showing or hiding Mini-Docks
 * and revealing a folder report success, while placing the settings window and running a script
 * collection report failure.
 */
#pragma once

#include "scripting/ScriptingHost.h"

namespace lumarel {

// A scripting host with at most a settings store: the benches reach the commands without a desktop.
class BenchScriptingHost final : public ScriptingHost
{
public:
    // Without an argument settingsStore() returns null, so commands that read settings need a
    // store passed here.
    explicit BenchScriptingHost(SettingsStore* store = nullptr)
        : m_store(store)
    { }
    bool isLaunched() const override { return true; }
    SettingsStore* settingsStore() const override { return m_store; }
    void activateApplication() override { }
    bool hasSettingsWindow() const override { return false; }
    void showSettingsWindow() override { }
    void setStatusColumnVisible(bool) override { }
    Outcome showMiniDocks() override { return {true, {}}; }
    Outcome hideMiniDocks() override { return {true, {}}; }
    bool revealFolder(const QString&) override { return true; }
    std::optional<QRectF> settingsWindowFrame() override { return std::nullopt; }
    bool setSettingsWindowFrame(const QRectF&) override { return false; }
    void openItem(const DockItem&) override { }
    Version version() const override { return {}; }
    QString helperVersionDescription() const override { return {}; }
    QString applicationPath() const override { return {}; }
    QString runLogText(RunLog, const QString& emptyText) const override { return emptyText; }
    QString diagnosticsReport(const AppSettings&) const override { return {}; }
    QString scriptsDirectory() const override { return {}; }
    bool launchAtLogin() const override { return false; }
    LoginItemOutcome setLaunchAtLogin(bool) override { return {}; }
    bool isModalDialogOpen() const override { return false; }
    bool isScriptCollectionRunning() const override { return false; }
    // The callback is never called: the returned error is the whole answer, so a caller must not
    // wait for a CollectionRun.
    Result<void, Error> runScriptCollection(
        const QString&, bool, std::function<void(const CollectionRun&)>) override
    {
        return Error {
            QStringLiteral("Lumarel.Bench"), 0, QStringLiteral("Script collections are not run here.")};
    }

private:
    // Not owned and never deleted here, so the store has to outlive the host.
    SettingsStore* m_store;
};

} // namespace lumarel
