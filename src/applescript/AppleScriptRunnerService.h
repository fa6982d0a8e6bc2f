#pragma once

#include "applescript/LumarelScriptProgressPanelController.h"
#include "applescript/ScriptCollectionWindowController.h"
#include "launcher/AppleScriptRunner.h"
#include "platform/Clock.h"
#include "vantrel/ScriptHelperProcessRunner.h"
#include "vantrel/ScriptRunnerHostConfiguration.h"
#include "vantrel/ScriptRunnerService.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

enum class ScriptCollectionHostError
{
    alreadyRunning,
};

QString description(ScriptCollectionHostError error);

// The program's runner of AppleScript source: each isolated run goes through the Vosquin helper, one
// process per run, with the progress panel. The package service is built on the first run.
class AppleScriptRunnerService final : public AppleScriptRunner
{
public:
    struct Places
    {
        QString helperExecutablePath;
        // Holds the temporary scripts and, below "Lumarel", the request folders.
        QString temporaryFolder;
    };

    static constexpr double executionTimeout = 30.0;

    AppleScriptRunnerService(
        Clock& clock, Places places, vantrel::ScriptRunnerHostConfiguration configuration);
    ~AppleScriptRunnerService() override;

    QCoro::Task<RunOutcome> runIsolated(QString source, QString displayName) override;

    static constexpr double collectionScriptTimeout = 30.0;
    // Called once, on the main thread, after the host is idle again: the report or outcome, or the
    // description of what stopped the run.
    using AutomaticCompletion
        = std::function<void(const Result<vantrel::ScriptCollectionExecutionReport, QString>&)>;
    using InteractiveCompletion
        = std::function<void(const Result<vantrel::ScriptCollectionInteractiveOutcome, QString>&)>;

    // Start a folder's scripts one after another, one collection at a time; they return at once. What
    // stops the start ("Another script collection is already running.", or no supported script in the
    // folder) is returned, and the completion is then never called.
    std::optional<QString> runCollectionAutomatically(const QUrl& folderURL, AutomaticCompletion completion);
    // Step by step in the collection window: after each script the user runs it again, runs the next
    // one, or quits.
    std::optional<QString> runCollectionInteractively(
        const QUrl& folderURL, InteractiveCompletion completion);

    bool isCollectionRunning() const { return m_isCollectionRunning; }
    // The window of the interactive run, kept after a failed run until closed; none otherwise.
    ScriptCollectionWindowController* collectionWindowController() const
    {
        return m_collectionWindowController;
    }

    // The package service, built now when it was not yet.
    vantrel::ScriptRunnerService& isolatedRunner();
    LumarelScriptProgressPanelController& progressPanel() { return m_progressPanel; }

    // The lines of a result that did not complete: its title, message, number and source range.
    static QString failureText(const vantrel::ScriptExecutionResult& result);

private:
    std::optional<QString> startCollection(const QUrl& folderURL);
    vantrel::ScriptCollectionRunner::Callbacks collectionCallbacks();
    void finishCollection();
    void forgetWindowController();
    QCoro::Task<> automaticCollection(QUrl folderURL, AutomaticCompletion completion);
    QCoro::Task<> interactiveCollection(QUrl folderURL, InteractiveCompletion completion);

    Clock& m_clock;
    Places m_places;
    vantrel::ScriptRunnerHostConfiguration m_configuration;
    std::unique_ptr<vantrel::ScriptHelperProcessRunner> m_helperRunner;
    std::unique_ptr<vantrel::ScriptRunnerService> m_isolatedRunner;
    LumarelScriptProgressPanelController m_progressPanel;
    bool m_isCollectionRunning = false;
    QPointer<ScriptCollectionWindowController> m_collectionWindowController;
    // What a collection's callbacks hold weakly: gone with the service.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumarel
