#include "vantrel/VosquinRuntime.h"

#include "platform/RegularFile.h"
#include "vantrel/ScriptDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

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

// The applet's program: Contents/MacOS/ and the executable its Info.plist names (the bundle's own name
// without one). A name that would leave that folder is refused.
std::optional<QString> appletProgram(const QString& appletPath)
{
    QString name;
    QFile plist(appletPath + QStringLiteral("/Contents/Info.plist"));
    if (plist.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&plist);
        bool executableKey = false;
        while (!xml.atEnd() && name.isEmpty()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("key"))
                executableKey = xml.readElementText() == QLatin1String("CFBundleExecutable");
            else if (executableKey && xml.name() == QLatin1String("string"))
                name = xml.readElementText();
            else
                executableKey = false;
        }
    }
    if (name.isEmpty())
        name = QFileInfo(appletPath).completeBaseName();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return std::nullopt;
    return appletPath + QStringLiteral("/Contents/MacOS/") + name;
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

ScriptExecutionResult VosquinRuntime::runApplet(
    const QString& appletPath, const QUuid& requestID, const Clock& clock)
{
    const QDateTime startedAt = clock.now();
    const QString launchFailure = QStringLiteral("The AppleScript applet could not be launched.");
    const std::optional<QString> program = appletProgram(appletPath);
    if (!program)
        return failureResult(requestID, launchFailure, startedAt, clock.now());

    QProcess applet;
    applet.setProgram(*program);
    applet.setStandardInputFile(QProcess::nullDevice());
    applet.setStandardOutputFile(QProcess::nullDevice());
    applet.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    // The applet stays in the helper's process group, which the host stops as a whole; should the helper
    // end some other way, the applet ends with it.
    applet.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    applet.start();
    if (!applet.waitForStarted(-1))
        return failureResult(
            requestID, launchFailure + QLatin1Char(' ') + applet.errorString(), startedAt, clock.now());
    // The applet's own outcome is not reported: launching a program returns no script result.
    applet.waitForFinished(-1);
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
    const ScriptDescriptor descriptor(scriptURL);
    ScriptExecutionResult result;
    if (descriptor.scriptType == ScriptType::appleScriptApplet) {
        result = runApplet(scriptURL.toLocalFile(), activeRequestID, clock);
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
