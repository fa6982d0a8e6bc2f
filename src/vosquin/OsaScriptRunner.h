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
    // out the additions that need the desktop. A result whose texts hold more than `resultLimit`
    // characters together ends the run as a failure that says so.
    OsaScriptRunner(const Clock& clock, osa::AdapterServices adapterServices, osa::DialogHook dialogs,
        osa::DesktopHooks desktop, qint64 resultLimit = vantrel::resultFileLimit);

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
    const qint64 m_resultLimit;
};

} // namespace lumarel
