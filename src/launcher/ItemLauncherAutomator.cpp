#include "launcher/ItemLauncher.h"

#include "launcher/AutomationHistoryService.h"
#include "model/DockItemTree.h"
#include "model/ItemRules.h"
#include "platform/AlertPresenter.h"
#include "platform/Applications.h"
#include "platform/Clock.h"
#include "platform/ProcessWait.h"
#include "platform/ToolPaths.h"
#include "platform/Workspace.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ItemLauncher", text);
}

const QString automatorBundleIdentifier = QStringLiteral("com.apple.Automator");

QString notFoundMessage(const DockItem& item)
{
    return tr("Lumarel could not find “%1” at its saved location.").arg(item.title);
}

} // namespace

void ItemLauncher::recordAutomatorHistory(
    const DockItem& item, const std::optional<QString>& path, bool success, const QString& message) const
{
    AutomationHistoryService::HistoryEntry entry;
    entry.date = m_services.clock->now();
    entry.itemName = item.title;
    entry.path = path;
    entry.success = success;
    entry.message = message;
    AutomationHistoryService::recordEntry(
        *m_services.userDefaults, entry, AutomationHistoryService::automatorHistoryKey);
}

void ItemLauncher::showNotFoundAlertSoon(const DockItem& item) const
{
    const QString message = notFoundMessage(item);
    QTimer::singleShot(0, QCoreApplication::instance(),
        [launcher = *this, message] { launcher.showFailureAlert(tr("Workflow Not Found"), message); });
}

namespace {

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

struct WorkflowSearch
{
    QString name;
    int maximumEntries = 0;
    int maximumDepth = 0;
    int visited = 0;

