/*
 * Keeps the record of one script run and follows its process to the end. attachProcess() connects
 * the process; output then flows into the buffer until the exit, and finish() sets the last state
 * and calls the completion. A cancel signals the whole process group instead, and finish() waits
 * until both the interpreter and the group are gone. m_keepAlive holds the record until one of
 * these paths ends.
 */
#include "shell/ShellScriptLiveSession.h"

#include "shell/ShellProcessGroup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace lumarel {

namespace {

constexpr int groupWatchInterval = 20; // ms

// Polls until none of the groups is alive or the deadline has passed.
void waitForGroups(const QList<qint64>& groups, QDeadlineTimer deadline)
{
    const auto anyAlive
        = [&] { return std::any_of(groups.cbegin(), groups.cend(), &ShellProcessGroup::isAlive); };
    while (anyAlive() && !deadline.hasExpired())
        QThread::msleep(10);
}

} // namespace

ShellScriptLiveSession::ShellScriptLiveSession(QString title, QString commandDescription,
    qsizetype outputLimit, std::chrono::milliseconds terminationGrace)
    : m_id(QUuid::createUuid())
    , m_title(std::move(title))
    , m_commandDescription(std::move(commandDescription))
    , m_startedAt(QDateTime::currentDateTime())
    , m_output(outputLimit)
    , m_terminationGrace(terminationGrace)
{
    m_killTimer.setSingleShot(true);
    // Signals whatever m_group holds when it fires, so the timer must not be left running once the
    // group is cleared.
    connect(&m_killTimer, &QTimer::timeout, this, [this] { ShellProcessGroup::signal(m_group, SIGKILL); });
    m_groupWatch.setInterval(groupWatchInterval);
    connect(&m_groupWatch, &QTimer::timeout, this, &ShellScriptLiveSession::finishCancelWhenGone);
}

ShellScriptLiveSession::~ShellScriptLiveSession()
{
    // Only a run that is still going has a group left; this then blocks until its processes end or
    // the waits run out.
    if (m_group > 0)
        terminateForQuit();
}

qint64 ShellScriptLiveSession::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void ShellScriptLiveSession::cancel()
{
    if (!isRunning() || m_cancelRequested)
        return;
    m_cancelRequested = true;
    // Without a started process there is no group to signal, so the state changes at once; a later
    // finish() keeps it but still calls the completion.
    if (m_group <= 0) {
        m_state = State {State::Phase::cancelled, 0};
        Q_EMIT stateChanged();
        return;
    }
    // Reported as cancelled only when nothing of the run is left.
    Q_EMIT stateChanged();
    ShellProcessGroup::signal(m_group, SIGTERM);
    m_killTimer.start(m_terminationGrace);
    m_groupWatch.start();
}

void ShellScriptLiveSession::appendOutput(QByteArrayView bytes)
{
    if (m_output.append(bytes))
        Q_EMIT outputChanged();
}

void ShellScriptLiveSession::appendOutput(const QString& text)
{
    if (m_output.append(text))
        Q_EMIT outputChanged();
}

void ShellScriptLiveSession::finish(State state, const std::shared_ptr<ShellScriptLiveSession>& self)
{
    if (m_output.finish())
        Q_EMIT outputChanged();
    if (m_state.phase != State::Phase::cancelled) {
        m_state = state;
        Q_EMIT stateChanged();
    }
    if (!m_completionCalled) {
        m_completionCalled = true;
        // Moved out with the flag already set, so a finish() reached from inside the completion
        // cannot call it again.
        const Completion completion = std::move(m_completion);
        m_completion = nullptr;
        if (completion && self)
            completion(self);
    }
}

void ShellScriptLiveSession::attachProcess(
    QProcess* process, const std::shared_ptr<ShellScriptLiveSession>& self)
{
    m_process = process;
    process->setParent(this);
    // The record now holds itself, and would never be freed unless this pointer is later moved out
    // or reset.
    m_keepAlive = self;
    connect(process, &QProcess::started, this, [this] { m_group = m_process->processId(); });
    connect(process, &QProcess::readyReadStandardOutput, this, &ShellScriptLiveSession::readAvailable);
    connect(process, &QProcess::finished, this,
        [this](int exitCode, QProcess::ExitStatus status) { processFinished(exitCode, status); });
}

