#include "applescript/AppleScriptRunnerService.h"

#include "applescript/AppleScriptSourceNormalization.h"
#include "platform/RegularFile.h"
#include "vantrel/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace lumarel {

using namespace vantrel;

AppleScriptRunnerService::AppleScriptRunnerService(
    Clock& clock, Places places, ScriptRunnerHostConfiguration configuration)
    : m_clock(clock)
    , m_places(std::move(places))
    , m_configuration(std::move(configuration))
{ }

AppleScriptRunnerService::~AppleScriptRunnerService() = default;

ScriptRunnerService& AppleScriptRunnerService::isolatedRunner()
{
    if (!m_isolatedRunner) {
        m_helperRunner = std::make_unique<ScriptHelperProcessRunner>(m_places.helperExecutablePath,
            QDir(m_places.temporaryFolder).filePath(QStringLiteral("Lumarel")), m_clock);
        m_isolatedRunner = std::make_unique<ScriptRunnerService>(m_configuration, *m_helperRunner, m_clock);
    }
    return *m_isolatedRunner;
}

QString AppleScriptRunnerService::failureText(const ScriptExecutionResult& result)
{
    QStringList lines {displayTitle(result.status)};
    if (result.errorMessage)
        lines.append(*result.errorMessage);
    else if (result.errorBriefMessage)
        lines.append(*result.errorBriefMessage);
    if (result.errorNumber)
        lines.append(QStringLiteral("Error number: %1").arg(*result.errorNumber));
    if (result.errorRange) {
        lines.append(QStringLiteral("Source range: %1\u2013%2")
                         .arg(result.errorRange->location)
                         .arg(result.errorRange->location + result.errorRange->length));
    }
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<RunOutcome> AppleScriptRunnerService::runIsolated(QString source, QString displayName)
{
    const QString text = normalizedAppleScriptSource(source);
    if (text.isEmpty())
        co_return RunOutcome::failure(QStringLiteral("AppleScript source is empty."));

    if (m_places.temporaryFolder.isEmpty())
        co_return RunOutcome::failure(
            QStringLiteral("Could not launch AppleScript tool: no private temporary folder is available."));
    const QString scriptPath = QDir(m_places.temporaryFolder)
                                   .filePath(uuidText(QUuid::createUuid()) + QStringLiteral(".applescript"));
    const auto written = writeRegularFile(scriptPath, text.toUtf8());
    if (!written) {
        QFile::remove(scriptPath);
        m_progressPanel.hide();
        co_return RunOutcome::failure(
            QStringLiteral("Could not launch AppleScript tool: ") + written.error());
    }

    ScriptRunnerService& runner = isolatedRunner();
    // Cancel names the run whose progress the panel shows.
    auto progress = [this, &runner, displayName](const ScriptProgressSnapshot& snapshot) {
        const QUuid requestID = snapshot.requestID;
        m_progressPanel.show(snapshot, displayName, [&runner, requestID] { runner.cancel(requestID); });
    };
    auto run = runner.run(QUrl::fromLocalFile(scriptPath), executionTimeout, progress);
    const ScriptExecutionResult result = co_await run;
    QFile::remove(scriptPath);
    m_progressPanel.hide();
    if (result.status == ScriptExecutionStatus::completed)
        co_return RunOutcome::success(
            result.sourceResultDescription.value_or(result.rawResultDescription.value_or(QString())));
    co_return RunOutcome::failure(failureText(result));
}

} // namespace lumarel
