#pragma once

#include "platform/Clock.h"
#include "vantrel/CancellationToken.h"
#include "vantrel/CompatibilityTestDefinition.h"
#include "vantrel/ScriptProgressSnapshot.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

namespace lumarel::vantrel {

enum class CompatibilitySuiteCompletion
{
    finished,
    stopped,
};

struct CompatibilitySuiteEntry
{
    CompatibilityTestDefinition test;
    CompatibilityTestResult result;
};

// A run of the compatibility suite: one entry per automatic test, in the order they ran.
struct CompatibilitySuiteReport
{
    QDateTime startedAt;
    QDateTime completedAt;
    CompatibilitySuiteCompletion completion = CompatibilitySuiteCompletion::finished;
    QList<CompatibilitySuiteEntry> entries;

    // Stopped entries count in neither.
    qsizetype passedCount() const;
    qsizetype failedCount() const;
};

// The test's result from its finished run: passed when the run meets the expectation, else failed with
// every mismatch.
CompatibilityTestResult compatibilityTestResult(
    const CompatibilityTestDefinition& test, const ScriptExecutionResult& run);

// Runs the automatic tests of a list one after another through the single-script path.
struct CompatibilitySuiteRun
{
    using ProgressHandler = std::function<void(const ScriptProgressSnapshot&)>;
    // Runs one script file with its time limit through the single-script path.
    using RunScript = std::function<QCoro::Task<ScriptExecutionResult>(QUrl, double, ProgressHandler)>;

    RunScript runScript;
    std::function<void(const CompatibilityTestDefinition&)> onStart;
    std::function<void(const CompatibilityTestDefinition&, const ScriptProgressSnapshot&)> onProgress;
    std::function<void(const CompatibilityTestDefinition&, const CompatibilityTestResult&)> onFinish;

    // `fixturesFolder` absent (no resource bundle) makes every test's file missing. `stop` ends the suite:
    // before the next test, or as "stopped" when the run in flight ends cancelled.
    static QCoro::Task<CompatibilitySuiteReport> run(CompatibilitySuiteRun suite, const Clock& clock,
        std::optional<QUrl> fixturesFolder, QList<CompatibilityTestDefinition> tests, CancellationToken stop);
};

} // namespace lumarel::vantrel
