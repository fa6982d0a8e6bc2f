#include "OsaScriptRunner.h"

#include "osa/Rendering.h"
#include "osa/Script.h"
#include "osa/tools/LumarelAdapter.h"
#include "osa/tools/ToolServices.h"
#include "vantrel/AppleScriptProgressBridge.h"

namespace lumarel {

using namespace vantrel;

namespace {

std::optional<QString> presentText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

OsaScriptRunner::OsaScriptRunner(const Clock& clock, osa::AdapterServices adapterServices,
    osa::DialogHook dialogs, osa::DesktopHooks desktop, qint64 resultLimit)
    : m_clock(clock)
    , m_adapterServices(std::move(adapterServices))
    , m_dialogs(std::move(dialogs))
    , m_desktop(std::move(desktop))
    , m_resultLimit(resultLimit)
{ }

ScriptExecutionResult OsaScriptRunner::execute(
    const ScriptExecutionRequest& request, const ProgressHandler& progress)
{
    const QDateTime startedAt = m_clock.now();
    return execute(request.resolvedScriptURL(), request, startedAt, progress);
}

ScriptExecutionResult OsaScriptRunner::execute(const QUrl& scriptURL, const ScriptExecutionRequest& request,
    const QDateTime& startedAt, const ProgressHandler& progress)
{
    ScriptExecutionResult result;
    result.requestID = request.requestID;
    result.startedAt = startedAt;
    // A script that could not be loaded has no text for a range to point into.
    auto finish = [&](ScriptExecutionStatus status, const osa::ScriptError* error, bool hasRange = true) {
        result.status = status;
        if (error) {
            result.errorNumber = error->number;
            result.errorMessage = error->message;
            result.errorBriefMessage = presentText(error->briefMessage);
            if (hasRange)
                result.errorRange = ScriptSourceRange {error->range.location, error->range.length};
        }
        result.completedAt = m_clock.now();
        result.executionDuration = double(startedAt.msecsTo(result.completedAt)) / 1000.0;
        return result;
    };

    osa::ApplicationRegistry applications;
    // The program itself over its scripting object, ahead of the built-in stand-in.
    applications.add(osa::makeLumarelAdapter());
    osa::registerStandardAdapters(applications, m_adapterServices);
    osa::ScriptEnvironment environment(applications, m_desktop);
    environment.dialogs = m_dialogs;
    Result<std::unique_ptr<osa::Script>, osa::ScriptError> loaded
        = osa::Script::fromFile(environment, scriptURL.toLocalFile());
    if (!loaded)
        return finish(ScriptExecutionStatus::failed, &loaded.error(), false);
    const std::unique_ptr<osa::Script> script = std::move(loaded).value();
    script->setLimits(osa::toolScriptLimits());
    if (const Result<void, osa::ScriptError> compiled = script->compile(); !compiled)
        return finish(ScriptExecutionStatus::compileError, &compiled.error());

    // The interpreter reports each progress change as the script makes it; the bridge hands the latest
    // state on every 50 ms and once more when the script has ended.
    std::optional<AppleScriptProgressBridge> bridge;
    if (progress) {
        bridge.emplace(request.requestID, progress, m_clock);
        script->setProgressHook([&bridge](const osa::Progress& reported) {
            bridge->report(ScriptProgressState {reported.totalSteps, reported.completedSteps,
                reported.description, reported.additionalDescription});
        });
        bridge->start();
    }
    const osa::RunResult run = script->execute();
    if (!run) {
        finish(ScriptExecutionStatus::failed, &run.error());
    } else {
        const std::optional<osa::Value>& value = *run;
        // Both texts go into the result file, each character as one byte at least: the rendering stops
        // as soon as they would pass its limit, however large the value.
        std::optional<QString> source = value ? osa::sourceTextWithin(*value, m_resultLimit) : std::nullopt;
        std::optional<QString> readable = value && source
            ? osa::readableTextWithin(*value, m_resultLimit - source->size())
            : std::nullopt;
        if (value && !readable) {
            finish(ScriptExecutionStatus::failed, nullptr);
            result.errorMessage = resultTooLargeMessage(std::nullopt);
        } else {
            result.sourceResultDescription = std::move(source);
            result.rawResultDescription = std::move(readable);
            finish(ScriptExecutionStatus::completed, nullptr);
        }
    }
    // The last progress set before the script ended reaches the handler before the result is returned.
    if (bridge)
        bridge->stop();
    return result;
}

} // namespace lumarel
