#pragma once

#include "vantrel/CompatibilitySuiteReport.h"
#include "vantrel/ScriptProgressPanelController.h"
#include "vantrel/ScriptRunnerService.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace lumarel::vantrel {

// Runs the compatibility suite for a host with no window of its own: the package's panel floats with
// the test in flight ("3 of 20" tests done, or the script's own progress once it reports some), and its
// Cancel stops the suite together with the test in flight. The panel is hidden when the suite ends.
class CompatibilitySuiteWithPanel
{
public:
    CompatibilitySuiteWithPanel(ScriptRunnerService& service, ScriptProgressPanelController& panel);

    // `callbacks` hear of each test as well; their script runner is the service.
    QCoro::Task<CompatibilitySuiteReport> run(std::optional<QUrl> fixturesDirectory,
        QList<CompatibilityTestDefinition> tests, CompatibilitySuiteRun callbacks = {});
    // What the panel's Cancel does: no further test starts, and the one in flight ends cancelled.
    void stop();

private:
    void show(const ScriptProgressSnapshot& snapshot);

    ScriptRunnerService& m_service;
    ScriptProgressPanelController& m_panel;
    CancellationToken m_stop;
};

} // namespace lumarel::vantrel
