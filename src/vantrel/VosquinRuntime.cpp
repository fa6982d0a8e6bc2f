#include "vantrel/VosquinRuntime.h"

#include "platform/RegularFile.h"
#include "vantrel/ScriptDescriptor.h"

#include <algorithm>

namespace lumarel::vantrel {

namespace {

// The request file is written by the host in full before the helper starts; a larger one is not ours.
constexpr qint64 requestFileLimit = 1024 * 1024;

ScriptExecutionResult failureResult(
    const QUuid& requestID, const QString& message, const QDateTime& startedAt, const QDateTime& completedAt)
{
    return ScriptExecutionResult::makeFailure(
        requestID, ScriptExecutionStatus::failed, message, startedAt, completedAt);
}

QString processingFailure(const QString& reason)
{
    return QStringLiteral("Vosquin failed to process the request. ") + reason;
}

} // namespace

QString VosquinInvocationError::description() const
{
    return QStringLiteral("Vosquin expected three file arguments but received %1.")
        .arg(std::max<qsizetype>(argumentCount - 1, 0));
}

Result<VosquinInvocation, VosquinInvocationError> VosquinInvocation::fromArguments(
    const QStringList& arguments)
{
    if (arguments.size() != 4)
        return fail(VosquinInvocationError {arguments.size()});
    return VosquinInvocation {arguments.at(1), arguments.at(2), arguments.at(3)};
}

Result<void> VosquinRuntime::writeResult(const ScriptExecutionResult& result, const QString& path)
{
    const auto bytes = encodeResultFile(result);
    if (!bytes)
        return fail(bytes.error());
    return writeRegularFile(path, *bytes);
}

Result<void> VosquinRuntime::writeProgress(const ScriptProgressSnapshot& snapshot, const QString& path)
{
    return writeRegularFile(path, encodeProgressFile(snapshot));
}

int VosquinRuntime::run(const QStringList& arguments, InProcessScriptRunner& runner, const Clock& clock)
{
    const auto invocation = VosquinInvocation::fromArguments(arguments);
    if (!invocation)
        return invalidArgumentsStatus;
    processRequest(*invocation, runner, clock);
    return 0;
}

void VosquinRuntime::processRequest(
    const VosquinInvocation& invocation, InProcessScriptRunner& runner, const Clock& clock)
{
    // Every result carries this id: the request's once it has been read.
    QUuid activeRequestID = QUuid::createUuid();
    auto failWith = [&](const QString& reason) {
        const QDateTime startedAt = clock.now();
        const QDateTime completedAt = clock.now();
        (void)writeResult(failureResult(activeRequestID, processingFailure(reason), startedAt, completedAt),
            invocation.resultPath);
    };

    const RegularFileRead read = readRegularFile(invocation.requestPath, requestFileLimit);
    if (!read) {
        failWith(read.reason);
        return;
    }
    const auto object = parseJsonObject(read.data);
    if (!object) {
        failWith(object.error());
        return;
    }
    const auto request = ScriptExecutionRequest::fromJson(*object);
    if (!request) {
        failWith(request.error());
        return;
    }
    activeRequestID = request->requestID;

    const QUrl scriptURL = request->resolvedScriptURL();
    const ScriptDescriptor descriptor(scriptURL);
    ScriptExecutionResult result;
    if (descriptor.scriptType == ScriptType::appleScriptApplet) {
        // Applets are programs of their own; the helper does not open applications.
        const QDateTime startedAt = clock.now();
        result = failureResult(activeRequestID,
            QStringLiteral("The AppleScript applet could not be launched."), startedAt, clock.now());
    } else {
        const QDateTime startedAt = clock.now();
        // The host tells snapshots apart by their time alone, so each one is later than the last.
        QDateTime lastUpdate;
        const QString progressPath = invocation.progressPath;
        result = runner.execute(scriptURL, *request, startedAt,
            [&lastUpdate, progressPath](const ScriptProgressSnapshot& reported) {
                ScriptProgressSnapshot snapshot = reported;
                if (lastUpdate.isValid() && snapshot.updatedAt <= lastUpdate)
                    snapshot.updatedAt = lastUpdate.addMSecs(1);
                lastUpdate = snapshot.updatedAt;
                (void)writeProgress(snapshot, progressPath);
            });
    }
    const auto written = writeResult(result, invocation.resultPath);
    if (!written)
        failWith(written.error());
}

} // namespace lumarel::vantrel
