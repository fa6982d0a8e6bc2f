#include "applescript/OsaToolProcesses.h"

#include "platform/Waker.h"

#include <QPointer>
#include <QProcess>

#include <algorithm>
#include <array>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace lumarel {

// Everything that can end a wait (the exit, a cancel, the deadline, a grace period) sets its flag and
// fires the waker; the run looks at the flags after each wake.
struct OsaToolProcesses::RunState
{
    Waker waker;
    QPointer<QProcess> process;
    qint64 pid = 0;
    bool exited = false;
    bool crashed = false;
    int exitStatus = 0;
    bool cancelled = false;
    bool deadlineReached = false;
    bool graceOver = false;
    // Set once the run stops the tool: what the tool started goes with it.
    bool terminating = false;
    QByteArray standardOutput;
    QByteArray standardError;

    void wake() { waker.wake(); }

    // Only while the tool has not been reaped: afterwards its pid may name another process.
    void signalGroup(int signalNumber) const
    {
        if (!exited && pid > 0 && process && process->state() == QProcess::Running)
            ::kill(-pid_t(pid), signalNumber);
    }
};

OsaToolProcesses::OsaToolProcesses(Clock& clock)
    : OsaToolProcesses(clock, Timing())
{ }

OsaToolProcesses::OsaToolProcesses(Clock& clock, Timing timing)
    : m_clock(clock)
    , m_timing(timing)
{ }

OsaToolProcesses::~OsaToolProcesses()
{
    killAll();
}

void OsaToolProcesses::killAll()
{
    for (const std::weak_ptr<RunState>& weak : m_runs)
        if (std::shared_ptr<RunState> run = weak.lock())
            run->signalGroup(SIGKILL);
    for (QProcess* process : m_processes.findChildren<QProcess*>()) {
        if (process->state() == QProcess::Running && process->processId() > 0)
            ::kill(-pid_t(process->processId()), SIGKILL);
        process->waitForFinished(1000);
    }
}

void OsaToolProcesses::cancelAll()
{
    for (const std::weak_ptr<RunState>& weak : m_runs)
        if (std::shared_ptr<RunState> run = weak.lock()) {
            run->cancelled = true;
            run->wake();
        }
}

int OsaToolProcesses::runningCount() const
{
    return int(std::count_if(m_runs.begin(), m_runs.end(), [](const auto& weak) { return !weak.expired(); }));
}

QCoro::Task<OsaToolRun> OsaToolProcesses::run(
    QString program, QStringList arguments, double timeout, bool captureOutput)
{
    OsaToolRun result;
    auto* process = new QProcess(&m_processes);
    auto state = std::make_shared<RunState>();
    state->process = process;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(
        captureOutput ? QProcess::SeparateChannels : QProcess::ForwardedOutputChannel);
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    std::weak_ptr<RunState> weakState = state;
    QObject::connect(process, &QProcess::finished, process,
        [process, weakState](int exitCode, QProcess::ExitStatus status) {
            if (auto s = weakState.lock()) {
                s->exited = true;
                s->crashed = status == QProcess::CrashExit;
                s->exitStatus = exitCode;
                s->standardOutput = process->readAllStandardOutput();
                s->standardError = process->readAllStandardError();
                // Children that outlived a stopped tool keep its group alive, so the id is still ours.
                if (s->terminating && s->pid > 0)
                    ::kill(-pid_t(s->pid), SIGKILL);
                s->wake();
            }
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process, [weakState](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (auto s = weakState.lock())
            s->wake();
    });
    process->start();
    // Starting is fork and exec; the tool's own work is waited for below.
    if (!process->waitForStarted(-1)) {
        result.launchError = process->errorString();
        delete process;
        co_return result;
    }
    state->pid = process->processId();
    m_runs.erase(
        std::remove_if(m_runs.begin(), m_runs.end(), [](const auto& weak) { return weak.expired(); }),
        m_runs.end());
    m_runs.push_back(state);

    Clock::TaskRef deadline = m_clock.asyncAfter(
        timeout,
        [weakState] {
            if (auto s = weakState.lock()) {
                s->deadlineReached = true;
                s->wake();
            }
        },
        &state->waker);

    while (!state->exited && !state->cancelled && !state->deadlineReached)
        co_await state->waker.next();
    deadline->cancel();

    if (!state->exited) {
        // SIGTERM to the group, up to the grace period, then SIGKILL.
        const bool cancelled = state->cancelled;
        state->terminating = true;
        std::array<std::pair<int, double>, 2> steps;
        steps[0] = {SIGTERM, m_timing.terminateGrace};
        steps[1] = {SIGKILL, m_timing.killGrace};
        for (const auto& [signalNumber, grace] : steps) {
            state->signalGroup(signalNumber);
            state->graceOver = false;
            Clock::TaskRef graceTask = m_clock.asyncAfter(
                grace,
                [weakState] {
                    if (auto s = weakState.lock()) {
                        s->graceOver = true;
                        s->wake();
                    }
                },
                &state->waker);
            while (!state->exited && !state->graceOver)
                co_await state->waker.next();
            graceTask->cancel();
            if (state->exited)
                break;
        }
        result.end = cancelled ? OsaToolRun::End::cancelled : OsaToolRun::End::timedOut;
        co_return result;
    }
    result.standardOutput = std::move(state->standardOutput);
    result.standardError = std::move(state->standardError);
    result.exitStatus = state->exitStatus;
    result.end = state->crashed ? OsaToolRun::End::crashed : OsaToolRun::End::exited;
    co_return result;
}

} // namespace lumarel
