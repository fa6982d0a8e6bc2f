/*
 * Carries out the export, share, import and restore commands of the settings. A command opens a
 * panel or alert without waiting and goes on in a callback, so the store, the selection or this
 * object itself may have changed by the time the answer comes. The callbacks therefore check that
 * the object still exists and, except for a full settings export, fetch what they need from the
 * store only then. Results go to the host as a status text, failures to a warning alert.
 */
#include "settings_ui/SettingsTransferActions.h"

#include "platform/AlertPresenter.h"
#include "platform/RegularFile.h"
#include "platform/Workspace.h"
#include "settings_ui/ImportConfirmation.h"
#include "settings_ui/MiniDockSharing.h"
#include "settings_ui/TransferFileNames.h"
#include "settings_ui/TransferPanelPresenter.h"
#include "store/AtomicFile.h"
#include "store/SettingsStore.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace lumarel {

namespace {

using Panel = TransferPanelPresenter::Panel;

// A function and not a constant, so the text is translated on each call, in the language then
// installed.
QStringList lumarelFilters()
{
    return {QObject::tr("Lumarel files (*.lumarel)")};
}

// The chosen name without its last extension: the share folder is named from what the user typed.
QString baseNameOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the last extension goes: "Work.v2.lumarel" gives "Work.v2". A name whose only dot comes
    // first, such as ".lumarel", is kept whole, since cutting it would leave nothing.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

// The services are held as pointers and used without a null check, except for sharing, which may
// be absent.
SettingsTransferActions::SettingsTransferActions(Services services, Host host, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_host(std::move(host))
{ }

void SettingsTransferActions::showAlert(const QString& title, const QString& message)
{
    m_services.alerts->presentWarning(title, message);
}

QString SettingsTransferActions::defaultMiniDockExportName() const
{
    const std::optional<QUuid> selected = m_host.selectedDockID();
    if (selected) {
        // The selection may name a Mini-Dock that is no longer in the settings; the loop then
        // finds nothing and the general name below is used, as it is without a selection.
        for (const LumarelConfig& dock : m_services.settingsStore->settings().docks) {
            if (dock.id == *selected)
                return sanitizedMiniDockFileName(dock.name);
        }
    }
    return QStringLiteral("Lumarel Mini-Docks");
}

void SettingsTransferActions::exportSettings()
{
    SettingsStore& store = *m_services.settingsStore;
    // Prepared before the panel opens, so a failure is told before the user picks a place. The
    // file holds the settings as they were at this moment, even if they change while the panel is
    // open.
    const StoreResult<QByteArray> data = store.exportSettingsData();
    if (!data) {
        showAlert(tr("Export Failed"),
            tr("Lumarel could not prepare settings for export.") + QStringLiteral("\n\n")
                + data.error().message);
        return;
    }
    Panel panel;
    panel.kind = Panel::Kind::saveFile;
    panel.title = tr("Export Settings");
    panel.proposedName = store.makeBackupFileName();
    panel.defaultSuffix = QStringLiteral("lumarel");
    panel.nameFilters = lumarelFilters();
    // The bytes travel inside the callback. Capturing the bare this pointer is allowed here
    // because openPanel() runs the callback only while the object exists.
    openPanel(panel, [this, bytes = data.value()](const TransferPanelPresenter::PanelResult& chosen) {
        const StoreResult<void> written = AtomicFile::write(chosen.path, bytes, false);
        if (!written) {
            showAlert(tr("Export Failed"),
                tr("Lumarel could not export settings.") + QStringLiteral("\n\n") + written.error().message);
            return;
        }
        m_host.showTransferStatus(tr("Settings exported"));
        // Reached only after a successful write, so the file manager is not sent to a file that
        // was not made.
        m_services.workspace->activateFileViewerSelectingURLs({QUrl::fromLocalFile(chosen.path)});
    });
}

void SettingsTransferActions::openPanel(
    const Panel& panel, std::function<void(const TransferPanelPresenter::PanelResult&)> chosen)
{
    // Without waiting, like the alerts: the program goes on while the panel is open. A cancelled panel
    // does nothing; an answer that comes after this object is gone is dropped.
    m_services.panels->openPanel(panel,
        [self = QPointer<SettingsTransferActions>(this), chosen = std::move(chosen)](
            std::optional<TransferPanelPresenter::PanelResult> result) {
            // An empty path counts as cancelled. Callbacks given to this method can rely on a
            // living object and a non-empty path.
            if (self && result && !result->path.isEmpty())
                chosen(*result);
        });
}

void SettingsTransferActions::exportOrShareSelectedMiniDock(Qt::KeyboardModifiers modifiers)
{
    // Needed even for the variant that handles all Mini-Docks: without a selection the modifiers
    // are not looked at.
    const std::optional<QUuid> selected = m_host.selectedDockID();
    if (!selected)
        return;
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    // All three modifiers must be held. Masking first means that further flags, such as the keypad
    // one, do not get in the way.
    if ((modifiers & all) == all) {
        exportOrShareAllMiniDocks();
        return;
    }
    Panel panel;
    panel.kind = Panel::Kind::saveFile;
    panel.title = tr("Export or Share Mini-Dock");
    panel.message = tr("Choose an action and destination. Share creates a folder containing the Mini-Dock "
                       "and preview images.");
    panel.proposedName = defaultMiniDockExportName() + QStringLiteral(".lumarel");
    panel.defaultSuffix = QStringLiteral("lumarel");
    panel.nameFilters = lumarelFilters();
    panel.accessoryLabel = tr("Action:");
    panel.accessoryAccessibleName = tr("Mini-Dock action");
    // The order matters: the callback takes index 0 as export and 1 as share.
    panel.accessoryChoices = {tr("Export Mini-Dock"), tr("Share Mini-Dock with Previews")};
    // The id is captured now, so the command stays with this Mini-Dock even if another one is
    // selected while the panel is open.
    openPanel(panel, [this, dockID = *selected](const TransferPanelPresenter::PanelResult& chosen) {
        if (chosen.accessoryIndex == 1) {
            shareSelected(dockID, chosen.path);
            return;
        }
        // An index that is neither of the two choices does nothing, so that no file is written on
        // an unclear answer.
        if (chosen.accessoryIndex != 0)
            return;
        // Deleted while the panel was open: an empty package is no export of it, and nothing is written.
        const QList<LumarelConfig>& docks = m_services.settingsStore->settings().docks;
        if (std::none_of(
                docks.cbegin(), docks.cend(), [&](const LumarelConfig& dock) { return dock.id == dockID; })) {
            showAlert(tr("Export Failed"), tr("Mini dock could not be found."));
            return;
        }
        const StoreResult<QByteArray> data = m_services.settingsStore->exportMiniDocksData({dockID});
        // A failed export is passed on as if the write had failed, so that one check below reports
        // both. Nothing is written in that case.
        const StoreResult<void> written
            = data ? AtomicFile::write(chosen.path, data.value(), false) : StoreResult<void>(data.error());
        if (!written) {
            showAlert(tr("Export Failed"), written.error().message);
            return;
        }
        m_host.showTransferStatus(tr("Mini-Dock exported"));
        m_services.workspace->activateFileViewerSelectingURLs({QUrl::fromLocalFile(chosen.path)});
    });
}

void SettingsTransferActions::shareSelected(const QUuid& dockID, const QString& chosenPath)
{
    if (!m_services.sharing) {
        showAlert(tr("Share Failed"),
            tr("Lumarel could not share the Mini-Dock because AppDelegate is unavailable."));
        return;
    }
    // The chosen path is not written to but taken apart: "/home/u/Docks/Work.lumarel" gives the
    // parent folder "/home/u/Docks" and the share name "Work". The last argument asks for the new
    // folder to be shown.
    const StoreResult<MiniDockSharing::Result> shared = m_services.sharing->shareMiniDock(
        dockID, QFileInfo(chosenPath).absolutePath(), baseNameOf(chosenPath), true);
    if (!shared) {
        showAlert(tr("Share Failed"), shared.error().message);
        return;
    }
    // The user is told when something was left out, as the shared copy then differs from the
    // Mini-Dock on screen.
    m_host.showTransferStatus(shared.value().removedPrivateData
            ? tr("Mini-Dock shared without its bookmarks and environment values")
            : tr("Mini-Dock shared"));
}

void SettingsTransferActions::exportOrShareAllMiniDocks()
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Export or share all Mini-Docks?");
    alert.informativeText
        = tr("Choose whether to export each Mini-Dock or create share folders with preview images.");
    // The answer is a position in this list: 0 exports and 1 shares. Cancel and any other value do
    // nothing.
    alert.buttons = {tr("Export All…"), tr("Share All…"), tr("Cancel")};
    presentFor(this, *m_services.alerts, alert, [this](int answer) {
        if (answer == 0)
            exportAllMiniDocks();
        else if (answer == 1)
            shareAll();
    });
}

void SettingsTransferActions::shareAll()
{
    // Checked before the panel opens, so the user is not asked for a folder that could not be
    // used.
    if (!m_services.sharing) {
        showAlert(tr("Share Failed"),
            tr("Lumarel could not share the Mini-Docks because AppDelegate is unavailable."));
        return;
    }
    Panel panel;
    panel.kind = Panel::Kind::chooseFolder;
    panel.title = tr("Select Folder for Shared Mini-Docks");
    panel.message = tr("Choose the folder where Lumarel should create folders for all mini-docks.");
    // The Mini-Docks shared are those there when the folder is chosen. A cancelled folder panel shares
    // nothing but ends the share without an error, so the status appears then too.
    m_services.panels->openPanel(panel,
        [self = QPointer<SettingsTransferActions>(this)](
            std::optional<TransferPanelPresenter::PanelResult> chosen) {
            if (!self)
                return;
            // This panel bypasses the openPanel() helper, which would drop a cancelled answer
            // silently. That is why the callback tests the object and the path itself.
            if (!chosen || chosen->path.isEmpty()) {
                self->m_host.showTransferStatus(tr("All Mini-Docks shared"));
                return;
            }
            const StoreResult<MiniDockSharing::Result> shared
                = self->m_services.sharing->shareAllMiniDocks(chosen->path);
            if (!shared) {
                self->showAlert(tr("Share Failed"), shared.error().message);
                return;
            }
            self->m_host.showTransferStatus(shared.value().removedPrivateData
                    ? tr("All Mini-Docks shared without their bookmarks and environment values")
                    : tr("All Mini-Docks shared"));
        });
}

void SettingsTransferActions::exportAllMiniDocks()
{
    Panel panel;
    panel.kind = Panel::Kind::chooseFolder;
    panel.title = tr("Choose Export Folder");
    panel.prompt = tr("Export");
    panel.message
        = tr("Choose a folder where Lumarel should export each Mini-Dock as a separate .lumarel file.");
    openPanel(panel, [this](const TransferPanelPresenter::PanelResult& chosen) {
        SettingsStore& store = *m_services.settingsStore;
        // A copy of the list, so the loop and the count below refer to the same Mini-Docks
        // whatever happens to the store's own list.
        const QList<LumarelConfig> docks = store.settings().docks;
        for (const LumarelConfig& dock : docks) {
            const StoreResult<QByteArray> data = store.exportMiniDocksData({dock.id});
            // Worked out inside the loop, when the earlier files have already been written. Two
            // Mini-Docks with the same name would otherwise aim at the same path.
            const QString target = uniqueExportFilePath(
                chosen.path, sanitizedMiniDockFileName(dock.name) + QStringLiteral(".lumarel"));
            const StoreResult<void> written
                = data ? AtomicFile::write(target, data.value(), false) : StoreResult<void>(data.error());
            // The first failure ends the export. Files written before it stay in the folder, and
            // no status is shown.
            if (!written) {
                showAlert(tr("Export Failed"),
                    tr("Lumarel could not export all Mini-Docks.") + QStringLiteral("\n\n")
                        + written.error().message);
                return;
            }
        }
        const qsizetype count = docks.size();
        // One gives "Exported 1 Mini-Dock", while 0 and 3 take the plural "s".
        m_host.showTransferStatus(tr("Exported ") + QString::number(count) + tr(" Mini-Dock")
            + (count == 1 ? QString() : QStringLiteral("s")));
    });
}

void SettingsTransferActions::chooseImportFile()
{
    Panel panel;
    panel.kind = Panel::Kind::openFile;
    panel.title = tr("Import Lumarel Settings or Mini-Dock");
    panel.prompt = tr("Choose");
    panel.nameFilters = {tr("Lumarel settings or Mini-Docks (*.lumarel *.json)")};
    openPanel(panel, [this](const TransferPanelPresenter::PanelResult& chosen) {
        // Runs on by itself: the file is read and checked on a worker thread.
        QCoro::Task<> task = importTransferFile(chosen.path);
        Q_UNUSED(task);
    });
}

void SettingsTransferActions::importFailed(const QString& description)
{
    showAlert(tr("Import Failed"),
        tr("Lumarel could not import that file.") + QStringLiteral("\n\n") + description);
}

// The path is taken by value because the coroutine goes on after its caller has returned; a
// reference could dangle after the first suspension.
QCoro::Task<> SettingsTransferActions::importTransferFile(QString path)
{
    // Has to be taken before the wait, since this object may be destroyed during it. No member may
    // be touched after the wait until the check below has passed.
    QPointer<SettingsTransferActions> self(this);
    SettingsStore::ImportFile file = co_await SettingsStore::readImportFile(path);
    if (!self)
        co_return;
    // Two separate failures: the file could not be read, or it was read and its content was not
    // accepted. The content is looked at only once the read has succeeded.
    if (!file.read) {
        importFailed(file.read.reason);
        co_return;
    }
    if (!*file.content) {
        importFailed(file.content->error().message);
        co_return;
    }
    SettingsStore::ImportContent content = std::move(*file.content).value();
    const std::optional<int> dockCount = content.dockCount();
    // A full settings file carries its Mini-Docks inside the settings, a Mini-Dock file in a list
    // of its own. This is a reference into content, so the question has to be built before content
    // is moved away below.
    const QList<LumarelConfig>& docksInFile = content.settings ? content.settings->docks : content.docks;
    const Alert question = ImportConfirmation::make(docksInFile, dockCount);
    // Keeps the content alive until the answer comes; sharing it also leaves the callback
    // copyable, whatever the content is.
    auto held = std::make_shared<SettingsStore::ImportContent>(std::move(content));
    // Asked without waiting: the store is read again once the answer comes, whatever changed meanwhile.
    presentFor(this, *m_services.alerts, question, [this, held](int answer) {
        // Only the first button imports. Any other answer drops the content and leaves the store
        // as it is.
        if (answer != 0)
            return;
        // The store keeps a backup of the settings it replaces and imports nothing when it cannot.
        SettingsStore& store = *m_services.settingsStore;
        // Moves the content out, so it can be used for one import only.
        const StoreResult<std::optional<int>> imported = store.importContent(std::move(*held));
        if (!imported) {
            importFailed(imported.error().message);
            return;
        }
        const QList<LumarelConfig>& docks = store.settings().docks;
        // No count means that whole settings were imported. The old selection may name a Mini-Dock
        // that is gone, so the first one is selected, or none if the list is empty.
        if (!imported.value()) {
            m_host.setSelectedDockID(docks.isEmpty() ? std::nullopt : std::optional<QUuid>(docks.first().id));
            m_host.showTransferStatus(tr("Settings imported"));
            return;
        }
        const int added = *imported.value();
        // Selects the last Mini-Dock in the list. With nothing added the selection stays as it
        // was, and the status reports 0.
        if (added > 0 && !docks.isEmpty())
            m_host.setSelectedDockID(docks.last().id);
        m_host.showTransferStatus(QString::number(added) + tr(" Mini-Dock(s) imported"));
    });
}

void SettingsTransferActions::restoreFromBackup()
{
    SettingsStore& store = *m_services.settingsStore;
    const StoreResult<QList<SettingsBackupInfo>> backups = store.listBackups();
    // A failure to list the backups and an empty list are told apart, because having no backups
    // yet is not an error.
    if (!backups) {
        showAlert(tr("Restore Failed"), backups.error().message);
        return;
    }
    if (backups.value().isEmpty()) {
        showAlert(tr("No Backups Found"), tr("Lumarel has not created any automatic settings backups yet."));
        return;
    }
    // Same order as the backups, because the answer comes back as a position in this list.
    QStringList names;
    for (const SettingsBackupInfo& backup : backups.value())
        names.append(backup.name);
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Restore Lumarel Backup");
    alert.informativeText = tr("Choose a backup to restore. This will replace the current Lumarel settings.");
    alert.buttons = {tr("Restore"), tr("Cancel")};
    // The callback keeps the list that was shown, so the chosen position still means the same
    // backup if others are added or removed while the question is open.
    m_services.panels->openChoiceAlert(alert, names,
        [self = QPointer<SettingsTransferActions>(this), listed = backups.value()](
            TransferPanelPresenter::ChoiceResult answer) {
            if (!self || answer.button != 0)
                return;
            // The position must lie within the list: with 4 backups, 0 to 3 are accepted, while -1
            // or 4 lead to the message. An entry without an id is turned down too, as the restore
            // goes by id and not by name.
            if (answer.choice < 0 || answer.choice >= listed.size()
                || listed.at(answer.choice).id.isEmpty()) {
                self->showAlert(
                    tr("Restore Failed"), tr("Lumarel could not determine which backup was selected."));
                return;
            }
            // The store backs up the current settings first and restores nothing when it cannot (a backup
            // removed while the question was open included).
            const StoreResult<std::optional<int>> restored
                = self->m_services.settingsStore->restoreBackup(listed.at(answer.choice).id);
            if (!restored) {
                self->showAlert(tr("Restore Failed"), restored.error().message);
                return;
            }
            self->m_host.showTransferStatus(tr("Backup restored"));
        });
}

} // namespace lumarel
