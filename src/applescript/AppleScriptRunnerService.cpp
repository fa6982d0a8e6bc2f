#include "applescript/AppleScriptRunnerService.h"

#include "applescript/AppleScriptSourceNormalization.h"
#include "platform/RegularFile.h"
#include "vantrel/JsonCoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace lumarel {

using namespace vantrel;

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("AppleScriptRunnerService", text);
}

} // namespace

QString description(ScriptCollectionHostError error)
{
    switch (error) {
    case ScriptCollectionHostError::alreadyRunning:
        return tr("Another script collection is already running.");
    }
    return {};
}

AppleScriptRunnerService::AppleScriptRunnerService(
    Clock& clock, Places places, ScriptRunnerHostConfiguration configuration)
    : m_clock(clock)
    , m_places(std::move(places))
    , m_configuration(std::move(configuration))
{ }

AppleScriptRunnerService::~AppleScriptRunnerService()
{
    *m_alive = false;
    delete m_collectionWindowController.data();
}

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

// ---- Script collections

std::optional<QString> AppleScriptRunnerService::startCollection(const QUrl& folderURL)
{
    if (m_isCollectionRunning)
        return description(ScriptCollectionHostError::alreadyRunning);
    if (ScriptCollectionDiscovery().discoverItems(folderURL).isEmpty())
        return description(ScriptCollectionRunnerError::noSupportedScripts);
    m_isCollectionRunning = true;
    return std::nullopt;
}

ScriptCollectionRunner::Callbacks AppleScriptRunnerService::collectionCallbacks()
{
    ScriptCollectionRunner::Callbacks callbacks;
    std::weak_ptr<bool> alive = m_alive;
    // The panel is titled with the script's path inside the folder; its Cancel stops that script.
    callbacks.onProgress
        = [this, alive](const ScriptCollectionItem& item, const ScriptProgressSnapshot& snapshot) {
              m_progressPanel.show(snapshot, item.relativePath, [this, alive] {
                  if (alive.lock())
                      isolatedRunner().cancelCollectionItem();
              });
          };
    // Runs to its end before it returns, so its captures need not outlive the call.
    callbacks.onItemFinished
        = [this, alive](const ScriptCollectionItem&, const ScriptExecutionResult&) -> QCoro::Task<> {
        if (alive.lock())
            m_progressPanel.hide();
        co_return;
    };
    return callbacks;
}

void AppleScriptRunnerService::forgetWindowController()
{
    // Deleted later: this may run inside one of the window's own events.
    if (ScriptCollectionWindowController* window = m_collectionWindowController.data())
        window->deleteLater();
    m_collectionWindowController = nullptr;
}

void AppleScriptRunnerService::finishCollection()
{
    m_progressPanel.hide();
    if (m_collectionWindowController) {
        m_collectionWindowController->finish();
        forgetWindowController();
    }
    m_isCollectionRunning = false;
}

std::optional<QString> AppleScriptRunnerService::runCollectionAutomatically(
    const QUrl& folderURL, AutomaticCompletion completion)
{
    if (auto refused = startCollection(folderURL))
        return refused;
    automaticCollection(folderURL, std::move(completion));
    return std::nullopt;
}

QCoro::Task<> AppleScriptRunnerService::automaticCollection(QUrl folderURL, AutomaticCompletion completion)
{
    const std::weak_ptr<bool> alive = m_alive;
    auto run = isolatedRunner().runCollectionAutomatically(
        folderURL, collectionScriptTimeout, collectionCallbacks());
    const auto report = co_await run;
    if (!alive.lock())
        co_return;
    finishCollection();
    if (report)
        completion(report.value());
    else
        completion(fail(description(report.error())));
}

std::optional<QString> AppleScriptRunnerService::runCollectionInteractively(
    const QUrl& folderURL, InteractiveCompletion completion)
{
    if (auto refused = startCollection(folderURL))
        return refused;
    // A window left from a failed run goes without being finished.
    forgetWindowController();
    m_collectionWindowController = new ScriptCollectionWindowController;
    m_collectionWindowController->didRequestQuit = false;
    m_collectionWindowController->isFinishing = false;
    m_collectionWindowController->showStatus(
        tr("Preparing Script Collection"), QFileInfo(folderURL.toLocalFile()).fileName(), nullptr);
    interactiveCollection(folderURL, std::move(completion));
    return std::nullopt;
}

QCoro::Task<> AppleScriptRunnerService::interactiveCollection(
    QUrl folderURL, InteractiveCompletion completion)
{
    const std::weak_ptr<bool> alive = m_alive;
    ScriptCollectionRunner::Callbacks callbacks = collectionCallbacks();
    callbacks.onItemStarted = [this, alive](const ScriptCollectionItem& item) {
        if (!alive.lock() || !m_collectionWindowController)
            return;
        auto cancel = [this, alive] {
            if (alive.lock())
                isolatedRunner().cancelCollectionItem();
        };
        m_collectionWindowController->cancelCurrentExecution = cancel;
        m_collectionWindowController->showStatus(tr("Running Script"), item.relativePath, cancel);
    };
    auto stepHandler
        = [this, alive](
              const ScriptCollectionInteractiveStep& step) -> QCoro::Task<ScriptCollectionInteractiveAction> {
        if (!alive.lock() || !m_collectionWindowController || m_collectionWindowController->didRequestQuit)
            co_return ScriptCollectionInteractiveAction::quit;
        auto channel = std::make_shared<ScriptCollectionActionChannel>();
        m_collectionWindowController->presentStep(step, channel);
        co_return co_await channel;
    };
    auto run = isolatedRunner().runCollectionInteractively(
        folderURL, collectionScriptTimeout, std::move(callbacks), std::move(stepHandler));
    const auto outcome = co_await run;
    if (!alive.lock())
        co_return;
    if (outcome) {
        finishCollection();
        completion(outcome.value());
        co_return;
    }
    const QString message = description(outcome.error());
    // The window stays with the failure until it is closed or a later collection ends.
    if (ScriptCollectionWindowController* window = m_collectionWindowController.data()) {
        window->cancelCurrentExecution = nullptr;
        QPointer<ScriptCollectionWindowController> weakWindow(window);
        window->showFailure(message, [weakWindow] {
            if (weakWindow)
                weakWindow->finish();
        });
    }
    m_progressPanel.hide();
    m_isCollectionRunning = false;
    completion(fail(message));
}

} // namespace lumarel
