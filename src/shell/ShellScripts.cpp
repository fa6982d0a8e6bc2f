#include "shell/ShellScripts.h"

namespace lumarel {

ShellScripts::ShellScripts(ShellScriptRunnerServices services)
    : m_runner(std::move(services))
    , m_launcherRunner(m_runner, m_windows)
{
    ShellScriptRunner::setShared(&m_launcherRunner);
}

ShellScripts::~ShellScripts()
{
    if (&ShellScriptRunner::shared() == &m_launcherRunner)
        ShellScriptRunner::setShared(nullptr);
}

} // namespace lumarel
