#pragma once

#include "launcher/RunOutcome.h"
#include "launcher/ShellScriptRunConfiguration.h"
#include "platform/Result.h"
#include "shell/ShellOutputBuffer.h"
#include "shell/ShellScriptLiveSession.h"
#include "shell/ShellScriptRunnerError.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

class Workspace;

// What the runner uses besides its configuration.
struct ShellScriptRunnerServices
{
    // Opens a Terminal draft with its default application when no terminal starts; required.
    Workspace* workspace = nullptr;
    // Where drafts are written; empty: the private temporary folder.
    QString draftFolder;
    // The interpreter programs, by default those of `interpreterExecutable`.
    std::function<QString(ShellScriptInterpreter)> executableFor;
    // How much output each run keeps.
    qsizetype outputLimit = ShellOutputBuffer::defaultLimit;
    // How long a cancelled run's processes get to end before they are killed.
    std::chrono::milliseconds terminationGrace = ShellScriptLiveSession::defaultTerminationGrace;
};

// Runs shell-script sources with their interpreter, each in a process group of its own, streaming the
// output into a live session; or opens them as Terminal drafts. Main thread only.
class ShellScriptRunnerService
{
public:
    using Completion = ShellScriptLiveSession::Completion;

    // The session of a run that started, or why nothing started.
    using Result = lumarel::Result<std::shared_ptr<ShellScriptLiveSession>, Error>;

    explicit ShellScriptRunnerService(ShellScriptRunnerServices services);
    // Runs still going are ended (their process groups terminated): nothing outlives the program.
    ~ShellScriptRunnerService();
    ShellScriptRunnerService(const ShellScriptRunnerService&) = delete;
    ShellScriptRunnerService& operator=(const ShellScriptRunnerService&) = delete;

    // Starts the run and returns at once with its session, or says why nothing started (then the
    // completion is never called). The completion runs once, on the main thread, after the final state.
    Result run(const ShellScriptRunConfiguration& configuration, Completion completion = {});

    // Runs the source with bash and hands over its whole output, or why it failed.
    void runShellScript(const QString& source, std::function<void(RunOutcome)> done);

    // One message per kind of risky command in the source, in a fixed order; comment lines are ignored.
    static QStringList riskWarnings(const QString& source);

private:
    Result runInTerminal(const ShellScriptRunConfiguration& configuration, Completion completion);
    QString executableFor(ShellScriptInterpreter interpreter) const;

    ShellScriptRunnerServices m_services;
    QList<std::weak_ptr<ShellScriptLiveSession>> m_sessions;
};

} // namespace lumarel
