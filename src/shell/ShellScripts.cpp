/*
 * Builds the launcher runner last, since it takes the other two.
 */
#include "shell/ShellScripts.h"

namespace lumarel {

ShellScripts::ShellScripts(ShellScriptRunnerServices services)
    : m_runner(std::move(services))
    , m_launcherRunner(m_runner, m_windows)
{ }

} // namespace lumarel
