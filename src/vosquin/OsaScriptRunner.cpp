#include "OsaScriptRunner.h"

#include "osa/Rendering.h"
#include "osa/Script.h"
#include "vantrel/ScriptDescriptor.h"

#include <QDir>

namespace lumarel {

using namespace vantrel;

namespace {

// A script bundle keeps its main script inside.
QString scriptFilePath(const QUrl& scriptURL)
{
    const QString path = scriptURL.toLocalFile();
    const ScriptDescriptor descriptor(scriptURL);
    if (descriptor.scriptType == ScriptType::scriptBundle)
        return QDir(path).filePath(QStringLiteral("Contents/Resources/Scripts/main.scpt"));
    return path;
}

std::optional<QString> presentText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

OsaScriptRunner::OsaScriptRunner(
    const Clock& clock, osa::AdapterServices adapterServices, osa::DialogHook dialogs)
    : m_clock(clock)
    , m_adapterServices(std::move(adapterServices))
    , m_dialogs(std::move(dialogs))
{ }

ScriptExecutionResult OsaScriptRunner::execute(const QUrl& scriptURL, const ScriptExecutionRequest& request,
    const QDateTime& startedAt, const ProgressHandler& progress)
{
    ScriptExecutionResult result;
    result.requestID = request.requestID;
    result.startedAt = startedAt;
    auto finish = [&](ScriptExecutionStatus status, const osa::ScriptError* error) {
        result.status = status;
        if (error) {
            result.errorNumber = error->number;
            result.errorMessage = error->message;
            result.errorBriefMessage = presentText(error->briefMessage);
            result.errorRange = ScriptSourceRange {error->range.location, error->range.length};
        }
        result.completedAt = m_clock.now();
        result.executionDuration = double(startedAt.msecsTo(result.completedAt)) / 1000.0;
        return result;
    };

    osa::ApplicationRegistry applications;
    osa::registerStandardAdapters(applications, m_adapterServices);
    osa::ScriptEnvironment environment(applications);
    environment.dialogs = m_dialogs;
    osa::ScriptError loadError;
    const std::unique_ptr<osa::Script> script
        = osa::Script::fromFile(environment, scriptFilePath(scriptURL), &loadError);
    if (!script)
        return finish(ScriptExecutionStatus::failed, &loadError);
    if (const std::optional<osa::ScriptError> compileError = script->compile())
        return finish(ScriptExecutionStatus::compileError, &*compileError);

    const QUuid requestID = request.requestID;
    script->setProgressHook([this, requestID, &progress](const osa::Progress& reported) {
        ScriptProgressSnapshot snapshot;
        snapshot.requestID = requestID;
        snapshot.totalSteps = reported.totalSteps;
        snapshot.completedSteps = reported.completedSteps;
        snapshot.progressDescription = presentText(reported.description);
        snapshot.additionalDescription = presentText(reported.additionalDescription);
        snapshot.updatedAt = m_clock.now();
        if (progress)
            progress(snapshot);
    });
    const osa::RunResult run = script->execute();
    if (run.error)
        return finish(ScriptExecutionStatus::failed, &*run.error);
    if (run.value) {
        result.sourceResultDescription = osa::sourceText(*run.value);
        result.rawResultDescription = osa::readableText(*run.value);
    }
    return finish(ScriptExecutionStatus::completed, nullptr);
}

} // namespace lumarel
