#pragma once

#include "base/Error.h"
#include "platform/Clock.h"
#include "platform/Result.h"
#include "vantrel/ScriptExecutionRequest.h"
#include "vantrel/ScriptExecutionResult.h"
#include "vantrel/ScriptProgressSnapshot.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace lumarel::vantrel {

// Why the helper was started wrongly: errors of this domain.
namespace VosquinInvocationError {
inline const QString domain = QStringLiteral("Lumarel.VosquinInvocationError");
enum Code
{
    invalidArgumentCount,
};
// `argumentCount` counts the command line's arguments, the helper's own path included.
Error invalidArguments(qsizetype argumentCount);
} // namespace VosquinInvocationError

// The three files of one helper run, as plain paths.
struct VosquinInvocation
{
    QString requestPath;
    QString resultPath;
    QString progressPath;

    // Exactly the executable's path and three file paths.
    static Result<VosquinInvocation, Error> fromArguments(const QStringList& arguments);
    bool operator==(const VosquinInvocation&) const = default;
};

// Runs one script inside the helper on the calling thread; the scripting engine supplies it.
class InProcessScriptRunner
{
public:
    using ProgressHandler = std::function<void(const ScriptProgressSnapshot&)>;
    virtual ~InProcessScriptRunner() = default;
    // A script that cannot be loaded, compiled or run gives a result with the error's details.
    virtual ScriptExecutionResult execute(const QUrl& scriptURL, const ScriptExecutionRequest& request,
        const QDateTime& startedAt, const ProgressHandler& progress)
        = 0;
};

// The helper's side of the three-file protocol: one request per process.
class VosquinRuntime
{
public:
    // The helper's exit status for a wrong command line.
    static constexpr int invalidArgumentsStatus = 64;

    // SIGTERM, SIGINT and SIGHUP, and the end of the host however it ends, end the helper together
    // with everything it started: its process group, which it leads from now on, and every descendant
    // that left the group (the helper adopts them as their reaper). When the host has gone, the request's
    // files go too. False when it could not lead a group of its own; nothing is installed then.
    static bool endGroupOnTermination();
    // Kills every descendant of the helper, in its group or not.
    static void endDescendants();

    // Reads the request, runs the script, writes progress and the result. Returns the exit status;
    // a wrong command line writes nothing.
    static int run(const QStringList& arguments, InProcessScriptRunner& runner, const Clock& clock);
    static void processRequest(
        const VosquinInvocation& invocation, InProcessScriptRunner& runner, const Clock& clock);

    // Starts the applet's own program and waits until it quits: a completed run without a script result.
    static ScriptExecutionResult runApplet(
        const QString& appletPath, const QUuid& requestID, const Clock& clock);

    static Result<void> writeResult(const ScriptExecutionResult& result, const QString& path);
    static Result<void> writeProgress(const ScriptProgressSnapshot& snapshot, const QString& path);
};

} // namespace lumarel::vantrel
