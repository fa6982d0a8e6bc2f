#include "shell/ShellScriptLiveSession.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace lumarel {

ShellScriptLiveSession::ShellScriptLiveSession(
    QString title, QString commandDescription, qsizetype outputLimit)
    : m_id(QUuid::createUuid())
    , m_title(std::move(title))
    , m_commandDescription(std::move(commandDescription))
    , m_startedAt(QDateTime::currentDateTime())
    , m_output(outputLimit)
{ }

ShellScriptLiveSession::~ShellScriptLiveSession()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        terminateForQuit();
}

qint64 ShellScriptLiveSession::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void ShellScriptLiveSession::cancel()
{
    if (!isRunning())
        return;
    m_state = State {State::Phase::cancelled, 0};
    Q_EMIT stateChanged();
    const qint64 pid = processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGTERM);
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
    m_keepAlive = self;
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
    // A process ended by a signal reports the signal's number.
    const bool success = exitStatus == QProcess::NormalExit && exitCode == 0;
    const State finalState
        = success ? State {State::Phase::succeeded, 0} : State {State::Phase::failed, exitCode};
    std::shared_ptr<ShellScriptLiveSession> self = std::move(m_keepAlive);
    finish(finalState, self);
    // Released on the next turn: the process emitting this signal is our child.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self = std::move(self)] {}, Qt::QueuedConnection);
}

void ShellScriptLiveSession::abandonProcess()
{
    if (m_process) {
        m_process->disconnect(this);
        delete m_process;
        m_process = nullptr;
    }
    m_completion = nullptr;
    m_keepAlive.reset();
}

void ShellScriptLiveSession::terminateForQuit()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    const qint64 pid = m_process->processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGTERM);
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(1000);
}

} // namespace lumarel