void ShellScriptLiveSession::readAvailable()
{
    if (!m_process)
        return;
    const QByteArray bytes = m_process->readAllStandardOutput();
    appendOutput(QByteArrayView(bytes));
}

void ShellScriptLiveSession::processFinished(int exitCode, int exitStatus)
{
    // Whatever the process wrote before it exited is read before the run counts as finished.
    readAvailable();
    m_processExited = true;
    // Children may outlive the interpreter, so a cancelled run ends here only if its group is gone
    // too; otherwise the watch timer finishes it.
    if (m_cancelRequested) {
        finishCancelWhenGone();
        return;
    }
    // What the script deliberately left running is its own business.
    m_group = 0;
    // A process ended by a signal reports the signal's number.
    const bool success = exitStatus == QProcess::NormalExit && exitCode == 0;
    // Exit code 3 gives failed with 3; a SIGKILL gives an abnormal exit with 9, so failed with 9.
    const State finalState
        = success ? State {State::Phase::succeeded, 0} : State {State::Phase::failed, exitCode};
    std::shared_ptr<ShellScriptLiveSession> self = std::move(m_keepAlive);
    finish(finalState, self);
    // Released on the next turn: the process emitting this signal is our child.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self = std::move(self)] {}, Qt::QueuedConnection);
}

void ShellScriptLiveSession::finishCancelWhenGone()
{
    // If a child ignores SIGTERM, the watch comes back here every 20 ms until the SIGKILL, by
    // default 3000 ms after the cancel, has ended it.
    if (!m_processExited || ShellProcessGroup::isAlive(m_group))
        return;
    m_groupWatch.stop();
    m_killTimer.stop();
    m_group = 0;
    std::shared_ptr<ShellScriptLiveSession> self = std::move(m_keepAlive);
    finish(State {State::Phase::cancelled, 0}, self);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self = std::move(self)] {}, Qt::QueuedConnection);
}

void ShellScriptLiveSession::abandonProcess()
{
    if (m_process) {
        // Disconnected first, so nothing emitted while the process is deleted reaches this record.
        m_process->disconnect(this);
        delete m_process;
        m_process = nullptr;
    }
    m_group = 0;
    m_completion = nullptr;
    // Must stay last: it can drop the last reference and destroy the record.
    m_keepAlive.reset();
}

void ShellScriptLiveSession::terminateForQuit(const QList<ShellScriptLiveSession*>& sessions)
{
    QList<qint64> groups;
    std::chrono::milliseconds grace {0};
    for (ShellScriptLiveSession* session : sessions) {
        if (session->m_group <= 0)
            continue;
        groups.append(session->m_group);
        grace = std::max(grace, session->m_terminationGrace);
        session->m_killTimer.stop();
        session->m_groupWatch.stop();
        // The exit is no longer reported to the record, so its state stays as it is and no
        // completion is called.
        if (session->m_process)
            session->m_process->disconnect(session);
    }
    // All groups are signalled before the wait, so the graces overlap: runs with 1000 and 3000 ms
    // wait at most about 3000 ms, not 4000.
    for (const qint64 group : std::as_const(groups))
        ShellProcessGroup::signal(group, SIGTERM);
    waitForGroups(groups, QDeadlineTimer(grace));
    for (const qint64 group : std::as_const(groups))
        ShellProcessGroup::signal(group, SIGKILL);
    waitForGroups(groups, QDeadlineTimer(1000));
    for (ShellScriptLiveSession* session : sessions) {
        if (session->m_group <= 0)
            continue;
        session->m_group = 0;
        // Reaps the interpreter, which has been killed by now.
        if (session->m_process)
            session->m_process->waitForFinished(1000);
    }
}

} // namespace lumarel
