#pragma once

#include "shell/ShellScriptLauncherRunner.h"
#include "shell/ShellScriptRunWindowController.h"
#include "shell/ShellScriptRunnerService.h"

namespace lumarel {

// The shell-script subsystem as the program builds it once: the runner, the output windows, and the
// item launcher's shell runner, which the program hands the launcher.
class ShellScripts
{
public:
    explicit ShellScripts(ShellScriptRunnerServices services);
    ShellScripts(const ShellScripts&) = delete;
    ShellScripts& operator=(const ShellScripts&) = delete;

    ShellScriptRunnerService& runner() { return m_runner; }
    ShellScriptRunWindowController& windows() { return m_windows; }
    ShellScriptLauncherRunner& launcherRunner() { return m_launcherRunner; }

private:
    ShellScriptRunnerService m_runner;
    ShellScriptRunWindowController m_windows;
    ShellScriptLauncherRunner m_launcherRunner;
};

} // namespace lumarel
