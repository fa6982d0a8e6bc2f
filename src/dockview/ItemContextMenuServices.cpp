#include "dockview/ItemContextMenuServices.h"

#include "dockview/ApplicationTerminator.h"
#include "dockview/ClippingTextPrompt.h"
#include "platform/AlertPresenter.h"
#include "platform/Applications.h"
#include "platform/Bookmarks.h"
#include "platform/NotificationCenter.h"
#include "platform/PointerState.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>

namespace lumarel {

namespace {

ItemContextMenuServices*& installedServices()
{
    static ItemContextMenuServices* services = nullptr;
    return services;
}

ItemContextMenuServices::Hooks& installedHooks()
{
    static ItemContextMenuServices::Hooks hooks;
    return hooks;
}

} // namespace

ItemContextMenuServices& ItemContextMenuServices::shared()
{
    static ItemContextMenuServices desktop;
    return installedServices() ? *installedServices() : desktop;
}

void ItemContextMenuServices::setShared(ItemContextMenuServices* services)
{
    installedServices() = services;
}

void ItemContextMenuServices::installHooks(Hooks hooks)
{
    installedHooks() = std::move(hooks);
}

const ItemContextMenuServices::Hooks& ItemContextMenuServices::hooks()
{
    return installedHooks();
}

Qt::KeyboardModifiers ItemContextMenuServices::modifierFlags()
{
    return PointerState::shared().modifierFlags();
}

bool ItemContextMenuServices::isAppSandboxed()
{
    return Bookmarks::isAppSandboxed();
}

QList<RunningApplication> ItemContextMenuServices::runningApplications()
{
    return RunningApplications::shared().runningApplications();
}

void ItemContextMenuServices::terminateApplication(const RunningApplication& application)
{
    ApplicationTerminator::shared().terminate(application);
}

void ItemContextMenuServices::openURLWithApplication(const QUrl& url, const QString& applicationPath)
{
    const Applications::Result result = Applications::shared().openURLs({url}, applicationPath);
    if (!result.ok())
        SystemLog::log(
            QStringLiteral("Lumarel could not open URL with application: ") + result.errorDescription);
}

std::optional<QString> ItemContextMenuServices::promptClippingText(const DockItem& item)
{
    if (hooks().promptClippingText)
        return hooks().promptClippingText(item);
    return ClippingTextPrompt::run(item);
}

void ItemContextMenuServices::copyTextToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

void ItemContextMenuServices::stopMediaPlayback(const DockItem& item)
{
    if (hooks().stopMediaPlayback)
        hooks().stopMediaPlayback(item);
}

void ItemContextMenuServices::closeVideoPreview(const DockItem& item)
{
    if (hooks().closeVideoPreview)
        hooks().closeVideoPreview(item);
}

void ItemContextMenuServices::exportMedia(const DockItem& item)
{
    if (hooks().exportMedia)
        hooks().exportMedia(item);
}

void ItemContextMenuServices::toggleWebsiteMonitoring(const DockItem& item)
{
    if (hooks().toggleWebsiteMonitoring)
        hooks().toggleWebsiteMonitoring(item);
}

std::optional<QString> ItemContextMenuServices::chooseCustomIconFile(const QString& startFolder)
{
    QFileDialog dialog(nullptr, QStringLiteral("Choose Custom Icon"), startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose Icon"));
    dialog.setNameFilter(
        QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.svg *.ico *.tif *.tiff *.webp)"));
    dialog.setToolTip(QStringLiteral("Choose an icon from your Lumarel library or navigate to another image. "
                                     "Selected images are saved in the library."));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void ItemContextMenuServices::showInvalidIconAlert()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = QStringLiteral("Could Not Use Icon");
    alert.informativeText = QStringLiteral("Choose or paste a valid image.");
    alert.buttons = {QStringLiteral("OK")};
    AlertPresenter::shared().runModal(alert);
}

void ItemContextMenuServices::openSettings()
{
    if (hooks().activateApplication)
        hooks().activateApplication();
    NotificationCenter::shared().post(QStringLiteral("OpenLumarelSettings"));
}

void ItemContextMenuServices::showMiniDockInSettings(
    const QUuid& dockID, MiniDockEditorDestination destination)
{
    if (hooks().showMiniDockInSettings)
        hooks().showMiniDockInSettings(dockID, destination);
    else
        openSettings(); // no editor to select the Mini-Dock in yet: at least the settings come up
}

void ItemContextMenuServices::activateFileViewerSelecting(const QUrl& url)
{
    Workspace::shared().activateFileViewerSelectingURLs({url});
}

void ItemContextMenuServices::openFileViewer(const QUrl& folder)
{
    Workspace::shared().openURL(folder);
}

} // namespace lumarel
