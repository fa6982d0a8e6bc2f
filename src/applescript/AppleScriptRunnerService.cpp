/*
 * Runs AppleScript source and script files in other processes and turns what comes back into a
 * RunOutcome. Source is normalised, written to a temporary file that m_temporaryFiles tracks, and
 * given either to the isolated runner or to one of the osa tools; the file goes when the run ends,
 * or in endAllRuns when the run is cut short. Folder collections use the same isolated runner:
 * startCollection claims m_isCollectionRunning, a coroutine awaits the scripts, and the flag is
 * cleared before the completion is called. Coroutines and callbacks of a collection hold m_alive
 * weakly, because they can be resumed after the service has gone.
 */
#include "applescript/AppleScriptRunnerService.h"

#include "applescript/AppleScriptSourceNormalization.h"
#include "launcher/AutomationHistoryService.h"
#include "platform/RegularFile.h"
#include "vantrel/JsonCoding.h"
#include "vantrel/RequestDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace lumarel {

using namespace vantrel;

namespace {

QString noTemporaryFolderText()
{
    return QStringLiteral("Could not launch AppleScript tool: no private temporary folder is available.");
}

QString tr(const char* text)
{
    return QCoreApplication::translate("AppleScriptRunnerService", text);
}

} // namespace

Error ScriptCollectionHostError::make(Code code)
{
    switch (code) {
    case alreadyRunning:
        return {domain, code, tr("Another script collection is already running.")};
    }
    // Reached only by a value outside the enumerators, which gives an error with its code but no
    // text. The switch has no default, so a compiler can warn when a new code is left without a
    // message.
    return {domain, code, {}};
}

// The clock is kept by reference and handed on to the tools and later to the helper runner, so it
// must outlive the service. No helper runner is built here; isolatedRunner does that on first use.
AppleScriptRunnerService::AppleScriptRunnerService(
    Clock& clock, Places places, ScriptRunnerHostConfiguration configuration)
    : m_clock(clock)
    , m_places(std::move(places))
    , m_configuration(std::move(configuration))
    , m_tools(clock)
{ }

ScriptRunnerHostConfiguration AppleScriptRunnerService::hostConfiguration(const QString& helperExecutablePath,
    std::optional<QUrl> logURL, const ScriptRunnerHostConfiguration::Bundle& bundle)
{
    return ScriptRunnerHostConfiguration::fromBundle(QUrl::fromLocalFile(helperExecutablePath),
        QStringLiteral("Lumarel"), std::move(logURL), bundle, QStringLiteral("Lumarel"), false,
        QStringLiteral("Vosquin (one process per request)"));
}

AppleScriptRunnerService::~AppleScriptRunnerService()
{
    *m_alive = false;
    // Deleted directly rather than with deleteLater, so the window does not outlive the service.
    // The pointer is null when no interactive run left a window, and deleting null does nothing.
    delete m_collectionWindowController.data();
    endAllRuns();
}

void AppleScriptRunnerService::removeLeftovers() const
{
    // With an empty folder name QDir would stand for the current directory, and the clean-up below
    // would then look through files that have nothing to do with this program.
    if (m_places.temporaryFolder.isEmpty())
        return;
    // Matches only names made of an upper-case UUID and one of the two extensions this class gives
    // its temporary files, such as "0A1B2C3D-0000-4000-8000-00000000000F.scpt". A script called
    // "Backup.scpt" in the same folder does not match and stays. A new extension passed to
    // temporaryScriptPath has to be added here too.
    static const QRegularExpression temporaryName(
        QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.(applescript|scpt)$"));
    const QDir folder(m_places.temporaryFolder);
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!file.isSymLink() && temporaryName.match(file.fileName()).hasMatch())
            QFile::remove(file.filePath());

    // The same path that isolatedRunner gives the helper runner for its request folders; the two
    // must be changed together. It is listed before the processes are read, so a request folder
    // made after this point is not a candidate for removal.
    const QDir requests(folder.filePath(m_configuration.workingDirectoryName));
    const QFileInfoList left = requests.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    if (left.isEmpty())
        return;
    // The command lines of every running process: a helper names its request's files.
    QByteArray commandLines;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile line(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // /proc also holds entries that are not processes, hence the digit test. A process that
        // ended since the listing just fails to open. The line break keeps the end of one command
        // line from joining the start of the next into a path that no process names.
        if (pid.front().isDigit() && line.open(QIODevice::ReadOnly))
            commandLines += line.readAll() + '\n';
    }
    for (const QFileInfo& request : left)
        if (!commandLines.contains(QFile::encodeName(request.absoluteFilePath() + QLatin1Char('/'))))
            RequestDirectory::removeTree(request.absoluteFilePath());
}

