/*
 * Carries out what the entries of an item's menu ask for by passing each request on to the desktop
 * services, a hook or a dialog. Calls to the desktop finish before the method returns, while the
 * text prompt and the icon dialog are shown through one shared dialog holder and deliver their
 * result later through a callback. Hooks reach subsystems the dock views do not know, and an unset
 * hook turns its request into a no-op or, for the settings window, into a false return.
 */
#include "dockview/ItemContextMenuServices.h"

#include "dockview/ApplicationCatalog.h"

#include "dockview/ClippingTextPrompt.h"
#include "platform/AlertPresenter.h"
#include "platform/ApplicationTerminator.h"
#include "platform/Applications.h"
#include "platform/Bookmarks.h"
#include "platform/PointerState.h"
#include "platform/RunningApplications.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>

namespace lumarel {

namespace {

// The class is no QObject and so has no tr() of its own; the fixed context string is what
// translations are looked up under. Text without a translation comes back unchanged.
QString tr(const char* text)
{
    return QCoreApplication::translate("ItemContextMenuServices", text);
}

} // namespace

// The catalogue and the menu targets are kept by reference, so both must outlive this object. The
// hooks are moved in and belong to it.
ItemContextMenuServices::ItemContextMenuServices(
    DesktopServices desktop, ApplicationCatalog& catalog, MenuActionTargetStorage& menuTargets, Hooks hooks)
    : m_desktop(desktop)
    , m_catalog(catalog)
    , m_menuTargets(menuTargets)
    , m_hooks(std::move(hooks))
{ }

ApplicationCatalog& ItemContextMenuServices::applicationCatalog()
{
    return m_catalog;
}

Qt::KeyboardModifiers ItemContextMenuServices::modifierFlags()
{
    return m_desktop.pointer.modifierFlags();
}

bool ItemContextMenuServices::isAppSandboxed()
{
    return Bookmarks::isAppSandboxed();
}

QList<RunningApplication> ItemContextMenuServices::runningApplications()
{
    return m_desktop.runningApplications.runningApplications();
}

void ItemContextMenuServices::terminateApplication(const RunningApplication& application)
{
    m_desktop.terminator.terminate(application);
}

void ItemContextMenuServices::openURLWithApplication(const QUrl& url, const QString& applicationPath)
{
    const Result<void> result = m_desktop.applications.openURLs({url}, applicationPath);
    // A failure ends here in the log; the caller gets no result and the user sees no message.
    if (!result.ok())
        SystemLog::log(QStringLiteral("Lumarel could not open URL with application: ") + result.error());
}

void ItemContextMenuServices::promptClippingText(
    const DockItem& item, std::function<void(std::optional<QString>)> answered)
{
    ClippingTextPrompt::ask(item, m_dialogs, std::move(answered));
}

void ItemContextMenuServices::copyTextToClipboard(const QString& text)
{
    // Without a clipboard the text is dropped silently.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

void ItemContextMenuServices::stopMediaPlayback(const DockItem& item)
{
    // Calling an empty std::function throws, so each hook is tested before its call.
    if (m_hooks.stopMediaPlayback)
        m_hooks.stopMediaPlayback(item);
}

void ItemContextMenuServices::closeVideoPreview(const DockItem& item)
{
    if (m_hooks.closeVideoPreview)
        m_hooks.closeVideoPreview(item);
}

void ItemContextMenuServices::exportMedia(const DockItem& item, std::function<void()> sourceReplaced)
{
    // With no hook set, `sourceReplaced` is dropped uncalled, so callers must not wait for it.
    if (m_hooks.exportMedia)
        m_hooks.exportMedia(item, std::move(sourceReplaced));
}

void ItemContextMenuServices::toggleWebsiteMonitoring(const DockItem& item)
{
    if (m_hooks.toggleWebsiteMonitoring)
        m_hooks.toggleWebsiteMonitoring(item);
}

void ItemContextMenuServices::chooseCustomIconFile(
    const QString& startFolder, std::function<void(std::optional<QString>)> answered)
{
    auto* dialog = new QFileDialog(nullptr, tr("Choose Custom Icon"), startFolder);
    // Limits the choice to a single file that exists, which is why reading the first selected path
    // is enough below.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, tr("Choose Icon"));
    // The filter goes by file name only, so a chosen file can still turn out not to be a readable
    // image.
    dialog->setNameFilter(tr("Images (*.png *.jpg *.jpeg *.gif *.bmp *.svg *.ico *.tif *.tiff *.webp)"));
    dialog->setToolTip(tr("Choose an icon from your Lumarel library or navigate to another image. "
                          "Selected images are saved in the library."));
    // The selection is read from the dialog inside the callback, so the dialog must still exist
    // when its result arrives. Accepting "/a/x.png" answers with that path; a rejected dialog or
    // an empty selection answers with nullopt.
    m_dialogs.show(dialog, [dialog, answered = std::move(answered)](int result) {
        if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            answered(std::nullopt);
        else
            answered(dialog->selectedFiles().constFirst());
    });
}

void ItemContextMenuServices::showInvalidIconAlert()
{
    m_desktop.alerts.presentWarning(tr("Could Not Use Icon"), tr("Choose or paste a valid image."));
}

void ItemContextMenuServices::showGoneAlert(GoneTarget target)
{
    m_desktop.alerts.present(goneTargetAlert(target));
}

bool ItemContextMenuServices::showMiniDockInSettings(
    const QUuid& dockID, MiniDockEditorDestination destination)
{
    if (!m_hooks.showMiniDockInSettings)
        return false;
    m_hooks.showMiniDockInSettings(dockID, destination);
    // True means that the hook was called; the hook returns nothing, so this does not confirm that
    // a window appeared.
    return true;
}

void ItemContextMenuServices::activateFileViewerSelecting(const QUrl& url)
{
    m_desktop.workspace.activateFileViewerSelectingURLs({url});
}

void ItemContextMenuServices::openFileViewer(const QUrl& folder)
{
    m_desktop.workspace.openURL(folder);
}

} // namespace lumarel
