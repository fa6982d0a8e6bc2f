#include "launcher/LauncherItemServices.h"

#include "launcher/ItemLauncher.h"
#include "launcher/LauncherService.h"
#include "launcher/MenuActionTargetStorage.h"
#include "launcher/WebsiteChangeMonitor.h"
#include "platform/AlertPresenter.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("LauncherItemServices", text);
}

ItemMenus::Actions menuActions(
    const AutomationRunner& automation, std::function<void(const DockItem& item)> openItem)
{
    ItemMenus::Actions actions;
    actions.open = openItem ? std::move(openItem) : [](const DockItem& item) { ItemLauncher().open(item); };
    actions.openFile = [](const DockItem& item) { ItemLauncher().openFile(item); };
    actions.openURL = [](const QUrl& url) { Workspace::desktop().openURL(url); };
    actions.openFolderInFinder = [](const QUrl& folder) {
        if (!Workspace::desktop().openURL(folder))
            SystemLog::log(
                QStringLiteral("Lumarel could not open folder in Finder: ") + folder.toLocalFile());
    };
    actions.runAutomationEntry = [automation](const QString& path) { automation.runAutomationEntry(path); };
    return actions;
}

} // namespace

LauncherItemServices::LauncherItemServices(Services services)
    : m_services(std::move(services))
    , m_automation({m_services.showFailureAlert, m_services.appleScript, m_services.shell})
    , m_menus(menuActions(m_automation, m_services.openItem))
    , m_clippings(std::make_unique<ClippingInserter>(
          m_services.textInsertion, m_services.clipboard, m_services.alerts))
{ }

LauncherItemServices::~LauncherItemServices() = default;

void LauncherItemServices::fail(const QString& title, const QString& message)
{
    if (m_services.showFailureAlert) {
        m_services.showFailureAlert(title, message);
        return;
    }
    // After the click has been handled.
    QTimer::singleShot(0, QCoreApplication::instance(),
        [title, message] { ItemLauncher::presentFailureAlert(AlertPresenter::desktop(), title, message); });
}

void LauncherItemServices::showFolderMenu(const DockItem& item)
{
    showMenu(m_menus.buildFolderMenu(item), tr("Lumarel could not find this folder."));
}

void LauncherItemServices::showAutomationMenu(const DockItem& item)
{
    showMenu(m_menus.buildAutomationMenu(item), tr("Lumarel could not find this Lumarel Auto Folder."));
}

void LauncherItemServices::showMenu(std::optional<ItemMenus::Menu> built, const QString& missingFolderMessage)
{
    if (!built) {
        fail(tr("Folder Not Found"), missingFolderMessage);
        return;
    }
    QMenu* menu = built->menu.get();
    MenuActionTargetStorage::shared().keepTargets(built->targets, menu);
    if (m_services.popUpMenu)
        m_services.popUpMenu(*menu);
    else
        menu->exec(QCursor::pos());
    MenuActionTargetStorage::shared().removeTargets(menu);
    // Entries' work may still be queued: the menu goes once the event loop is back.
    built->menu.release()->deleteLater();
}

void LauncherItemServices::insertClipping(const QString& text)
{
    m_clippings->insertClipping(text);
}

QCoro::Task<RunOutcome> LauncherItemServices::runShortcut(QString name)
{
    co_return co_await m_services.shortcuts.runShortcut(name);
}

void LauncherItemServices::markWebPageRead(const QUuid& itemID)
{
    if (m_services.monitor)
        m_services.monitor->markOpened(itemID);
    else
        ItemServices::markWebPageRead(itemID);
}

} // namespace lumarel
