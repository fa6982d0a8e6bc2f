#pragma once

#include "vantrel/VosquinRuntime.h"

namespace lumarel {

// Runs a script file through our interpreter, in this process.
class OsaScriptRunner final : public vantrel::InProcessScriptRunner
{
public:
    explicit OsaScriptRunner(const Clock& clock);

    vantrel::ScriptExecutionResult execute(const QUrl& scriptURL,
        const vantrel::ScriptExecutionRequest& request, const QDateTime& startedAt,
        const ProgressHandler& progress) override;

private:
    const Clock& m_clock;
};

} // namespace lumarel
