#pragma once

#include "osa/Adapters.h"
#include "vantrel/VosquinRuntime.h"

namespace lumarel {

// Runs a script file through our interpreter, in this process, with the application adapters over the
// services it is given.
class OsaScriptRunner final : public vantrel::InProcessScriptRunner
{
public:
    OsaScriptRunner(const Clock& clock, osa::AdapterServices adapterServices);

    vantrel::ScriptExecutionResult execute(const QUrl& scriptURL,
        const vantrel::ScriptExecutionRequest& request, const QDateTime& startedAt,
        const ProgressHandler& progress) override;

private:
    const Clock& m_clock;
    osa::AdapterServices m_adapterServices;
};

} // namespace lumarel
