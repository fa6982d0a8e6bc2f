/*
 * Runs the scripts in a folder on behalf of a script command, either automatically or
 * interactively. The direct parameter is turned into a folder, which must exist, be a directory
 * and hold at least one script that discovery finds, while no other collection is running; then
 * the host starts the run. One history record is shared by the request and the callback that ends
 * the run. An automatic request gets its answer from that callback, an interactive one as soon as
 * the run is accepted. A refusal goes to both the record and the caller.
 */
#include "applescript/ScriptCollectionHostError.h"
#include "scripting/AutomationBackEnd.h"
#include "scripting/CommandRecord.h"
#include "scripting/ScriptCommands.h"
#include "scripting/ScriptingHost.h"
#include "vantrel/ScriptCollectionDiscovery.h"
#include "vantrel/ScriptCollectionRunner.h"

#include <QFileInfo>
#include <QUrl>

namespace lumarel {

namespace {

// The number a script sees for what stopped a collection, at its start or while it ran.
int collectionErrorNumber(const Error& error)
{
    // Domain and code are tested together, since a code has a meaning only within its own domain.
    // An error matched by neither test gets the general 2806.
    if (error.domain == vantrel::ScriptCollectionRunnerError::domain
        && error.code == vantrel::ScriptCollectionRunnerError::noSupportedScripts)
        return 2804;
    if (error.domain == ScriptCollectionHostError::domain
        && error.code == ScriptCollectionHostError::alreadyRunning)
        return 2805;
    return 2806;
}

// The folder as the direct parameter names it: a file, or text holding a path or a file URL.
std::optional<QString> folderOf(const ScriptValue& direct)
{
    // A file value is taken as it stands. Only text goes through the URL checks below.
    if (direct.type == ScriptValue::Type::file)
        return direct.text;
    if (!direct.isText() || direct.text.trimmed().isEmpty())
        return std::nullopt;
    const QUrl url(direct.text);
    if (url.isLocalFile())
        return url.toLocalFile();
    if (!url.scheme().isEmpty() && url.scheme().size() > 1)
        return std::nullopt; // another kind of URL names no folder here
    return direct.text;
}

} // namespace

void ScriptCommands::executeScripts(const CommandRequest& request, bool interactive, Answer answer)
{
    // Shared, because the callback below uses the record after this function has returned.
    auto record = std::make_shared<CommandRecord>(m_backEnd.history(),
        interactive ? QStringLiteral("execute scripts interactively in")
                    : QStringLiteral("execute scripts automatically in"));
    auto refuse = [&](int number, const QString& message) {
        record->failWith(message);
        answer(fail(ScriptError {number, message}));
    };
    auto refuseStart = [&](const Error& error) { refuse(collectionErrorNumber(error), error.message); };
    const std::optional<QString> folder = folderOf(request.direct);
    if (!folder)
        return refuse(6, QStringLiteral("The direct parameter must identify a scripts directory."));
    const QFileInfo info(*folder);
    if (!info.exists())
        return refuse(2802, QStringLiteral("The specified scripts directory does not exist."));
    if (!info.isDir())
        return refuse(2803, QStringLiteral("The specified path is not a directory."));
    ScriptingHost& host = m_backEnd.host();
    if (host.isScriptCollectionRunning())
        return refuseStart(ScriptCollectionHostError::make(ScriptCollectionHostError::alreadyRunning));
    if (vantrel::ScriptCollectionDiscovery().discoverItems(QUrl::fromLocalFile(*folder)).isEmpty())
        return refuseStart(vantrel::ScriptCollectionRunnerError::make(
            vantrel::ScriptCollectionRunnerError::noSupportedScripts));

    // The entry is completed by its id when the run ends, whatever became of the request.
    auto finished = [record, interactive, answer](const ScriptingHost::CollectionRun& run) {
        // An interactive run has already closed the entry with the accepted sentence, so the entry
        // must be reopened before it can take the run's outcome.
        record->reopen();
        if (!run) {
            record->failWith(run.error().message);
            if (!interactive)
                answer(fail(ScriptError {collectionErrorNumber(run.error()), run.error().message}));
            return;
        }
        // A run in which some scripts failed is marked so on the entry, but the caller still gets
        // the summary as a normal reply. Only a run that broke off answers with an error.
        record->complete(run->allSucceeded, run->summary);
        if (!interactive)
            answer(ScriptValue::fromText(run->summary));
    };
    if (const Result<void, Error> started
        = host.runScriptCollection(QFileInfo(*folder).absoluteFilePath(), interactive, finished);
        !started)
        return refuseStart(started.error());
    // An automatic request leaves here unanswered; the callback answers it.
    if (interactive) {
        const QString accepted = QStringLiteral("Accepted interactive execution request for %1.")
                                     .arg(QFileInfo(*folder).absoluteFilePath());
        record->succeed(accepted);
        answer(ScriptValue::fromText(accepted));
    }
}

} // namespace lumarel