    std::optional<QString> searchFolder(const QString& folder, int depth)
    {
        const QFileInfoList entries
            = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (++visited > maximumEntries)
                return std::nullopt;
            if (entry.fileName() == name)
                return entry.absoluteFilePath();
            // Links are not followed: they may lead in circles or out of the user's folders.
            if (entry.isDir() && !entry.isSymLink() && !isPackage(entry) && depth + 1 < maximumDepth) {
                if (auto found = searchFolder(entry.absoluteFilePath(), depth + 1))
                    return found;
                if (visited > maximumEntries)
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }
};

} // namespace

void ItemLauncher::runAutomatorWorkflowItem(const DockItem& item)
{
    runAutomatorWorkflowTask(*this, item);
}

QCoro::Task<> ItemLauncher::runAutomatorWorkflowTask(ItemLauncher launcher, DockItem item)
{
    const std::optional<WorkflowLocation> location = co_await launcher.resolveAutomatorWorkflowURL(item);
    if (!location) {
        launcher.recordAutomatorHistory(item, std::nullopt, false, notFoundMessage(item));
        launcher.showNotFoundAlertSoon(item);
        co_return;
    }
    if (location->foundBySearch) {
        // Another file of the same name is not run without asking.
        Alert question;
        question.style = Alert::Style::informational;
        question.messageText = tr("Run the Workflow Found at Another Location?");
        question.informativeText = notFoundMessage(item)
            + tr(" A workflow with the same name was found at:\n\n%1\n\nRun it and remember this location "
                 "for the item?")
                  .arg(location->path);
        question.buttons = {tr("Run"), tr("Cancel")};
        // Asked without waiting: the program goes on while the question is open.
        launcher.m_services.alerts->present(question, [launcher, item, path = location->path](int answer) {
            if (answer != 0)
                return;
            launcher.rememberWorkflowLocation(item, path);
            QCoro::Task<> run = runFoundAutomatorWorkflow(launcher, item, path);
            Q_UNUSED(run);
        });
        co_return;
    }
    co_await runFoundAutomatorWorkflow(launcher, item, location->path);
}

QCoro::Task<> ItemLauncher::runFoundAutomatorWorkflow(ItemLauncher launcher, DockItem item, QString path)
{
    const RunOutcome outcome = co_await launcher.runAutomatorWorkflow(path);
    if (outcome.succeeded()) {
        launcher.recordAutomatorHistory(item, path, true, QStringLiteral("Completed successfully."));
        co_return;
    }
    launcher.recordAutomatorHistory(item, path, false, outcome.errorDescription);
    launcher.showAutomatorWorkflowFailureAlert(item, outcome.errorDescription);
}

QCoro::Task<std::optional<ItemLauncher::WorkflowLocation>> ItemLauncher::resolveAutomatorWorkflowURL(
    DockItem item)
{
    if (const auto resolved = DockItem::resolveBookmark(item)) {
        const QString path = resolved->url.toLocalFile();
        if (QFileInfo::exists(path))
            co_return WorkflowLocation {path, false};
    }
    const QString trimmed = item.target.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    // A relative path would be looked up from whatever the working directory is: only its name counts.
    if (QDir::isAbsolutePath(trimmed) && QFileInfo::exists(trimmed))
        co_return WorkflowLocation {QDir::cleanPath(trimmed), false};

    const QString name = QFileInfo(withoutTrailingSlashes(trimmed)).fileName();
    if (name.isEmpty())
        co_return std::nullopt;
    const QStringList roots = workflowSearchRoots();
    // Kept in a named variable: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<std::optional<QString>> search
        = QtConcurrent::run([name, roots] { return findWorkflowInUserFolders(name, roots); });
    const std::optional<QString> found = co_await search;
    if (!found)
        co_return std::nullopt;
    co_return WorkflowLocation {*found, true};
}

QStringList ItemLauncher::workflowSearchRoots()
{
    QStringList roots = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    roots += QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    roots.removeDuplicates();
    return roots;
}

std::optional<QString> ItemLauncher::findWorkflowInUserFolders(
    const QString& name, const QStringList& roots, int maximumEntries, int maximumDepth)
{
    if (name.isEmpty())
        return std::nullopt;
    WorkflowSearch search {name, maximumEntries, maximumDepth, 0};
    for (const QString& root : roots) {
        if (!QFileInfo(root).isDir())
            continue;
        if (auto found = search.searchFolder(root, 0))
            return found;
        if (search.visited > maximumEntries)
            return std::nullopt;
    }
    return std::nullopt;
}

QCoro::Task<RunOutcome> ItemLauncher::runAutomatorWorkflow(QString path)
{
    const QString tool = ToolPaths::pathFor(automatorToolName);
    const QFileInfo toolInfo(tool);
    if (!toolInfo.isFile() || !toolInfo.isExecutable()) {
        co_return RunOutcome::failure(QStringLiteral(
            "Automator workflows cannot run on this computer: the automator tool is not installed."));
    }

    QProcess process;
    process.setProgram(tool);
    process.setArguments({path});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    while (process.state() != QProcess::NotRunning)
        co_await processStateChange(&process);

    if (process.error() == QProcess::FailedToStart)
        co_return RunOutcome::failure(process.errorString());
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        co_return RunOutcome::success(output);
    const QString errorText = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (!errorText.isEmpty())
        co_return RunOutcome::failure(errorText);
    if (process.exitStatus() == QProcess::CrashExit)
        co_return RunOutcome::failure(tr("The workflow stopped unexpectedly."));
    co_return RunOutcome::failure(tr("The workflow ended with exit status %1.").arg(process.exitCode()));
}

void ItemLauncher::showAutomatorWorkflowFailureAlert(const DockItem& item, const QString& errorDescription)
{
    showFailureAlert(tr("Automator Workflow Failed"),
        tr("“%1” could not complete.\n\n%2").arg(item.title, errorDescription));
}

void ItemLauncher::editInAutomator(const DockItem& item)
{
    if (item.kind != DockItemKind::automatorWorkflow)
        return;
    editInAutomatorTask(*this, item);
}

QCoro::Task<> ItemLauncher::editInAutomatorTask(ItemLauncher launcher, DockItem item)
{
    const std::optional<WorkflowLocation> location = co_await launcher.resolveAutomatorWorkflowURL(item);
    if (!location) {
        launcher.showNotFoundAlertSoon(item);
        co_return;
    }
    const QUrl url = QUrl::fromLocalFile(location->path);
    if (const auto automator
        = launcher.m_services.applications->applicationPathForBundleIdentifier(automatorBundleIdentifier))
        launcher.m_services.applications->openURLs({url}, *automator);
    else
        launcher.m_services.workspace->openURL(url);
}

void ItemLauncher::rememberWorkflowLocation(const DockItem& item, const QString& path) const
{
    SettingsStore* store = m_services.store.data();
    if (!store)
        return;
    const std::optional<QUuid> dockID = store->miniDockContainingItem(item.id);
    if (!dockID)
        return;
    for (const LumarelConfig& dock : store->settings().docks) {
        if (dock.id != *dockID)
            continue;
        const DockItem* stored = DockItemTree::find(item.id, dock.items);
        if (!stored)
            return;
        DockItem current = *stored;
        current.target = path;
        const BookmarkDataResult bookmark = DockItem::makeBookmarkData(QUrl::fromLocalFile(path));
        current.bookmarkDataBase64 = bookmark.toOptional();
        store->updateItem(*dockID, current);
        return;
    }
}

} // namespace lumarel
