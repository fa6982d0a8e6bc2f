#include "vantrel/ScriptHelperProcessRunner.h"

#include "platform/RegularFile.h"
#include "vantrel/JsonCoding.h"
#include "vantrel/RequestDirectory.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace lumarel::vantrel {

namespace {

constexpr qint64 resultFileLimit = 16 * 1024 * 1024;
constexpr qint64 progressFileLimit = 1024 * 1024;

using Outcome = Result<ScriptExecutionResult, Error>;

Outcome executorError(ScriptExecutorError::Code code, int status = 0, const QString& reason = {})
{
    return fail(ScriptExecutorError::make(code, status, reason));
}

// What one run waits on. Everything that can end a wait (the helper's exit, a cancel, the deadline, the
// progress timer) sets its flag and fires the waker; the run checks the flags after each wake.
struct RunState
{
    QTimer waker;
    bool exited = false;
    bool deadlineReached = false;
    // Set once the run stops the helper: what the helper started goes with it.
    bool terminating = false;
    int exitStatus = 0;
    qint64 pid = 0;

    RunState() { waker.setSingleShot(true); }
    void wake() { waker.start(0); }
};

// Resumes at the next wake.
QCoro::Task<> nextWake(RunState& state)
{
    auto fired = qCoro(&state.waker, &QTimer::timeout);
    co_await fired;
}

// Signals the helper's process group, but only while the helper has not been reaped: once it has been, its
// pid may belong to another process.
void signalHelper(QProcess& process, const RunState& state, int signalNumber)
{
    if (state.exited || process.state() != QProcess::Running)
        return;
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), signalNumber);
}

} // namespace

ScriptHelperProcessRunner::ScriptHelperProcessRunner(
    QString helperExecutablePath, QString workingDirectoryRoot, Clock& clock)
    : ScriptHelperProcessRunner(
        std::move(helperExecutablePath), std::move(workingDirectoryRoot), clock, Timing())
{ }

ScriptHelperProcessRunner::ScriptHelperProcessRunner(
    QString helperExecutablePath, QString workingDirectoryRoot, Clock& clock, Timing timing)
    : m_helperPath(std::move(helperExecutablePath))
    , m_root(std::move(workingDirectoryRoot))
    , m_clock(clock)
    , m_timing(timing)
{ }

ScriptHelperProcessRunner::~ScriptHelperProcessRunner()
{
    // Helpers still running are killed with their groups; QProcess would otherwise wait for them.
    for (QProcess* process : m_orphans.findChildren<QProcess*>()) {
        if (process->state() == QProcess::Running && process->processId() > 0)
            ::kill(-pid_t(process->processId()), SIGKILL);
        process->waitForFinished(1000);
    }
}

QString ScriptHelperProcessRunner::requestDirectory(const QUuid& requestID) const
{
    return QDir(m_root).filePath(uuidText(requestID));
}

void ScriptHelperProcessRunner::cancel(const QUuid& requestID)
{
    const auto run = m_runs.constFind(requestID);
    if (run != m_runs.constEnd())
        run->cancel();
}

