#pragma once

#include "launcher/ItemLauncherServices.h"
#include "launcher/LauncherService.h"
#include "launcher/RunOutcome.h"
#include "launcher/ShellScriptRunConfiguration.h"
#include "model/DockItem.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace lumarel {

class AlertPresenter;
struct Alert;

class MediaItemServices;
class SettingsStore;
class ShellScriptRunSession;
struct GrepSearchConfiguration;

// Opens or runs an item by its kind: applications, files and folders with their chosen opener, web and
// mail links, scripts, workflows and searches, and hands menus, media, Shortcuts and clippings to the
// item services. Keeps nothing between calls but its services: copies are alike, and what an operation
// starts goes on after the launcher is gone. Main thread only.
class ItemLauncher : public LauncherService
{
public:
    explicit ItemLauncher(ItemLauncherServices services);

    const ItemLauncherServices& services() const { return m_services; }

    void open(const DockItem& item) override;
    // The Mini-Dock's "Open all items" command: every item but separators, in order.
    void openAll(const QList<DockItem>& items);

    // An application that cannot be found or started is reported in an alert.
    void openApplication(const DockItem& item);
    // A file item, or a folder item with an opener chosen.
    void openFile(const DockItem& item);
    // Opens the document the way `openWith` asks; false when the item leaves it to the default application.
    bool openWithConfiguredApplication(const DockItem& item, const QUrl& documentURL);
    static std::optional<QUrl> resolveOpenWithApplicationURL(const DockItem& item);
    void openURLWithApplication(const QUrl& documentURL, const QUrl& applicationURL);
    // Shows the item's file or folder selected in the file manager.
    void revealInFinder(const DockItem& item);
    // Runs the named shortcut; a failure ends in the "Shortcut Could Not Run" alert.
    static QCoro::Task<> runShortcutURL(ItemLauncher launcher, QString name);

    // The one failure alert of every item operation: warning style when the title contains "Failed".
    // Shown without waiting; `acknowledged` (when given) runs once the user has closed it.
    void showFailureAlert(
        const QString& title, const QString& message, std::function<void()> acknowledged = {}) const;
    // The same alert for code that has no launcher at hand.
    static void presentFailureAlert(AlertPresenter& alerts, const QString& title, const QString& message);

    // AppleScript items: text in the item, or a script file named by its target.
    void runAppleScriptItem(const DockItem& item);
    void runAppleScriptFileItem(const DockItem& item);
    QString appleScriptFailureMessage(
        const QString& title, const QDateTime& startTime, const QString& errorDescription) const;
    // "0.40 seconds", "12.5 seconds", "2 min 6 sec".
    static QString durationText(double seconds);

    // Shell-script items.
    void runShellScriptItem(const DockItem& item);
    static Alert shellScriptRunQuestion(const DockItem& item, const QStringList& warnings);
    // The arguments of every input mode but the prompt, whose answer arrives later.
    QStringList shellScriptArguments(const DockItem& item);
    static Alert shellScriptArgumentsPrompt();
    QStringList finderSelectionPaths();
    void recordShellScriptRunCompletion(const ShellScriptRunSession& session, const DockItem& item,
        const ShellScriptRunConfiguration& configuration, const QStringList& arguments);

    // Automator workflow items.
    void runAutomatorWorkflowItem(const DockItem& item);
    void editInAutomator(const DockItem& item);
    struct WorkflowLocation
    {
        QString path;
        bool foundBySearch = false; // not at the saved place: a file of the same name found elsewhere
    };
    // Where the workflow is: its bookmark, its saved path, else a file of the same name under Desktop
    // and Documents, searched for off the main thread.
    QCoro::Task<std::optional<WorkflowLocation>> resolveAutomatorWorkflowURL(DockItem item);
    // Depth-first, names sorted, hidden files and the insides of bundles skipped, at most
    // `maximumEntries` entries looked at and `maximumDepth` folders deep. Safe off the main thread.
    static std::optional<QString> findWorkflowInUserFolders(const QString& name, const QStringList& roots,
        int maximumEntries = workflowSearchEntryLimit, int maximumDepth = workflowSearchDepthLimit);
    static QStringList workflowSearchRoots();
    QCoro::Task<RunOutcome> runAutomatorWorkflow(QString path);
    void showAutomatorWorkflowFailureAlert(const DockItem& item, const QString& errorDescription);

    static constexpr int workflowSearchEntryLimit = 20000;
    static constexpr int workflowSearchDepthLimit = 12;
    static inline const QString automatorToolName = QStringLiteral("lumarel-automator");

    // Search items.
    void runSearchItem(const DockItem& item);
    static std::optional<QString> resolveSearchRootURL(const DockItem& item);
    static GrepSearchConfiguration searchConfiguration(const DockItem& item, const QString& rootPath);

private:
    // The runs go on after the launcher that started them is gone: each holds a copy of it.
    static QCoro::Task<> runAppleScriptText(
        ItemLauncher launcher, DockItem item, QString text, QDateTime startTime);
    static QCoro::Task<> runAppleScriptFile(
        ItemLauncher launcher, DockItem item, QUrl url, QDateTime startTime);
    // Records the finished run in the command history; the failure message when it failed.
    QString recordAppleScriptRun(const DockItem& item, quint64 suppression, const QDateTime& startTime,
        const RunOutcome& outcome) const;
    void recordInHistory(const DockItem& item, bool success, const QString& message) const;
    static void runShellScriptTask(ItemLauncher launcher, DockItem item, QString text);
    // Gathers the arguments (asking for them when the item says so), then launches.
    static void startShellScript(ItemLauncher launcher, DockItem item, QString text);
    static void launchShellScript(ItemLauncher launcher, DockItem item, QString text, QStringList arguments);
    static QCoro::Task<> runAutomatorWorkflowTask(ItemLauncher launcher, DockItem item);
    static QCoro::Task<> runFoundAutomatorWorkflow(ItemLauncher launcher, DockItem item, QString path);
    static QCoro::Task<> editInAutomatorTask(ItemLauncher launcher, DockItem item);
    void rememberWorkflowLocation(const DockItem& item, const QString& path) const;
    void recordAutomatorHistory(
        const DockItem& item, const std::optional<QString>& path, bool success, const QString& message) const;
    void showNotFoundAlertSoon(const DockItem& item) const;
    void recordShellHistory(const DockItem& item, const std::optional<QString>& path,
        const std::optional<QString>& command, bool success, const QString& message) const;
    // A bookmark kept as base64 text, resolved with this process's scope option first, then the other.
    static std::optional<QString> resolveBookmarkBase64(const std::optional<QString>& base64);

    ItemLauncherServices m_services;
    QPointer<MediaItemServices> m_media;
};

} // namespace lumarel