// Can be called more than once: the quit handling may call it and the destructor calls it again,
// when the set of temporary files is already empty. Processes are stopped before their files are
// removed, so that no tool is still meant to read a script that has gone.
void AppleScriptRunnerService::endAllRuns()
{
    // Null until the first isolated run or collection has built it.
    if (m_helperRunner)
        m_helperRunner->endAll();
    m_tools.killAll();
    // Runs cut short this way never get to remove their files.
    for (const QString& path : std::as_const(m_temporaryFiles))
        QFile::remove(path);
    m_temporaryFiles.clear();
    m_progressPanel.hide();
}

// Only records the path; the file need not exist yet. Callers register a path before anything is
// written to it, so that endAllRuns also finds a file that is half written. The set is mutable
// because the const writing methods use it.
QString AppleScriptRunnerService::keepTemporary(const QString& path) const
{
    m_temporaryFiles.insert(path);
    return path;
}

// Harmless when the file was never made or endAllRuns already removed it: both removals then
// simply find nothing.
void AppleScriptRunnerService::removeTemporary(const QString& path) const
{
    QFile::remove(path);
    m_temporaryFiles.remove(path);
}

// Builds both objects together, so a service always has its helper runner. The service is given a
// reference to the helper runner and is declared after it in the class, so it is destroyed first;
// keep that order of the two members.
ScriptRunnerService& AppleScriptRunnerService::isolatedRunner()
{
    if (!m_isolatedRunner) {
        m_helperRunner
            = std::make_unique<ScriptHelperProcessRunner>(m_configuration.helperExecutableURL.toLocalFile(),
                QDir(m_places.temporaryFolder).filePath(m_configuration.workingDirectoryName), m_clock);
        m_isolatedRunner = std::make_unique<ScriptRunnerService>(m_configuration, *m_helperRunner, m_clock);
    }
    return *m_isolatedRunner;
}

// Builds one line per known fact. The full message wins over the brief one, and they are not both
// shown. The range is printed as start and end, not as start and length: location 10 with length 5
// becomes "10–15", where 15 is the first position after the range.
QString AppleScriptRunnerService::failureText(const ScriptExecutionResult& result)
{
    QStringList lines {displayTitle(result.status)};
    if (result.errorMessage)
        lines.append(AutomationHistoryService::summary(*result.errorMessage, shownTextLimit));
    else if (result.errorBriefMessage)
        lines.append(AutomationHistoryService::summary(*result.errorBriefMessage, shownTextLimit));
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
        co_return RunOutcome::failure(noTemporaryFolderText());
    const Result<QString> written = writeTemporaryScript(text);
    if (!written) {
        // A panel still showing from earlier progress must not stay up when this run cannot start.
        m_progressPanel.hide();
        co_return RunOutcome::failure(written.error());
    }
    const QString scriptPath = *written;

    ScriptRunnerService& runner = isolatedRunner();
    // Cancel names the run whose progress the panel shows.
    auto progress = [this, &runner, displayName](const ScriptProgressSnapshot& snapshot) {
        // Copied out because the Cancel action is used after this call has returned, when the
        // snapshot reference may no longer be valid. The ID ties the button to this run, even if
        // another one is in progress by then.
        const QUuid requestID = snapshot.requestID;
        m_progressPanel.show(snapshot, displayName, [&runner, requestID] { runner.cancel(requestID); });
    };
    auto run = runner.run(QUrl::fromLocalFile(scriptPath), executionTimeout, progress);
    const ScriptExecutionResult result = co_await run;
    removeTemporary(scriptPath);
    m_progressPanel.hide();
    if (result.status == ScriptExecutionStatus::completed)
        co_return RunOutcome::success(
            result.sourceResultDescription.value_or(result.rawResultDescription.value_or(QString())));
    co_return RunOutcome::failure(failureText(result));
}

// ---- The osa tools

QString AppleScriptRunnerService::temporaryScriptPath(const QString& extension) const
{
    return QDir(m_places.temporaryFolder).filePath(uuidText(QUuid::createUuid()) + extension);
}

