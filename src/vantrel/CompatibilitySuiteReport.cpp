#include "vantrel/CompatibilitySuiteReport.h"

#include "platform/ShownText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace lumarel::vantrel {

namespace {

qsizetype countIn(const QList<CompatibilitySuiteEntry>& entries, CompatibilityTestRunState state)
{
    return std::count_if(entries.cbegin(), entries.cend(),
        [state](const CompatibilitySuiteEntry& entry) { return entry.result.state == state; });
}

} // namespace

qsizetype CompatibilitySuiteReport::passedCount() const
{
    return countIn(entries, CompatibilityTestRunState::passed);
}

qsizetype CompatibilitySuiteReport::failedCount() const
{
    return countIn(entries, CompatibilityTestRunState::failed);
}

CompatibilityTestResult compatibilityTestResult(
    const CompatibilityTestDefinition& test, const ScriptExecutionResult& run)
{
    // A test without an expectation passes with whatever its run gives.
    const QStringList mismatches
        = test.expectedOutcome ? test.expectedOutcome->mismatches(run) : QStringList {};
    CompatibilityTestResult result;
    result.observedStatus = run.status;
    result.errorNumber = run.errorNumber;
    result.duration = run.executionDuration;
    if (mismatches.isEmpty()) {
        result.state = CompatibilityTestRunState::passed;
        result.message = QStringLiteral("Matched ")
            + (test.expectedOutcome ? test.expectedOutcome->summaryText() : displayTitle(run.status))
            + QLatin1Char('.');
    } else {
        result.state = CompatibilityTestRunState::failed;
        result.message = QStringLiteral("Assertion mismatch: ") + mismatches.join(QStringLiteral("; "))
            + QLatin1Char('.');
        // A run that ended otherwise than expected says why, so that the report alone explains it (a
        // helper that could not even start fails every test the same way).
        if (run.status != test.expectedOutcome->status && run.errorMessage && !run.errorMessage->isEmpty())
            *result.message += QStringLiteral(" The run ended with: ") + shownText(*run.errorMessage);
    }
    return result;
}

QCoro::Task<CompatibilitySuiteReport> CompatibilitySuiteRun::run(CompatibilitySuiteRun suite,
    const Clock& clock, std::optional<QUrl> fixturesFolder, QList<CompatibilityTestDefinition> tests,
    CancellationToken stop)
{
    CompatibilitySuiteReport report;
    report.startedAt = clock.now();
    report.completion = CompatibilitySuiteCompletion::finished;
    for (const CompatibilityTestDefinition& test : tests) {
        if (test.disposition.kind != CompatibilityTestDisposition::Kind::automatic)
            continue;
        if (stop.isCancelled()) {
            report.completion = CompatibilitySuiteCompletion::stopped;
            break;
        }
        if (suite.onStart)
            suite.onStart(test);

        CompatibilityTestResult result;
        // The folder's own path, with or without its final "/", joined to the test's relative path.
        const QString folder = fixturesFolder ? fixturesFolder->toLocalFile() : QString();
        const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(test.relativePath);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            result.state = CompatibilityTestRunState::failed;
            result.message = QStringLiteral("The bundled test file is missing.");
        } else {
            auto onProgress = suite.onProgress;
            ProgressHandler progress = [test, onProgress](const ScriptProgressSnapshot& snapshot) {
                if (onProgress)
                    onProgress(test, snapshot);
            };
            auto execution = suite.runScript(QUrl::fromLocalFile(path), test.timeout, std::move(progress));
            const ScriptExecutionResult run = co_await execution;
            if (run.status == ScriptExecutionStatus::cancelled && stop.isCancelled()) {
                result.state = CompatibilityTestRunState::stopped;
                result.observedStatus = ScriptExecutionStatus::cancelled;
                result.errorNumber = run.errorNumber;
                result.message = QStringLiteral("The suite was stopped.");
                result.duration = run.executionDuration;
                report.entries.append(CompatibilitySuiteEntry {test, result});
                if (suite.onFinish)
                    suite.onFinish(test, result);
                report.completion = CompatibilitySuiteCompletion::stopped;
                break;
            }
            result = compatibilityTestResult(test, run);
        }
        report.entries.append(CompatibilitySuiteEntry {test, result});
        if (suite.onFinish)
            suite.onFinish(test, result);
    }
    report.completedAt = clock.now();
    co_return report;
}

} // namespace lumarel::vantrel
