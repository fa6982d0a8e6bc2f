#pragma once

#include "applescript/LumarelScriptProgressPanelController.h"
#include "applescript/OsaToolProcesses.h"
#include "applescript/ScriptCollectionHostError.h"
#include "applescript/ScriptCollectionWindowController.h"
#include "base/Error.h"
#include "launcher/AppleScriptRunner.h"
#include "platform/Clock.h"
#include "platform/Result.h"
#include "vantrel/ScriptHelperProcessRunner.h"
#include "vantrel/ScriptRunnerHostConfiguration.h"
#include "vantrel/ScriptRunnerService.h"

#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

// The program's runner of AppleScript source: each isolated run goes through the Vosquin helper, one
// process per run, with the progress panel. The package service is built on the first run. Besides, it
// drives the osa tools: runs through lumarel-osascript, compile checks and applets through
// lumarel-osacompile, decompiling through lumarel-osadecompile; none of them blocks the main thread,
// each has a timeout, and the tools still running when the service goes are killed with their groups.
class AppleScriptRunnerService final : public AppleScriptRunner
{
public:
    struct Places
    {
        // Holds the temporary scripts and, below the configuration's working folder, the request folders.
        QString temporaryFolder;
        QString osascriptPath;
        QString osacompilePath;
        QString osadecompilePath;
        // Where applets are built ("Script Applets" in the data folder); created when missing.
        QString appletsFolder;
    };

    static constexpr double executionTimeout = 30.0;
    // Compile checks, applet builds and decompiling.
    static constexpr double toolTimeout = 30.0;

    // The configuration names the helper and its working folder, the log and what the log records.
    AppleScriptRunnerService(
        Clock& clock, Places places, vantrel::ScriptRunnerHostConfiguration configuration);
    // The program's configuration: the helper beside the program, request folders under "Lumarel", the
    // log in the data folder, and the program's own name, identifier and version.
    static vantrel::ScriptRunnerHostConfiguration hostConfiguration(const QString& helperExecutablePath,
        std::optional<QUrl> logURL, const vantrel::ScriptRunnerHostConfiguration::Bundle& bundle);
    ~AppleScriptRunnerService() override;

    QCoro::Task<RunOutcome> runIsolated(QString source, QString displayName) override;
    // The tool's trimmed standard output, or the failure text (with the framework advice where it fits).
    QCoro::Task<RunOutcome> runWithOsascript(QString source) override;
    QCoro::Task<RunOutcome> runScriptFileWithOsascript(QUrl fileURL) override;
    // The applet's path in the applets folder. The applet is built beside it and moved over the old one
    // of the same name only once it compiled.
    QCoro::Task<RunOutcome> createApplet(QString source, QString name);
    // Success (empty output) or why the source does not compile.
    QCoro::Task<RunOutcome> compileCheck(QString source);
    // lumarel-osadecompile on one file, with the timeout.
    QCoro::Task<OsaToolRun> decompile(QString path);
    // Stops every tool run in progress.
    void cancelToolRuns() { m_tools.cancelAll(); }
    // The program quits: every helper and tool run is killed with what it started, its request folder and
    // temporary scripts removed, and the progress panel hidden, before the quit handling writes anything.
    void endAllRuns();
    // Temporary scripts and request folders that a copy of the program ended by a kill left behind; a
    // request folder that a running helper still names is kept. For the one running copy, at its start.
    void removeLeftovers() const;
    OsaToolProcesses& toolProcesses() { return m_tools; }

    static QString appletFileName(const QString& name);
    static std::optional<QString> frameworkUsageHint(const QString& text);
    static std::optional<int> errorNumber(const QString& text);
    // UTF-8 text trimmed of white space and line breaks; empty when the bytes are not UTF-8.
    static QString trimmedToolText(const QByteArray& bytes);
    // Why a tool run that did not exit failed ("Could not launch …", timed out, cancelled, crashed).
    static QString toolFailureText(const OsaToolRun& run);

    static constexpr double collectionScriptTimeout = 30.0;
    // Called once, on the main thread, after the host is idle again: the report or outcome, or what
    // stopped the run.
    using AutomaticCompletion
        = std::function<void(const Result<vantrel::ScriptCollectionExecutionReport, Error>&)>;
    using InteractiveCompletion
        = std::function<void(const Result<vantrel::ScriptCollectionInteractiveOutcome, Error>&)>;

    // Start a folder's scripts one after another, one collection at a time; they return at once. What
    // stops the start (ScriptCollectionHostError::alreadyRunning, or the runner's noSupportedScripts) is
    // returned, and the completion is then never called.
    Result<void, Error> runCollectionAutomatically(const QUrl& folderURL, AutomaticCompletion completion);
    // Step by step in the collection window: after each script the user runs it again, runs the next
    // one, or quits.
    Result<void, Error> runCollectionInteractively(const QUrl& folderURL, InteractiveCompletion completion);

    bool isCollectionRunning() const { return m_isCollectionRunning; }
    // The window of the interactive run, kept after a failed run until closed; none otherwise.
    ScriptCollectionWindowController* collectionWindowController() const
    {
        return m_collectionWindowController;
    }

    // The package service, built now when it was not yet.
    vantrel::ScriptRunnerService& isolatedRunner();
    LumarelScriptProgressPanelController& progressPanel() { return m_progressPanel; }

    // The most of a run's text that a window or an alert shows; the whole text is in the execution log.
    static constexpr qsizetype shownTextLimit = 64 * 1024;
    // The lines of a result that did not complete: its title, message (cut at shownTextLimit), number and
    // source range.
    static QString failureText(const vantrel::ScriptExecutionResult& result);

private:
    Result<void, Error> startCollection(const QUrl& folderURL);
    vantrel::ScriptCollectionRunner::Callbacks collectionCallbacks();
    void finishCollection();
    void forgetWindowController();
    QCoro::Task<> automaticCollection(QUrl folderURL, AutomaticCompletion completion);
    QCoro::Task<> interactiveCollection(QUrl folderURL, InteractiveCompletion completion);

    Clock& m_clock;
    Places m_places;
    vantrel::ScriptRunnerHostConfiguration m_configuration;
    QString temporaryScriptPath(const QString& extension) const;
    // The script's text in a temporary file of its own: its path, or the failure to show.
    Result<QString> writeTemporaryScript(const QString& text) const;
    // The source, normalised, in a temporary file: its path, or why it cannot run (empty, not written).
    Result<QString> writeSourceScript(const QString& source) const;
    // Temporary files of runs in flight: removed after their run, or when the service goes.
    QString keepTemporary(const QString& path) const;
    void removeTemporary(const QString& path) const;
    mutable QSet<QString> m_temporaryFiles;

    OsaToolProcesses m_tools;
    std::unique_ptr<vantrel::ScriptHelperProcessRunner> m_helperRunner;
    std::unique_ptr<vantrel::ScriptRunnerService> m_isolatedRunner;
    LumarelScriptProgressPanelController m_progressPanel;
    bool m_isCollectionRunning = false;
    QPointer<ScriptCollectionWindowController> m_collectionWindowController;
    // What a collection's callbacks hold weakly: gone with the service.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumarel
