#pragma once

#include "osa/Adapters.h"
#include "osa/Desktop.h"
#include "osa/Dialogs.h"
#include "vantrel/VosquinRuntime.h"

namespace lumarel {

// Runs a script file through our interpreter, in this process, with the application adapters over the
// services it is given.
class OsaScriptRunner final : public vantrel::InProcessScriptRunner
{
public:
    // `dialogs` shows the script's dialogs; without one every user interaction fails. `desktop` carries
    // out the additions that need the desktop.
    OsaScriptRunner(const Clock& clock, osa::AdapterServices adapterServices, osa::DialogHook dialogs,
        osa::DesktopHooks desktop);

    // The request's own script (its bookmark when that resolves), started now.
    vantrel::ScriptExecutionResult execute(
        const vantrel::ScriptExecutionRequest& request, const ProgressHandler& progress = {});
    vantrel::ScriptExecutionResult execute(const QUrl& scriptURL,
        const vantrel::ScriptExecutionRequest& request, const QDateTime& startedAt,
        const ProgressHandler& progress) override;

private:
    const Clock& m_clock;
    osa::AdapterServices m_adapterServices;
    osa::DialogHook m_dialogs;
    osa::DesktopHooks m_desktop;
};

} // namespace lumarel
