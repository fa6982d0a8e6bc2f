#pragma once

#include "applescript/LumarelScriptProgressPanelController.h"
#include "launcher/AppleScriptRunner.h"
#include "platform/Clock.h"
#include "vantrel/ScriptHelperProcessRunner.h"
#include "vantrel/ScriptRunnerHostConfiguration.h"
#include "vantrel/ScriptRunnerService.h"

#include <memory>

namespace lumarel {

// The program's runner of AppleScript source: each isolated run goes through the Vosquin helper, one
// process per run, with the progress panel. The package service is built on the first run.
class AppleScriptRunnerService final : public AppleScriptRunner
{
public:
    struct Places
    {
        QString helperExecutablePath;
        // Holds the temporary scripts and, below "Lumarel", the request folders.
        QString temporaryFolder;
    };

    static constexpr double executionTimeout = 30.0;

    AppleScriptRunnerService(
        Clock& clock, Places places, vantrel::ScriptRunnerHostConfiguration configuration);
    ~AppleScriptRunnerService() override;

    QCoro::Task<RunOutcome> runIsolated(QString source, QString displayName) override;

    // The package service, built now when it was not yet.
    vantrel::ScriptRunnerService& isolatedRunner();
    LumarelScriptProgressPanelController& progressPanel() { return m_progressPanel; }

    // The lines of a result that did not complete: its title, message, number and source range.
    static QString failureText(const vantrel::ScriptExecutionResult& result);

private:
    Clock& m_clock;
    Places m_places;
    vantrel::ScriptRunnerHostConfiguration m_configuration;
    std::unique_ptr<vantrel::ScriptHelperProcessRunner> m_helperRunner;
    std::unique_ptr<vantrel::ScriptRunnerService> m_isolatedRunner;
    LumarelScriptProgressPanelController m_progressPanel;
};

} // namespace lumarel
