#pragma once

#include "docks/GoneTargetAlert.h"
#include "dockview/MiniDockEditorDestination.h"
#include "model/DockItem.h"
#include "platform/DesktopServices.h"
#include "platform/RunningApplications.h"
#include "platform/ShownDialogs.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <Qt>

#include <functional>
#include <optional>

namespace lumarel {

class AlertPresenter;
class ApplicationCatalog;
class ApplicationTerminator;
class Applications;
class MenuActionTargetStorage;
class PointerState;
class Workspace;

// What an item's menu does outside the panel: the desktop, the program's other windows and the item
// services. The program builds one and hands it to the dock views; tests use their own. Main thread only.
class ItemContextMenuServices
{
public:
    // Services of subsystems above the dock views, wired where the program builds its objects. Unset
    // ones do nothing.
    struct Hooks
    {
        std::function<void(const DockItem& item)> stopMediaPlayback;
        std::function<void(const DockItem& item)> closeVideoPreview;
        // `sourceReplaced`: the clip took the place of the item's own file.
        std::function<void(const DockItem& item, std::function<void()> sourceReplaced)> exportMedia;
        // Switches the web-page monitoring of a URL item over and stores the item.
        std::function<void(const DockItem& item)> toggleWebsiteMonitoring;
        // The settings window on a Mini-Dock (through the application delegate, when there is one).
        std::function<void(const QUuid& dockID, MiniDockEditorDestination destination)>
            showMiniDockInSettings;
    };

    // `menuTargets` keeps the targets of a menu while it is shown.
    ItemContextMenuServices(DesktopServices desktop, ApplicationCatalog& catalog,
        MenuActionTargetStorage& menuTargets, Hooks hooks = {});
    virtual ~ItemContextMenuServices() = default;

    // The modifier keys held right now.
    virtual Qt::KeyboardModifiers modifierFlags();
    virtual bool isAppSandboxed();
    virtual QList<RunningApplication> runningApplications();
    // Asks the application to quit: each of its windows is asked to close.
    virtual void terminateApplication(const RunningApplication& application);
    virtual void openURLWithApplication(const QUrl& url, const QString& applicationPath);
    // Which applications open an address, and their names and icons.
    virtual ApplicationCatalog& applicationCatalog();
    // The clipping editor, shown without waiting: `answered` gets the new text, or nothing when cancelled.
    virtual void promptClippingText(
        const DockItem& item, std::function<void(std::optional<QString>)> answered);
    virtual void copyTextToClipboard(const QString& text);
    virtual void stopMediaPlayback(const DockItem& item);
    virtual void closeVideoPreview(const DockItem& item);
    // The save panel export; `sourceReplaced` is called when the clip has taken the place of its file.
    virtual void exportMedia(const DockItem& item, std::function<void()> sourceReplaced);
    virtual void toggleWebsiteMonitoring(const DockItem& item);
    // A file dialog starting in `startFolder`, shown without waiting: `answered` gets the picture file
    // chosen, nothing when cancelled.
    virtual void chooseCustomIconFile(
        const QString& startFolder, std::function<void(std::optional<QString>)> answered);
    // "Could Not Use Icon".
    virtual void showInvalidIconAlert();
    // What an answered prompt was for has gone meanwhile.
    virtual void showGoneAlert(GoneTarget target);
    // False when there is no settings window to show the Mini-Dock in: the menu then asks for the
    // settings window alone.
    virtual bool showMiniDockInSettings(const QUuid& dockID, MiniDockEditorDestination destination);
    // A file-manager window with the item selected, or one showing the folder.
    virtual void activateFileViewerSelecting(const QUrl& url);
    virtual void openFileViewer(const QUrl& folder);

    const Hooks& hooks() const { return m_hooks; }
    MenuActionTargetStorage& menuTargets() const { return m_menuTargets; }

private:
    DesktopServices m_desktop;
    ApplicationCatalog& m_catalog;
    MenuActionTargetStorage& m_menuTargets;
    Hooks m_hooks;
    // Closed unanswered when the services go: their answers would reach services already gone.
    ShownDialogs m_dialogs;
};

} // namespace lumarel
