#pragma once

#include "osa/Dialogs.h"
#include "vantrel/VosquinRuntime.h"

namespace lumarel {

// Runs a script file through our interpreter, in this process.
class OsaScriptRunner final : public vantrel::InProcessScriptRunner
{
public:
    // `dialogs` shows the script's dialogs; without one every user interaction fails.
    OsaScriptRunner(const Clock& clock, osa::DialogHook dialogs);

    vantrel::ScriptExecutionResult execute(const QUrl& scriptURL,
        const vantrel::ScriptExecutionRequest& request, const QDateTime& startedAt,
        const ProgressHandler& progress) override;

private:
    const Clock& m_clock;
    osa::DialogHook m_dialogs;
};

} // namespace lumarel
