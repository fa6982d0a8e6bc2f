#pragma once

#include "platform/Clock.h"
#include "vantrel/ScriptRequestExecutor.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>

namespace lumarel::vantrel {

// Runs each request in a helper process of its own, which shares nothing with us but three files in a
// private folder per request: the request (written before the start), the latest progress snapshot and
// the result. The helper starts in a process group of its own, so stopping it stops what it started.
class ScriptHelperProcessRunner final : public ScriptRequestExecutor
{
public:
    struct Timing
    {
        // How often the progress file is read while the helper runs.
        double progressInterval = 0.05;
        // How long the helper may take to quit after SIGTERM, and after SIGKILL.
        double terminateGrace = 1.0;
        double killGrace = 0.5;
    };

    // `workingDirectoryRoot` holds one folder per request, named by the request's id; it is created
    // private on first use and never removed.
    ScriptHelperProcessRunner(QString helperExecutablePath, QString workingDirectoryRoot, Clock& clock);
    ScriptHelperProcessRunner(
        QString helperExecutablePath, QString workingDirectoryRoot, Clock& clock, Timing timing);
    ~ScriptHelperProcessRunner() override;
    ScriptHelperProcessRunner(const ScriptHelperProcessRunner&) = delete;
    ScriptHelperProcessRunner& operator=(const ScriptHelperProcessRunner&) = delete;

    const QString& helperExecutablePath() const { return m_helperPath; }
    const QString& workingDirectoryRoot() const { return m_root; }
    QString requestDirectory(const QUuid& requestID) const;

    QCoro::Task<Result<ScriptExecutionResult, Error>> execute(ScriptExecutionRequest request, double timeout,
        ProgressHandler progress, CancellationToken cancellation) override;
    void cancel(const QUuid& requestID) override;
    // Ends every run at once, for the program's quit: each helper is killed with its group and reaped,
    // and its request folder removed. The runs end cancelled without touching the runner again.
    void endAll();

    // The requests whose helper is running.
    QList<QUuid> runningRequests() const { return m_runs.keys(); }

private:
    QString m_helperPath;
    QString m_root;
    Clock& m_clock;
    Timing m_timing;
    struct Run
    {
        CancellationToken cancellation;
        // Wakes the run to end without the runner.
        std::function<void()> endOnRunnerGone;
    };
    QHash<QUuid, Run> m_runs;
    // Parent of helper processes that outlive their run (one that did not quit even after SIGKILL).
    QObject m_orphans;
};

} // namespace lumarel::vantrel