Result<QString> AppleScriptRunnerService::writeTemporaryScript(const QString& text) const
{
    if (m_places.temporaryFolder.isEmpty())
        return fail(noTemporaryFolderText());
    // Registered before the write, so a failed or interrupted write leaves nothing untracked; the
    // failure branch removes both the file and its entry. On success the caller owns the clean-up
    // and must call removeTemporary after its run.
    const QString path = keepTemporary(temporaryScriptPath(QStringLiteral(".applescript")));
    const auto written = writeRegularFile(path, text.toUtf8());
    if (!written) {
        removeTemporary(path);
        return fail(QStringLiteral("Could not launch AppleScript tool: ") + written.error());
    }
    return path;
}

QString AppleScriptRunnerService::trimmedToolText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder does its work when its result is converted to QString, so the conversion has to
    // stand before hasError is asked. Replacing it with auto would test the error state before any
    // byte was decoded.
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text.trimmed();
}

QString AppleScriptRunnerService::toolFailureText(const OsaToolRun& run)
{
    switch (run.end) {
    case OsaToolRun::End::notStarted:
        return QStringLiteral("Could not launch AppleScript tool: ") + run.launchError;
    case OsaToolRun::End::timedOut:
        return QStringLiteral("The script exceeded the selected timeout and was terminated.");
    case OsaToolRun::End::cancelled:
        return QStringLiteral("Script execution was cancelled.");
    case OsaToolRun::End::crashed:
        return QStringLiteral("The AppleScript tool stopped unexpectedly.");
    // An exited tool has no failure text here, whatever its exit status. Callers test the end
    // first and judge the status and output themselves.
    case OsaToolRun::End::exited:
        break;
    }
    return QString();
}

QString AppleScriptRunnerService::appletFileName(const QString& name)
{
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        trimmed = QStringLiteral("Lumarel Script");
    static const QRegularExpression separators(QStringLiteral("[/:\\\\]"));
    // Each separator becomes one dash, so "Mail/Notes:Daily" gives "Mail-Notes-Daily" and "a//b"
    // gives "a--b". Without this a slash in an item's name would make createApplet build a path
    // into another folder.
    const QString joined = trimmed.split(separators).join(QLatin1Char('-'));
    return joined.isEmpty() ? QStringLiteral("Lumarel Script") : joined;
}

std::optional<int> AppleScriptRunnerService::errorNumber(const QString& text)
{
    // Tried in order, and only the first match of each counts. In "execution error: Can't get
    // window 1. (-1728)" the colon after "error" keeps the first pattern from matching, so the
    // second one finds -1728 in the parentheses. "error -2700" is already caught by the first.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("(?i)(?:error|number)\\s*(-?\\d+)")),
        QRegularExpression(QStringLiteral("\\((-?\\d+)\\)")),
    };
    for (const QRegularExpression& pattern : patterns) {
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int number = match.captured(1).toInt(&ok);
        // Digits too large for an int make toInt fail; the next pattern is then tried instead of
        // returning 0.
        if (ok)
            return number;
    }
    return std::nullopt;
}

// Decides by plain substring search and by error number whether the advice is added. The text is
// lower-cased once, so every needle must be lower case. Both the curly and the straight apostrophe
// are listed because either may appear in a message. A single hit is enough: a message with
// "(-1728)" and none of the words still gets the advice.
std::optional<QString> AppleScriptRunnerService::frameworkUsageHint(const QString& text)
{
    const QString lower = text.toLower();
    auto containsAny = [&lower](std::initializer_list<const char16_t*> needles) {
        for (const char16_t* needle : needles)
            if (lower.contains(QString::fromUtf16(needle)))
                return true;
        return false;
    };
    const std::optional<int> number = errorNumber(text);
    const bool matches = containsAny({u"bundle", u"framework", u"couldn\u2019t be loaded",
                             u"couldn't be loaded", u"damaged or missing necessary resources"})
        || containsAny({u"myriad", u"myriad tables", u"dialog toolkit", u"dialog toolkit plus", u"sqlite lib",
            u"sqlite lib2", u"sms table dialog builder", u"smstabledialogbuilder"})
        || (number && (*number == -1728 || *number == -1708 || *number == -2700 || *number == -4960));
    if (!matches)
        return std::nullopt;
    const QStringList lines {
        QStringLiteral(
            "This script appears to use third-party AppleScript framework or library functionality "
            "that may not run reliably in the selected runner."),
        QString(),
        QStringLiteral("Lumarel recommends saving this script as an AppleScript applet instead."),
        QString(),
        QStringLiteral(
            "AppleScript applets run as standalone applications and are often more compatible with:"),
        QStringLiteral("\u2022 Myriad Tables"),
        QStringLiteral("\u2022 Dialog Toolkit Plus"),
        QStringLiteral("\u2022 SQLite Lib"),
        QStringLiteral("\u2022 third-party AppleScriptObjC frameworks"),
        QStringLiteral("\u2022 scripting additions that load external bundles/frameworks"),
        QString(),
        QStringLiteral("Recommended action:"),
        QStringLiteral("Enable:"),
        QStringLiteral("\u201CRun as applet for better framework/library compatibility\u201D"),
    };
    // Starts with line breaks because the caller appends the hint directly to its message, and
    // they set the two apart.
    return QStringLiteral("\n\n\n") + lines.join(QLatin1Char('\n'));
}

