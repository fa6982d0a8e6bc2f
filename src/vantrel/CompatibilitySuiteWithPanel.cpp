#include "vantrel/CompatibilitySuiteWithPanel.h"

#include <algorithm>

namespace lumarel::vantrel {

CompatibilitySuiteWithPanel::CompatibilitySuiteWithPanel(
    ScriptRunnerService& service, ScriptProgressPanelController& panel)
    : m_service(service)
    , m_panel(panel)
{ }

void CompatibilitySuiteWithPanel::show(const ScriptProgressSnapshot& snapshot)
{
    m_panel.show(snapshot, ScriptProgressPresentationMode::floating, nullptr, [this] { stop(); });
}

void CompatibilitySuiteWithPanel::stop()
{
    m_stop.cancel();
    for (const QUuid& request : m_service.runningRequests())
        m_service.cancel(request);
}

QCoro::Task<CompatibilitySuiteReport> CompatibilitySuiteWithPanel::run(std::optional<QUrl> fixturesDirectory,
    QList<CompatibilityTestDefinition> tests, CompatibilitySuiteRun callbacks)
{
    m_stop = CancellationToken();
    const qint64 total
        = std::count_if(tests.begin(), tests.end(), [](const CompatibilityTestDefinition& test) {
              return test.disposition.kind == CompatibilityTestDisposition::Kind::automatic;
          });
    auto done = std::make_shared<qint64>(0);
    CompatibilitySuiteRun suite;
    // Every test shows, so the suite can be stopped while a test that reports no progress runs.
    suite.onStart = [this, total, done, onStart = std::move(callbacks.onStart)](
                        const CompatibilityTestDefinition& test) {
        ScriptProgressSnapshot snapshot;
        snapshot.totalSteps = total;
        snapshot.completedSteps = *done;
        snapshot.progressDescription = test.displayName;
        show(snapshot);
        if (onStart)
            onStart(test);
    };
    suite.onProgress = [this, onProgress = std::move(callbacks.onProgress)](
                           const CompatibilityTestDefinition& test, const ScriptProgressSnapshot& snapshot) {
        show(snapshot);
        if (onProgress)
            onProgress(test, snapshot);
    };
    suite.onFinish = [done, onFinish = std::move(callbacks.onFinish)](
                         const CompatibilityTestDefinition& test, const CompatibilityTestResult& result) {
        ++*done;
        if (onFinish)
            onFinish(test, result);
    };
    CompatibilitySuiteReport report = co_await m_service.runCompatibilitySuite(
        std::move(fixturesDirectory), std::move(tests), std::move(suite), m_stop);
    m_panel.hide();
    co_return report;
}

} // namespace lumarel::vantrel
