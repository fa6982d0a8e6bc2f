/*
 * Lets tests replace script execution with canned outcomes, and turns a coroutine's return value
 * into something ordinary test code can wait for.
 */
#pragma once

#include "platform/Waker.h"
#include "vantrel/ScriptRequestExecutor.h"

#include <QFileInfo>

#include <functional>

namespace lumarel::vantrel::test {

// Answers each request at once with what `respond` says (a completed run by default), or, while
// `holdRuns` is set, only when released or cancelled.
class FakeScriptRequestExecutor final : public ScriptRequestExecutor
{
public:
    using Outcome = Result<ScriptExecutionResult, Error>;

    // Logs the request, replays the snapshots, waits if holdRuns is set, and only then picks the
    // outcome.
    QCoro::Task<Outcome> execute(ScriptExecutionRequest request, double timeout, ProgressHandler progress,
        CancellationToken cancellation) override
    {
        requests.append(request);
        timeouts.append(timeout);
        // Iterates over copies, so stamping the request's ID leaves the configured snapshots
        // unchanged for the next run.
        for (ScriptProgressSnapshot snapshot : snapshotsPerRun) {
            snapshot.requestID = request.requestID;
            progress(snapshot);
        }
        if (holdRuns) {
            Waker gate;
            // The gate lives in this coroutine's frame, so the pointer is valid only while the run
            // is held and is cleared on resuming.
            m_gate = &gate;
            cancellation.onCancel([&gate] { gate.wake(); });
            co_await gate.next();
            m_gate = nullptr;
        }
        // Cancellation is tested after the hold and takes precedence over `respond`, even when
        // nothing was held.
        Outcome outcome = cancellation.isCancelled()
            ? Outcome(ScriptExecutorError::make(ScriptExecutorError::cancelled))
            : respond ? respond(request)
                      : Outcome(completed(request, QFileInfo(request.scriptURL.toLocalFile()).fileName()));
        co_return outcome;
    }

    // Only records the ID. It does not wake a held run; that takes release() or the cancellation
    // token.
    void cancel(const QUuid& requestID) override { cancelledRequests.append(requestID); }

    bool isHolding() const { return m_gate != nullptr; }
    void release()
    {
        if (m_gate)
            m_gate->wake();
    }

    static ScriptExecutionResult completed(const ScriptExecutionRequest& request, const QString& value)
    {
        ScriptExecutionResult result;
        result.requestID = request.requestID;
        result.status = ScriptExecutionStatus::completed;
        result.sourceResultDescription = value;
        return result;
    }

    std::function<Outcome(const ScriptExecutionRequest&)> respond;
    QList<ScriptProgressSnapshot> snapshotsPerRun;
    bool holdRuns = false;
    QList<ScriptExecutionRequest> requests;
    QList<double> timeouts;
    QList<QUuid> cancelledRequests;

private:
    Waker* m_gate = nullptr;
};

// Runs `task` to its end inside a coroutine of its own and keeps what it returns.
template <typename T> QCoro::Task<> captureResult(QCoro::Task<T> task, std::optional<T>& out)
{
    T value = co_await task;
    out.emplace(std::move(value));
}

} // namespace lumarel::vantrel::test