Result<QString> AppleScriptRunnerService::writeSourceScript(const QString& source) const
{
    const QString text = normalizedAppleScriptSource(source);
    if (text.isEmpty())
        return fail(QStringLiteral("AppleScript source is empty."));
    return writeTemporaryScript(text);
}

QCoro::Task<RunOutcome> AppleScriptRunnerService::runWithOsascript(QString source)
{
    const Result<QString> written = writeSourceScript(source);
    if (!written)
        co_return RunOutcome::failure(written.error());
    // Refers into the local result, which lives in the coroutine's frame and so is still valid
    // after the await below.
    const QString& scriptPath = *written;
    QStringList arguments;
    arguments.append(scriptPath);
    const OsaToolRun run = co_await m_tools.run(m_places.osascriptPath, arguments, executionTimeout);
    // Done before the outcome is looked at, so that a timeout, a cancel and a crash also leave no
    // file behind.
    removeTemporary(scriptPath);
    if (run.end != OsaToolRun::End::exited)
        co_return RunOutcome::failure(toolFailureText(run));
    const QString output = trimmedToolText(run.standardOutput);
    if (run.exitStatus == 0)
        co_return RunOutcome::success(output);
    const QString error = trimmedToolText(run.standardError);
    QStringList lines;
    if (!error.isEmpty())
        lines.append(QStringLiteral("stderr: ") + error);
    if (!output.isEmpty())
        lines.append(QStringLiteral("stdout: ") + output);
    lines.append(QStringLiteral("exit code: %1").arg(run.exitStatus));
    // The hint is looked for in the joined text, so words or numbers on either output stream can
    // bring it up.
    QString message = lines.join(QLatin1Char('\n'));
    if (const std::optional<QString> hint = frameworkUsageHint(message))
        message += *hint;
    co_return RunOutcome::failure(message);
}

// Unlike runWithOsascript, this runs the caller's own file in place: it is not registered as
// temporary and must not be removed afterwards. A failure shows standard error alone, or the exit
// code when that is empty, without the framework hint.
QCoro::Task<RunOutcome> AppleScriptRunnerService::runScriptFileWithOsascript(QUrl fileURL)
{
    QStringList arguments;
    arguments.append(fileURL.toLocalFile());
    const OsaToolRun run = co_await m_tools.run(m_places.osascriptPath, arguments, executionTimeout);
    if (run.end != OsaToolRun::End::exited)
        co_return RunOutcome::failure(toolFailureText(run));
    if (run.exitStatus == 0)
        co_return RunOutcome::success(trimmedToolText(run.standardOutput));
    const QString error = trimmedToolText(run.standardError);
    co_return RunOutcome::failure(
        error.isEmpty() ? QStringLiteral("AppleScript exited with code %1.").arg(run.exitStatus) : error);
}

