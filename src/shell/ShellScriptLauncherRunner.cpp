/*
 * Adapts the runner service and the output windows to the interface the item launcher uses,
 * passing each call on and converting between the general session type and the live one.
 */
#include "shell/ShellScriptLauncherRunner.h"

#include "shell/ShellScriptRunWindowController.h"
#include "shell/ShellScriptRunnerService.h"

namespace lumarel {

ShellScriptLauncherRunner::ShellScriptLauncherRunner(
    ShellScriptRunnerService& service, ShellScriptRunWindowController& windows)
    : m_service(service)
    , m_windows(windows)
{ }

ShellScriptRunner::Start ShellScriptLauncherRunner::run(
    const ShellScriptRunConfiguration& configuration, Completion completion)
{
    ShellScriptRunnerService::Result result = m_service.run(configuration,
        [completion = std::move(completion)](const std::shared_ptr<ShellScriptLiveSession>& session) {
            // A run may be started without a completion.
            if (completion)
                completion(session);
        });
    if (!result)
        return result.error();
    return std::shared_ptr<ShellScriptRunSession>(std::move(result).value());
}

void ShellScriptLauncherRunner::showRunWindow(const std::shared_ptr<ShellScriptRunSession>& session)
{
    // The windows take live sessions, so the base pointer is cast back; the cast gives null for
    // any other kind of session.
    m_windows.show(std::dynamic_pointer_cast<ShellScriptLiveSession>(session));
}

QStringList ShellScriptLauncherRunner::riskWarnings(const QString& script) const
{
    return ShellScriptRunnerService::riskWarnings(script);
}

} // namespace lumarel
