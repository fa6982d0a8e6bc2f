#pragma once

#include "shell/ShellScriptLauncherRunner.h"
#include "shell/ShellScriptRunWindowController.h"
#include "shell/ShellScriptRunnerService.h"

namespace lumarel {

// The shell-script subsystem as the program builds it once: the runner, the output windows, and the
// item launcher's shell runner, installed while this object lives.
class ShellScripts
{
public:
    explicit ShellScripts(ShellScriptRunnerServices services = {});
    ~ShellScripts();
    ShellScripts(const ShellScripts&) = delete;
    ShellScripts& operator=(const ShellScripts&) = delete;

    ShellScriptRunnerService& runner() { return m_runner; }
    ShellScriptRunWindowController& windows() { return m_windows; }

private:
    ShellScriptRunnerService m_runner;
    ShellScriptRunWindowController m_windows;
    ShellScriptLauncherRunner m_launcherRunner;
};

} // namespace lumarel
