#include "vantrel/VosquinRuntime.h"

#include "platform/PropertyListFile.h"
#include "platform/RegularFile.h"
#include "platform/TerminationSignals.h"
#include "vantrel/ScriptDescriptor.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace lumarel::vantrel {

namespace {

// The host reads these files at once and removes them with the request's folder: no disk flush.
const RegularFileWriteOptions transientFile {.syncFolder = false, .permissions = std::nullopt, .sync = false};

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

Error VosquinInvocationError::invalidArguments(qsizetype argumentCount)
{
    return {domain, invalidArgumentCount,
        QStringLiteral("Vosquin expected three file arguments but received %1.")
            .arg(std::max<qsizetype>(argumentCount - 1, 0))};
}

Result<VosquinInvocation, Error> VosquinInvocation::fromArguments(const QStringList& arguments)
{
    if (arguments.size() != 4)
        return fail(VosquinInvocationError::invalidArguments(arguments.size()));
    return VosquinInvocation {arguments.at(1), arguments.at(2), arguments.at(3)};
}

Result<void> VosquinRuntime::writeResult(const ScriptExecutionResult& result, const QString& path)
{
    const auto bytes = encodeResultFile(result);
    if (!bytes)
        return fail(bytes.error());
    return writeRegularFile(path, *bytes, transientFile);
}

Result<void> VosquinRuntime::writeProgress(const ScriptProgressSnapshot& snapshot, const QString& path)
{
    return writeRegularFile(path, encodeProgressFile(snapshot), transientFile);
}

int VosquinRuntime::run(const QStringList& arguments, InProcessScriptRunner& runner, const Clock& clock)
{
    const auto invocation = VosquinInvocation::fromArguments(arguments);
    if (!invocation)
        return invalidArgumentsStatus;
    processRequest(*invocation, runner, clock);
    return 0;
}

std::optional<ScriptExecutionResult> VosquinRuntime::runApplet(
    const QString& appletPath, const QUuid& requestID, const Clock& clock)
{
    const QDateTime startedAt = clock.now();
    auto launchFailure = [&](const QString& reason) {
        return failureResult(requestID,
            QStringLiteral("The AppleScript applet could not be launched. ") + reason, startedAt,
            clock.now());
    };
    const QString bundle = QDir::cleanPath(appletPath);
    const auto info = readPropertyListStrings(bundle + QStringLiteral("/Contents/Info.plist"));
    // Without the key the program is named after the bundle.
    const QString executableName = info && info->contains(QStringLiteral("CFBundleExecutable"))
        ? info->value(QStringLiteral("CFBundleExecutable")).trimmed()
        : QFileInfo(bundle).completeBaseName();
    // The program must lie in the applet's own MacOS folder.
    if (executableName.isEmpty() || executableName.contains(QLatin1Char('/'))
        || executableName == QLatin1String("..") || executableName == QLatin1String("."))
        return launchFailure(QStringLiteral("Its Info.plist names no program to start."));

    QProcess applet;
    applet.setProgram(bundle + QStringLiteral("/Contents/MacOS/") + executableName);
    applet.setStandardInputFile(QProcess::nullDevice());
    applet.setStandardOutputFile(QProcess::nullDevice());
    applet.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    // Should the helper end some other way, the applet ends with it.
    applet.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    // The host stops a run with SIGTERM to the helper's group: the applet is stopped for good then.
    TerminationSignals terminationSignals;
    QEventLoop loop;
    bool terminated = false;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &loop, [&] {
        terminated = true;
        loop.quit();
    });
    QObject::connect(&applet, &QProcess::finished, &loop, &QEventLoop::quit);
    applet.start();
    if (!applet.waitForStarted(-1))
        return launchFailure(applet.errorString());
    if (applet.state() != QProcess::NotRunning)
        loop.exec();
    if (terminated) {
        applet.kill();
        applet.waitForFinished(-1);
        return std::nullopt;
    }
    ScriptExecutionResult result;
    result.requestID = requestID;
    result.status = ScriptExecutionStatus::completed;
    result.sourceResultDescription = QStringLiteral("Applet completed successfully.");
    result.rawResultDescription = QStringLiteral("Applet launch does not return an Apple Event result.");
    result.startedAt = startedAt;
    result.completedAt = clock.now();
    result.executionDuration = double(startedAt.msecsTo(result.completedAt)) / 1000.0;
    return result;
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
    // Only the script's type decides how it runs.
    const ScriptDescriptor descriptor(scriptURL, ScriptDescriptor::ContentType::skipped);
    ScriptExecutionResult result;
    if (descriptor.scriptType == ScriptType::appleScriptApplet) {
        const std::optional<ScriptExecutionResult> appletResult
            = runApplet(scriptURL.toLocalFile(), activeRequestID, clock);
        if (!appletResult)
            return;
        result = *appletResult;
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
