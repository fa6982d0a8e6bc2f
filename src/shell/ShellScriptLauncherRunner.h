#pragma once

#include "launcher/ShellScriptRunner.h"

namespace lumarel {

class ShellScriptRunnerService;
class ShellScriptRunWindowController;

// The shell runner as the item launcher calls it: runs through the runner service and shows runs in
// the output windows.
class ShellScriptLauncherRunner final : public ShellScriptRunner
{
public:
    ShellScriptLauncherRunner(ShellScriptRunnerService& service, ShellScriptRunWindowController& windows);

    Start run(const ShellScriptRunConfiguration& configuration, Completion completion) override;
    void showRunWindow(const std::shared_ptr<ShellScriptRunSession>& session) override;
    QStringList riskWarnings(const QString& script) const override;

private:
    ShellScriptRunnerService& m_service;
    ShellScriptRunWindowController& m_windows;
};

} // namespace lumarel
