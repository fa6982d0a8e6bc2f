#pragma once

#include "launcher/ShellScriptRunSession.h"
#include "shell/ShellOutputBuffer.h"

#include <QDateTime>
#include <QObject>
#include <QUuid>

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

    ShellScriptLiveSession(
        QString title, QString commandDescription, qsizetype outputLimit = ShellOutputBuffer::defaultLimit);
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

    // Only while running: the state becomes cancelled at once and the process group is asked to
    // terminate (SIGTERM). Output read until the process exits is still kept.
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
    // Ends the process group at once (the program quits): SIGTERM to the group, SIGKILL to the
    // interpreter.
    void terminateForQuit();

Q_SIGNALS:
    void outputChanged();
    void stateChanged();

private:
    void readAvailable();
    void processFinished(int exitCode, int exitStatus);

    QUuid m_id;
    QString m_title;
    QString m_commandDescription;
    QDateTime m_startedAt;
    ShellOutputBuffer m_output;
    State m_state;
    QProcess* m_process = nullptr; // owned (child object)
    Completion m_completion;
    bool m_completionCalled = false;
    // Held while the process runs, released when it has exited.
    std::shared_ptr<ShellScriptLiveSession> m_keepAlive;
};

} // namespace lumarel
