#include "launcher/ItemLauncher.h"

#include "launcher/AppleScriptCommandHistory.h"
#include "launcher/AppleScriptHistorySuppression.h"
#include "launcher/AppleScriptRunner.h"
#include "launcher/GrepSearchRunner.h"
#include "launcher/ItemServices.h"
#include "launcher/ScriptExecutionStateService.h"
#include "launcher/ShellScriptRunner.h"
#include "launcher/ShortcutRunURL.h"
#include "launcher/TextPromptPresenter.h"
#include "media/MediaItemServices.h"
#include "model/ItemRules.h"
#include "platform/AlertPresenter.h"
#include "platform/Applications.h"
#include "platform/Bookmarks.h"
#include "platform/Clock.h"
#include "platform/RequiredService.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ItemLauncher", text);
}

const QString bbeditPath = QStringLiteral("/Applications/BBEdit.app");
const QString xcodePath = QStringLiteral("/Applications/Xcode.app");

// Where an item's file is: its bookmark (with scoped access started) or else its target path, unchecked.
struct ItemLocation
{
    QUrl url;
    bool accessing = false;

    explicit ItemLocation(const DockItem& item)
    {
        if (const auto resolved = DockItem::resolveBookmark(item)) {
            url = resolved->url;
            accessing = Bookmarks::startAccessingSecurityScopedResource(url.toLocalFile());
        } else {
            url = targetFileURL(item);
        }
    }
    ~ItemLocation()
    {
        if (accessing)
            Bookmarks::stopAccessingSecurityScopedResource(url.toLocalFile());
    }
    ItemLocation(const ItemLocation&) = delete;
    ItemLocation& operator=(const ItemLocation&) = delete;
};

// Runs `work` on the main thread once the current event has been handled.
void runSoon(std::function<void()> work)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

QString lastPathComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QFileInfo(path).fileName();
}

} // namespace

ItemLauncherServices ItemLauncherServices::checked() const
{
    const char* owner = "The item launcher";
    requireService(clock, owner, "clock");
    requireService(userDefaults, owner, "user defaults");
    requireService(workspace, owner, "workspace");
    requireService(applications, owner, "applications");
    requireService(alerts, owner, "alert");
    requireService(prompts, owner, "text prompt");
    requireService(items, owner, "item");
    requireService(appleScript, owner, "AppleScript runner");
    requireService(commandHistory, owner, "command history");
    requireService(historySuppression, owner, "history suppression");
    requireService(scriptState, owner, "script state");
    requireService(shell, owner, "shell runner");
    requireService(search, owner, "search runner");
    if (!openSettings)
        qFatal("%s was built without its settings window request", owner);
    return *this;
}

ItemLauncher::ItemLauncher(ItemLauncherServices services)
    : m_services(services.checked())
    , m_media(services.media)
{ }

void ItemLauncher::open(const DockItem& item)
{
    const bool automationMenu = item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu;
    switch (item.kind) {
    case DockItemKind::application:
        openApplication(item);
        return;
    case DockItemKind::file:
        if (automationMenu)
            m_services.items->showAutomationMenu(item);
        else
            openFile(item);
        return;
    case DockItemKind::folder: {
        const bool hasChildren = item.childItems && !item.childItems->isEmpty();
        const bool opensWithDefault = !item.openWith || *item.openWith == DockItemOpenWith::default_;
        if (automationMenu)
            m_services.items->showAutomationMenu(item);
        else if (hasChildren || opensWithDefault)
            m_services.items->showFolderMenu(item);
        else
            openFile(item);
        return;
    }
    case DockItemKind::url: {
        // Exactly as stored: a target that is no valid URL does nothing at all.
        const QUrl url(item.target, QUrl::StrictMode);
        if (item.target.isEmpty() || !url.isValid())
            return;
        if (item.websiteChangeMonitoringEnabled.value_or(false))
            m_services.items->markWebPageRead(item.id);
        if (const std::optional<QString> name = parseShortcutRunURL(url)) {
            runSoon([launcher = *this, name = *name] { runShortcutURL(launcher, name); });
            return;
        }
        // A relative reference names nothing the desktop could open.
        if (!url.scheme().isEmpty())
            m_services.workspace->openURL(url);
        return;
    }
    case DockItemKind::separator:
    case DockItemKind::unsupported:
        return;
    case DockItemKind::appleScript:
        runAppleScriptItem(item);
        return;
    case DockItemKind::shellScript:
        runShellScriptItem(item);
        return;
    case DockItemKind::grepSearch:
        runSoon([launcher = *this, item]() mutable { launcher.runSearchItem(item); });
        return;
    case DockItemKind::automatorWorkflow:
        runAutomatorWorkflowItem(item);
        return;
    case DockItemKind::media:
        if (m_media)
            m_media->playMediaItem(item);
        return;
    case DockItemKind::clipping:
        m_services.items->insertClipping(item.target);
        return;
    }
}

void ItemLauncher::openAll(const QList<DockItem>& items)
{
    for (const DockItem& item : items)
        if (item.kind != DockItemKind::separator)
            open(item);
}

namespace {
// Lumarel itself: its desktop entry or its running executable.
bool isThisProgram(const QString& path)
{
    const QFileInfo info(path);
    if (info.fileName() == QLatin1String("com.orlendt.lumarel.desktop"))
        return true;
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return !self.isEmpty() && info.canonicalFilePath() == self;
}
} // namespace

