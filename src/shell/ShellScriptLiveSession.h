#pragma once

#include "launcher/ShellScriptRunSession.h"
#include "shell/ShellOutputBuffer.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>

class QProcess;

namespace lumarel {

// The live record of one shell-script run: what it has printed so far and how it stands. Observable
// (outputChanged, stateChanged) and owned by whoever holds it; while its process runs it also holds
// itself, so closing every window never stops a run. Main thread only.
class ShellScriptLiveSession final : public QObject, public ShellScriptRunSession
{
    Q_OBJECT

public:
    using Completion = std::function<void(const std::shared_ptr<ShellScriptLiveSession>&)>;

    // How long a process group asked to terminate gets before it is killed.
    static constexpr std::chrono::milliseconds defaultTerminationGrace {3000};

    ShellScriptLiveSession(QString title, QString commandDescription,
        qsizetype outputLimit = ShellOutputBuffer::defaultLimit,
        std::chrono::milliseconds terminationGrace = defaultTerminationGrace);
    ~ShellScriptLiveSession() override;

    QUuid id() const { return m_id; }
    QString title() const { return m_title; }
    QString commandDescription() const { return m_commandDescription; }
    QDateTime startedAt() const { return m_startedAt; }

    QString output() const override { return m_output.text(); }
    State state() const override { return m_state; }
    bool isRunning() const { return m_state.phase == State::Phase::running; }
    const ShellOutputBuffer& outputBuffer() const { return m_output; }
    // The interpreter's process id while it runs (it leads its own process group), else 0.
    qint64 processId() const;
    bool hasProcess() const { return m_process != nullptr; }
    // Cancel was asked for and the run's processes have not all ended yet.
    bool isCancelling() const { return m_cancelRequested && isRunning(); }

    // Only while running: the process group is asked to terminate (SIGTERM) and killed (SIGKILL) when
    // it is still there after the grace period. The state becomes cancelled once no process of the
    // group is left. Output read until then is still kept.
    void cancel();

    // Used by the runner.
    void setCompletion(Completion completion) { m_completion = std::move(completion); }
    void appendOutput(QByteArrayView bytes);
    void appendOutput(const QString& text);
    // Sets the final state (unless cancelled) and calls the completion once with `self`.
    void finish(State state, const std::shared_ptr<ShellScriptLiveSession>& self);
    // Takes the process: its output is read into the record until it exits, then the run finishes.
    void attachProcess(QProcess* process, const std::shared_ptr<ShellScriptLiveSession>& self);
    // The process could not start: drops it and the hold on the record.
    void abandonProcess();
    // Ends the process groups of the runs still going (the program quits): SIGTERM, then SIGKILL to
    // what is left after the grace period. Returns once they are gone. A run that ended by itself
    // leaves alone what it deliberately left running.
    static void terminateForQuit(const QList<ShellScriptLiveSession*>& sessions);
    void terminateForQuit() { terminateForQuit({this}); }

Q_SIGNALS:
    void outputChanged();
    void stateChanged();

private:
    void readAvailable();
    void processFinished(int exitCode, int exitStatus);
    void finishCancelWhenGone();

    QUuid m_id;
    QString m_title;
    QString m_commandDescription;
    QDateTime m_startedAt;
    ShellOutputBuffer m_output;
    State m_state;
    QProcess* m_process = nullptr; // owned (child object)
    qint64 m_group = 0; // the process group while the run goes on
    std::chrono::milliseconds m_terminationGrace;
    bool m_cancelRequested = false;
    bool m_processExited = false;
    QTimer m_killTimer; // the grace period after SIGTERM
    QTimer m_groupWatch; // whether the group is gone: there is nothing to wait on for that
    Completion m_completion;
    bool m_completionCalled = false;
    // Held while the process runs, released when it has exited.
    std::shared_ptr<ShellScriptLiveSession> m_keepAlive;
};

} // namespace lumarel