QCoro::Task<RunOutcome> AppleScriptRunnerService::createApplet(QString source, QString name)
{
    const QString text = normalizedAppleScriptSource(source);
    if (text.isEmpty())
        co_return RunOutcome::failure(QStringLiteral("AppleScript source is empty."));
    const QString folder = m_places.appletsFolder;
    if (folder.isEmpty() || !QDir().mkpath(folder))
        co_return RunOutcome::failure(
            QStringLiteral("The folder \u201C%1\u201D could not be created.").arg(folder));
    const QString fileName = appletFileName(name) + QStringLiteral(".app");
    const QString appletPath = QDir(folder).filePath(fileName);
    // The new applet grows in a hidden sibling folder; the one it replaces stays until it has compiled.
    QTemporaryDir staging(QDir(folder).filePath(QStringLiteral(".") + fileName + QStringLiteral(".XXXXXX")));
    if (!staging.isValid())
        co_return RunOutcome::failure(QStringLiteral("A folder could not be created in \u201C%1\u201D: %2")
                                          .arg(folder, staging.errorString()));
    const QString builtPath = QDir(staging.path()).filePath(fileName);

    const Result<QString> written = writeTemporaryScript(text);
    if (!written)
        co_return RunOutcome::failure(written.error());
    const QString& scriptPath = *written;
    // Built in a named list: GCC 12 mishandles initializer lists inside co_await expressions.
    QStringList arguments;
    arguments << QStringLiteral("-o") << builtPath << scriptPath;
    const OsaToolRun run = co_await m_tools.run(m_places.osacompilePath, arguments, toolTimeout, false);
    removeTemporary(scriptPath);
    if (run.end != OsaToolRun::End::exited)
        co_return RunOutcome::failure(toolFailureText(run));
    // An exit status of 0 is not enough: an applet is a bundle, so a folder must really be there
    // before the old applet is touched. If it is missing, the message ends in "Exit code 0".
    if (run.exitStatus != 0 || !QFileInfo(builtPath).isDir()) {
        QString message = trimmedToolText(run.standardError);
        if (message.isEmpty())
            message = QStringLiteral("osacompile failed while creating AppleScript applet.");
        co_return RunOutcome::failure(message + QStringLiteral(" \u2014 Exit code %1").arg(run.exitStatus));
    }
    // Swap: the old applet moves aside, the new one in, then the old one goes.
    const QString old = QDir(staging.path()).filePath(QStringLiteral("old"));
    const QFileInfo existing(appletPath);
    // exists() follows symbolic links and is false for one whose target has gone. Such a link
    // still occupies the name, so it is asked about separately and moved aside like an applet.
    const bool hadOld = existing.exists() || existing.isSymLink();
    if (hadOld && !QDir().rename(appletPath, old))
        co_return RunOutcome::failure(
            QStringLiteral("The applet \u201C%1\u201D could not be replaced.").arg(appletPath));
    if (!QDir().rename(builtPath, appletPath)) {
        // Puts the old applet back before returning; left in the staging folder, it would be
        // deleted with it.
        if (hadOld)
            QDir().rename(old, appletPath);
        co_return RunOutcome::failure(
            QStringLiteral("The applet could not be moved to \u201C%1\u201D.").arg(appletPath));
    }
    co_return RunOutcome::success(appletPath);
}

// Compiles into a file that nobody reads: only the tool's exit status and standard error matter.
// The output path is registered before the tool starts, because the tool may be killed after
// creating it, and both files go whatever the end of the run.
QCoro::Task<RunOutcome> AppleScriptRunnerService::compileCheck(QString source)
{
    const Result<QString> written = writeSourceScript(source);
    if (!written)
        co_return RunOutcome::failure(written.error());
    const QString& scriptPath = *written;
    const QString compiledPath = keepTemporary(temporaryScriptPath(QStringLiteral(".scpt")));
    auto removeBoth = [&] {
        removeTemporary(scriptPath);
        removeTemporary(compiledPath);
    };
    QStringList arguments;
    arguments << QStringLiteral("-o") << compiledPath << scriptPath;
    const OsaToolRun run = co_await m_tools.run(m_places.osacompilePath, arguments, toolTimeout, false);
    removeBoth();
    if (run.end != OsaToolRun::End::exited)
        co_return RunOutcome::failure(toolFailureText(run));
    if (run.exitStatus == 0)
        co_return RunOutcome::success(QString());
    QString message = trimmedToolText(run.standardError);
    if (message.isEmpty())
        message = QStringLiteral("AppleScript did not compile.");
    co_return RunOutcome::failure(message + QStringLiteral(" \u2014 Exit code %1").arg(run.exitStatus));
}

QCoro::Task<OsaToolRun> AppleScriptRunnerService::decompile(QString path)
{
    QStringList arguments;
    arguments.append(path);
    co_return co_await m_tools.run(m_places.osadecompilePath, arguments, toolTimeout);
}