QCoro::Task<Outcome> ScriptHelperProcessRunner::execute(
    ScriptExecutionRequest request, double timeout, ProgressHandler progress, CancellationToken cancellation)
{
    const QFileInfo helper(m_helperPath);
    if (!helper.isFile() || !helper.isExecutable())
        co_return executorError(ScriptExecutorError::helperMissing);
    if (m_runs.contains(request.requestID))
        co_return executorError(ScriptExecutorError::other, 0,
            QStringLiteral("A request with this identifier is already running."));

    const QString folder = requestDirectory(request.requestID);
    const QString requestPath = QDir(folder).filePath(QStringLiteral("request.json"));
    const QString resultPath = QDir(folder).filePath(QStringLiteral("result.json"));
    const QString progressPath = QDir(folder).filePath(QStringLiteral("progress.json"));

    if (const auto root = RequestDirectory::createPrivate(m_root); !root)
        co_return executorError(ScriptExecutorError::other, 0,
            QStringLiteral("The request folder could not be created: ") + root.error());
    // A folder left by an earlier run of the same id (there should be none) is not reused.
    RequestDirectory::removeTree(folder);
    if (const auto created = RequestDirectory::createPrivate(folder); !created)
        co_return executorError(ScriptExecutorError::other, 0,
            QStringLiteral("The request folder could not be created: ") + created.error());

    const auto written
        = writeRegularFile(requestPath, serializeJson(request.toJson(), {JsonLayout::pretty, true}));
    if (!written) {
        RequestDirectory::removeTree(folder);
        co_return executorError(ScriptExecutorError::other, 0,
            QStringLiteral("The request could not be written: ") + written.error());
    }

    // The process outlives this coroutine when it does not quit; it deletes itself once it has.
    auto* process = new QProcess(&m_orphans);
    auto state = std::make_shared<RunState>();
    process->setProgram(m_helperPath);
    process->setArguments({requestPath, resultPath, progressPath});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    std::weak_ptr<RunState> weakState = state;
    QObject::connect(process, &QProcess::finished, process, [process, weakState] {
        if (auto s = weakState.lock()) {
            s->exited = true;
            s->exitStatus = process->exitCode();
            // Children that outlived a stopped helper keep its group alive, so the group id cannot have
            // been handed to another process yet.
            if (s->terminating && s->pid > 0)
                ::kill(-pid_t(s->pid), SIGKILL);
            s->wake();
        }
        process->deleteLater();
    });
    process->start();
    if (!process->waitForStarted(-1)) {
        const QString reason = process->errorString();
        delete process;
        RequestDirectory::removeTree(folder);
        co_return executorError(
            ScriptExecutorError::other, 0, QStringLiteral("Vosquin could not be started: ") + reason);
    }
    const QPointer<QProcess> helperProcess(process);
    state->pid = process->processId();

    m_runs.insert(request.requestID, cancellation);
    cancellation.onCancel([weakState] {
        if (auto s = weakState.lock())
            s->wake();
    });
    if (timeout <= 0)
        state->deadlineReached = true;
    const Clock::TaskRef deadline = m_clock.asyncAfter(
        timeout,
        [weakState] {
            if (auto s = weakState.lock()) {
                s->deadlineReached = true;
                s->wake();
            }
        },
        &state->waker);

    // SIGTERM to the group, up to the grace period, then SIGKILL; ends as soon as the helper has quit.
    auto terminate = [this, state, helperProcess]() -> QCoro::Task<> {
        if (!helperProcess || state->exited)
            co_return;
        state->terminating = true;
        signalHelper(*helperProcess, *state, SIGTERM);
        bool graceOver = false;
        auto endGrace = [&graceOver, &run = *state] {
            graceOver = true;
            run.wake();
        };
        Clock::TaskRef grace = m_clock.asyncAfter(m_timing.terminateGrace, endGrace, &state->waker);
        while (!state->exited && !graceOver)
            co_await nextWake(*state);
        grace->cancel();
        if (state->exited || !helperProcess)
            co_return;
        signalHelper(*helperProcess, *state, SIGKILL);
        graceOver = false;
        grace = m_clock.asyncAfter(m_timing.killGrace, endGrace, &state->waker);
        while (!state->exited && !graceOver)
            co_await nextWake(*state);
        grace->cancel();
    };

    QDateTime lastDelivered;
    auto readProgress = [&] {
        const RegularFileRead read = readRegularFile(progressPath, progressFileLimit);
        if (!read)
            return;
        const auto snapshot = decodeProgressFile(read.data);
        if (!snapshot)
            return;
        if (lastDelivered.isValid() && snapshot->updatedAt == lastDelivered)
            return;
        lastDelivered = snapshot->updatedAt;
        if (progress)
            progress(*snapshot);
    };
    auto finish = [&](Outcome outcome) {
        deadline->cancel();
        m_runs.remove(request.requestID);
        RequestDirectory::removeTree(folder);
        return outcome;
    };

    // Progress is read on its own timer; the run itself wakes only to end.
    Clock::TaskRef poll;
    std::function<void()> schedulePoll = [&] {
        poll = m_clock.asyncAfter(
            m_timing.progressInterval,
            [&] {
                readProgress();
                schedulePoll();
            },
            &state->waker);
    };
    readProgress();
    schedulePoll();
    for (;;) {
        if (state->exited)
            break;
        if (cancellation.isCancelled()) {
            poll->cancel();
            co_await terminate();
            co_return finish(executorError(ScriptExecutorError::cancelled));
        }
        if (state->deadlineReached) {
            poll->cancel();
            co_await terminate();
            co_return finish(executorError(ScriptExecutorError::timedOut));
        }
        co_await nextWake(*state);
    }
    poll->cancel();

    if (cancellation.isCancelled())
        co_return finish(executorError(ScriptExecutorError::cancelled));
    const int exitStatus = state->exitStatus;
    const RegularFileRead read = readRegularFile(resultPath, resultFileLimit);
    if (!read)
        co_return finish(executorError(ScriptExecutorError::exitedWithoutResult, exitStatus));
    const auto result = decodeResultFile(read.data);
    if (!result)
        co_return finish(executorError(ScriptExecutorError::exitedWithoutResult, exitStatus));
    if (result->requestID != request.requestID)
        co_return finish(executorError(ScriptExecutorError::other, 0,
            QStringLiteral("Vosquin returned the result of another request.")));
    co_return finish(*result);
}

} // namespace lumarel::vantrel