void ItemLauncher::openApplication(const DockItem& item)
{
    Result<void> result;
    {
        const ItemLocation location(item);
        // Starting a second copy would replace the running one; bring up its settings instead.
        if (isThisProgram(location.url.toLocalFile())) {
            m_services.openSettings();
            return;
        }
        result = m_services.applications->openApplication(location.url.toLocalFile());
    }
    if (result.ok())
        return;
    // An application that cannot be found or started is reported rather than ignored.
    SystemLog::log(QStringLiteral("Lumarel could not open the application ") + item.target
        + QStringLiteral(": ") + result.error());
    const QString message = tr("Lumarel could not open “%1”.\n\n%2").arg(item.title, result.error());
    runSoon([launcher = *this, message] {
        launcher.showFailureAlert(tr("Application Could Not Open"), message);
    });
}

void ItemLauncher::openFile(const DockItem& item)
{
    const ItemLocation location(item);
    if (!openWithConfiguredApplication(item, location.url))
        m_services.workspace->openURL(location.url);
}

bool ItemLauncher::openWithConfiguredApplication(const DockItem& item, const QUrl& documentURL)
{
    switch (item.openWith.value_or(DockItemOpenWith::default_)) {
    case DockItemOpenWith::default_:
        return false;
    case DockItemOpenWith::finder:
        m_services.workspace->activateFileViewerSelectingURLs({documentURL});
        return true;
    case DockItemOpenWith::bbedit:
        openURLWithApplication(documentURL, QUrl::fromLocalFile(bbeditPath));
        return true;
    case DockItemOpenWith::xcode:
        openURLWithApplication(documentURL, QUrl::fromLocalFile(xcodePath));
        return true;
    case DockItemOpenWith::other:
        if (const std::optional<QUrl> application = resolveOpenWithApplicationURL(item)) {
            openURLWithApplication(documentURL, *application);
            return true;
        }
        return false;
    }
    return false;
}

std::optional<QUrl> ItemLauncher::resolveOpenWithApplicationURL(const DockItem& item)
{
    if (const auto path = resolveBookmarkBase64(item.openWithApplicationBookmarkDataBase64))
        return QUrl::fromLocalFile(*path);
    if (item.openWithApplicationPath && !item.openWithApplicationPath->isEmpty())
        return QUrl::fromLocalFile(*item.openWithApplicationPath);
    return std::nullopt;
}

std::optional<QString> ItemLauncher::resolveBookmarkBase64(const std::optional<QString>& base64)
{
    if (!base64)
        return std::nullopt;
    const std::optional<QByteArray> data = Bookmarks::decodeBase64(*base64);
    if (!data)
        return std::nullopt;
    const bool sandboxed = Bookmarks::isAppSandboxed();
    const auto scoped = Bookmarks::Options::resolutionSecurityScope;
    const auto plain = Bookmarks::Options::none;
    Bookmarks::Resolution resolution = Bookmarks::resolve(*data, sandboxed ? scoped : plain);
    if (!resolution.path)
        resolution = Bookmarks::resolve(*data, sandboxed ? plain : scoped);
    return resolution.path;
}

void ItemLauncher::openURLWithApplication(const QUrl& documentURL, const QUrl& applicationURL)
{
    const Result<void> result
        = m_services.applications->openURLs({documentURL}, applicationURL.toLocalFile());
    if (!result.ok()) {
        SystemLog::log(QStringLiteral("Lumarel could not open ") + documentURL.path()
            + QStringLiteral(" with ") + lastPathComponent(applicationURL.path()) + QStringLiteral(": ")
            + result.error());
    }
}

void ItemLauncher::revealInFinder(const DockItem& item)
{
    switch (item.kind) {
    case DockItemKind::url:
    case DockItemKind::separator:
    case DockItemKind::appleScript:
    case DockItemKind::shellScript:
    case DockItemKind::grepSearch:
    case DockItemKind::clipping:
        return;
    case DockItemKind::application:
    case DockItemKind::file:
    case DockItemKind::folder:
    case DockItemKind::unsupported: {
        const ItemLocation location(item);
        m_services.workspace->activateFileViewerSelectingURLs({location.url});
        return;
    }
    case DockItemKind::automatorWorkflow:
    case DockItemKind::media:
        if (const QUrl url = targetFileURL(item); !url.isEmpty())
            m_services.workspace->activateFileViewerSelectingURLs({url});
        return;
    }
}

QCoro::Task<> ItemLauncher::runShortcutURL(ItemLauncher launcher, QString name)
{
    const RunOutcome outcome = co_await launcher.m_services.items->runShortcut(name);
    if (!outcome.succeeded())
        launcher.showFailureAlert(tr("Shortcut Could Not Run"), outcome.errorDescription);
}

void ItemLauncher::showFailureAlert(
    const QString& title, const QString& message, std::function<void()> acknowledged) const
{
    lumarel::presentFailureAlert(*m_services.alerts, title, message, std::move(acknowledged));
}

void ItemLauncher::presentFailureAlert(AlertPresenter& alerts, const QString& title, const QString& message)
{
    lumarel::presentFailureAlert(alerts, title, message);
}

} // namespace lumarel