// ---- Script collections

Result<void, Error> AppleScriptRunnerService::startCollection(const QUrl& folderURL)
{
    if (m_isCollectionRunning)
        return ScriptCollectionHostError::make(ScriptCollectionHostError::alreadyRunning);
    if (ScriptCollectionDiscovery().discoverItems(folderURL).isEmpty())
        return ScriptCollectionRunnerError::make(ScriptCollectionRunnerError::noSupportedScripts);
    m_isCollectionRunning = true;
    return {};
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
    // Cleared at once, although the window itself is deleted only later, so a new window can be
    // stored here while the old one waits for its deletion.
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

Result<void, Error> AppleScriptRunnerService::runCollectionAutomatically(
    const QUrl& folderURL, AutomaticCompletion completion)
{
    if (Result<void, Error> started = startCollection(folderURL); !started)
        return started;
    // A QCoro task starts running when it is called and goes on after the returned Task is
    // dropped, so nothing needs to keep it. Its parameters are taken by value because the caller's
    // references may end at the first suspension.
    automaticCollection(folderURL, std::move(completion));
    return {};
}

QCoro::Task<> AppleScriptRunnerService::automaticCollection(QUrl folderURL, AutomaticCompletion completion)
{
    // Copied to the frame before the await, since afterwards the service, and m_alive with it, may
    // be gone. When the pointer has expired, no member may be used and the completion is not
    // called.
    const std::weak_ptr<bool> alive = m_alive;
    auto run = isolatedRunner().runCollectionAutomatically(
        folderURL, collectionScriptTimeout, collectionCallbacks());
    const auto report = co_await run;
    if (!alive.lock())
        co_return;
    // Comes before the completion, so that the completion finds the host idle and may start
    // another collection itself.
    finishCollection();
    completion(report);
}

Result<void, Error> AppleScriptRunnerService::runCollectionInteractively(
    const QUrl& folderURL, InteractiveCompletion completion)
{
    if (Result<void, Error> started = startCollection(folderURL); !started)
        return started;
    // A window left from a failed run goes without being finished.
    forgetWindowController();
    m_collectionWindowController = new ScriptCollectionWindowController;
    m_collectionWindowController->didRequestQuit = false;
    m_collectionWindowController->isFinishing = false;
    m_collectionWindowController->showStatus(
        tr("Preparing Script Collection"), QFileInfo(folderURL.toLocalFile()).fileName(), nullptr);
    interactiveCollection(folderURL, std::move(completion));
    return {};
}

QCoro::Task<> AppleScriptRunnerService::interactiveCollection(
    QUrl folderURL, InteractiveCompletion completion)
{
    const std::weak_ptr<bool> alive = m_alive;
    ScriptCollectionRunner::Callbacks callbacks = collectionCallbacks();
    // Runs before each script's progress: it gives the window the script's name and a cancel
    // action. That action stops only the current script, not the whole collection.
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
        // Without a window nobody could answer the step, so the run is told to quit instead of
        // waiting. The same answer is given when the user asked to quit while the script was still
        // running.
        if (!alive.lock() || !m_collectionWindowController || m_collectionWindowController->didRequestQuit)
            co_return ScriptCollectionInteractiveAction::quit;
        // Shared between the window, which sends the user's choice, and this coroutine, which is
        // suspended on it until the choice arrives.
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
    // The window stays with the failure until it is closed or a later collection ends.
    if (ScriptCollectionWindowController* window = m_collectionWindowController.data()) {
        // No script is left to cancel once the run has failed, so the window must not keep the
        // action.
        window->cancelCurrentExecution = nullptr;
        // The window can be deleted before its close action is called, for instance when a later
        // run replaces it, so the action holds it weakly and then does nothing.
        QPointer<ScriptCollectionWindowController> weakWindow(window);
        window->showFailure(outcome.error().message, [weakWindow] {
            if (weakWindow)
                weakWindow->finish();
        });
    }
    // Does by hand what finishCollection does, except for finishing and forgetting the window,
    // which still shows the failure. The flag is cleared before the completion here too, so a new
    // run can start while the old window is open.
    m_progressPanel.hide();
    m_isCollectionRunning = false;
    completion(fail(outcome.error()));
}

} // namespace lumarel
