/*
 * Carries out the commands of an item's row in the Mini-Dock editor. Simple commands wrap the item
 * in an `ItemEdit` and send it to the store; others pass it to a hook that opens a sheet or runs a
 * service. Commands that wait for a dialog or panel keep ids or a guarded pointer, and look the
 * item up again when the answer arrives, since it may have been changed or deleted by then.
 * `storeAnswer` is the path for typed answers and icons: it reports a vanished item and brings the
 * editor's working copy up to date.
 */
#include "editor/DockEditorItemCommands.h"

#include "dockview/ClippingTextPrompt.h"
#include "editor/DockItemFolderWriter.h"
#include "editor/EditorLinkDialog.h"
#include "launcher/CustomIconFolder.h"
#include "launcher/IconImageDecoder.h"
#include "model/ItemRules.h"
#include "platform/AddPanelFolderMemory.h"
#include "platform/Bookmarks.h"
#include "platform/FileDialogPresenter.h"
#include "platform/RequiredService.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"
#include "store/SettingsStore.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

namespace lumarel {

namespace {

// Files and folders are remembered separately, and kinds that no panel chooses leave the memory
// untouched.
void rememberFolderForKind(AddPanelFolderMemory folders, const QString& path, DockItemKind kind)
{
    // The kind counts as well as the disk: an application bundle is a directory, but with kind
    // `application` this is false, and the bundle is remembered as a file would be.
    const bool isDirectory = QFileInfo(path).isDir() && kind == DockItemKind::folder;
    switch (kind) {
    case DockItemKind::application:
    case DockItemKind::file:
    case DockItemKind::media:
        folders.rememberFileFolder(path, isDirectory);
        break;
    case DockItemKind::folder:
        folders.rememberFolder(path, isDirectory);
        break;
    default:
        break;
    }
}

} // namespace

// Checks the four sheet hooks, then gives the two prompts and the clipboard a default where the
// caller set none. Hooks that are neither checked nor defaulted here are tested where they are
// used.
DockEditorItemCommands::DockEditorItemCommands(
    DockEditorCommandContext context, Services services, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_services(std::move(services))
{
    // The item sheets, wired once by the program.
    const char* owner = "The Mini-Dock editor's item commands";
    // The loop holds pointers to the hooks, so that an empty function can be turned into the null
    // pointer that `requireService` checks for.
    for (const auto& [hook, name] : {std::pair {&m_services.editAppleScriptItem, "AppleScript editor"},
             std::pair {&m_services.editShellScriptItem, "shell script editor"},
             std::pair {&m_services.editGrepSearchItem, "Lumarel Search editor"},
             std::pair {&m_services.editMediaItem, "media item editor"}})
        requireService(*hook ? hook : nullptr, owner, name);
    // The current title and target are passed along as the dialog's starting values.
    if (!m_services.promptEditURL)
        m_services.promptEditURL = [this](const DockItem& item, QWidget* parent,
                                       std::function<void(std::optional<NamedLink>)> answered) {
            EditorLinkDialog::prompt<NamedLink>(EditorLinkDialog::editURLTexts(), parent, m_dialogs,
                std::move(answered), item.title, item.target);
        };
    if (!m_services.promptClippingText)
        m_services.promptClippingText
            = [this](const DockItem& item, QWidget*, std::function<void(std::optional<QString>)> answered) {
                  ClippingTextPrompt::ask(item, m_dialogs, std::move(answered));
              };
    if (!m_services.copyToClipboard)
        m_services.copyToClipboard = [](const QString& text) {
            if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                clipboard->clear();
                clipboard->setText(text);
            }
        };
}

// Looks among the Mini-Dock's own items only, not inside the `childItems` of folders. Prefers the
// store's copy and falls back to the editor's, so an item can be found here although the store has
// lost the Mini-Dock.
std::optional<DockItem> DockEditorItemCommands::currentTopLevelItem(
    const QUuid& id, LumarelConfig* dock) const
{
    const LumarelConfig config = m_context.storedElseEditableDock();
    // Filled before the search, so the caller gets the Mini-Dock even when the item is not found.
    if (dock)
        *dock = config;
    for (const DockItem& item : config.items)
        if (item.id == id)
            return item;
    return std::nullopt;
}

// The strict lookup for late answers: unlike `currentTopLevelItem` it never falls back to the
// working copy, and it finds nothing once the editor has moved on to another Mini-Dock.
std::optional<DockItem> DockEditorItemCommands::storedItem(const QUuid& dockID, const QUuid& itemID) const
{
    if (!m_context.stillEditing(dockID))
        return std::nullopt;
    // `stillEditing` has just established that the store holds this Mini-Dock, which is what
    // allows the dereference below without a test.
    const std::optional<LumarelConfig> dock = m_context.storedEditedDock();
    for (const DockItem& item : dock->items)
        if (item.id == itemID)
            return item;
    return std::nullopt;
}

// Opens a panel on behalf of an item and calls `chosen` with the item as it is stored when the
// answer comes, not as it was when the panel opened. `chosen` is not called after a cancel or when
// the item has gone.
void DockEditorItemCommands::chooseForItem(const FileDialogPresenter::OpenPanel& panel, const DockItem& item,
    std::function<void(const DockItem& current, const QString& path)> chosen)
{
    // The Mini-Dock's id is captured now, while the panel opens. If the editor switches from
    // Mini-Dock A to B meanwhile, the answer still names A, `storedItem` finds nothing, and B
    // stays unchanged.
    showOpenPanelFor(this, *m_context.fileDialogs, panel,
        [this, dockID = m_context.miniDockID(), itemID = item.id, chosen](const QStringList& paths) {
            if (paths.isEmpty())
                return;
            if (const std::optional<DockItem> current = storedItem(dockID, itemID))
                chosen(*current, paths.constFirst());
        });
}

// Addresses the edit to the Mini-Dock being edited at this moment, so an edit meant for the
// present one has to be built before any waiting.
ItemEdit DockEditorItemCommands::itemEdit(ItemEdit::Kind kind, const DockItem& item) const
{
    return {kind, m_context.miniDockID(), item};
}

// The result tells whether the store took the edit. One-click commands ignore it; `storeAnswer`
// needs it.
bool DockEditorItemCommands::send(const ItemEdit& edit)
{
    return m_context.store->applyItemEdit(edit);
}

// Stores what the user entered in a dialog, or shows the alert for `gone` when there is nothing
// left to store it in.
void DockEditorItemCommands::storeAnswer(const ItemEdit& edit, GoneTarget gone)
{
    // The Mini-Dock may have gone as well as the item: the editor then still shows its last copy, and
    // the store refuses the edit.
    if (!currentTopLevelItem(edit.item.id) || !send(edit)) {
        m_context.showGone(gone);
        return;
    }
    // The working copy is replaced by the store's version, which contains this edit along with
    // whatever else has changed there.
    if (std::optional<LumarelConfig> stored = m_context.storedEditedDock())
        m_context.updateEditableDock(*stored);
}

// ---- Open and edit

void DockEditorItemCommands::openEditorItem(const DockItem& item)
{
    // Files and links open through the workspace, separators do nothing, and unsupported items
    // explain themselves. The kinds not listed go to the program's launcher by way of `default`,
    // so a newly added kind ends up there too.
    switch (item.kind) {
    case DockItemKind::application:
    case DockItemKind::file:
    case DockItemKind::folder:
        if (m_context.workspace)
            m_context.workspace->openURL(targetFileURL(item));
        return;
    case DockItemKind::url: {
        // Strict parsing refuses a malformed address where the tolerant default would repair it: a
        // raw space in the path leads to the alert and is not turned into %20.
        const QUrl url(item.target, QUrl::StrictMode);
        if (!url.isValid() || item.target.isEmpty()) {
            m_context.showAlert(
                tr("Invalid URL"), tr("Lumarel could not open this item because its URL is invalid."));
            return;
        }
        if (m_context.workspace)
            m_context.workspace->openURL(url);
        return;
    }
    case DockItemKind::separator:
        return;
    case DockItemKind::unsupported:
        m_context.showAlert(tr("Unsupported Item"),
            tr("This item was created by a newer version of Lumarel and cannot be opened by this build."));
        return;
    default:
        if (m_services.openItem)
            m_services.openItem(item);
        return;
    }
}

void DockEditorItemCommands::beginInlineRename(const DockItem& item)
{
    if (m_services.beginInlineRename)
        m_services.beginInlineRename(item);
}

void DockEditorItemCommands::copyClippingToClipboard(const DockItem& item)
{
    // Returns before the clipboard is touched, so an empty clipping does not wipe what the user
    // had copied.
    if (item.target.isEmpty())
        return;
    m_services.copyToClipboard(item.target);
}

void DockEditorItemCommands::editAppleScriptItem(const DockItem& item)
{
    // The AppleScript, shell script and search commands each check the kind first, so a call with
    // another item opens no sheet.
    if (item.kind != DockItemKind::appleScript)
        return;
    m_services.editAppleScriptItem(item);
}

// Takes the item by value, because the coroutine may go on after the caller's item is gone.
QCoro::Task<> DockEditorItemCommands::reloadAppleScriptItem(DockItem item)
{
    if (!m_services.reloadAppleScriptItem)
        co_return;
    // These commands can be destroyed while the reload is suspended. The guarded pointer is tested
    // before the first use of `this` afterwards, and a reload without a result changes nothing.
    const QPointer<DockEditorItemCommands> self(this);
    const std::optional<DockItem> updated = co_await m_services.reloadAppleScriptItem(item);
    if (self && updated)
        send(itemEdit(ItemEdit::Kind::replace, *updated));
}

void DockEditorItemCommands::editShellScriptItem(const DockItem& item)
{
    if (item.kind != DockItemKind::shellScript)
        return;
    m_services.editShellScriptItem(item);
}

void DockEditorItemCommands::editGrepSearchItem(const DockItem& item)
{
    if (item.kind != DockItemKind::grepSearch)
        return;
    m_services.editGrepSearchItem(item);
}

void DockEditorItemCommands::editItemInAutomator(const DockItem& item)
{
    if (m_services.editInAutomator)
        m_services.editInAutomator(item);
}

void DockEditorItemCommands::toggleAutoFolderMode(const DockItem& item)
{
    // Only the kind of change is sent; the new state is left to the store, so an outdated `item`
    // in the open menu does not decide it.
    send(itemEdit(ItemEdit::Kind::toggleAutomationFolder, item));
}

void DockEditorItemCommands::toggleBBEditProjectFolderMode(const DockItem& item)
{
    send(itemEdit(ItemEdit::Kind::toggleBBEditProjectFolder, item));
}

void DockEditorItemCommands::revealItemInFinder(const DockItem& item)
{
    if (m_context.workspace)
        m_context.workspace->activateFileViewerSelectingURLs({targetFileURL(item)});
}

void DockEditorItemCommands::refreshItemIcon(const DockItem& item)
{
    send(itemEdit(ItemEdit::Kind::refreshFavicon, item));
}

void DockEditorItemCommands::editMediaItem(const DockItem& item)
{
    m_services.editMediaItem(item);
}

void DockEditorItemCommands::exportMediaItem(const DockItem& item)
{
    // The edit below is built when the export starts and thus names the Mini-Dock of that moment,
    // whichever one the editor shows when the export ends.
    if (!m_services.exportMediaItem)
        return;
    // A clip that took the place of its own file is the whole file now: its range goes, also when this
    // editor has closed meanwhile.
    m_services.exportMediaItem(item,
        [store = QPointer<SettingsStore>(m_context.store),
            edit = itemEdit(ItemEdit::Kind::wholeMediaFile, item)] {
            if (store)
                store->applyItemEdit(edit);
        });
}

void DockEditorItemCommands::insertSeparatorNextToItem(const DockItem& item, bool below)
{
    // The edit carries the neighbouring item as its anchor, not the separator; `below` picks the
    // side.
    ItemEdit separator = itemEdit(ItemEdit::Kind::insertSeparator, item);
    separator.below = below;
    send(separator);
}

void DockEditorItemCommands::removeEditorItem(const DockItem& item)
{
    send(itemEdit(ItemEdit::Kind::remove, item));
}

// ---- Dialogs

void DockEditorItemCommands::editURLItem(const DockItem& item)
{
    if (item.kind != DockItemKind::url)
        return;
    // The prompt may be answered after these commands are gone, hence the guarded pointer. An
    // absent value means that nothing was answered, and nothing is stored.
    m_services.promptEditURL(item, m_context.parentWidget(),
        [self = QPointer<DockEditorItemCommands>(this), item](const std::optional<NamedLink>& typed) {
            if (self && typed)
                self->storeEditedURL(item, *typed);
        });
}

void DockEditorItemCommands::storeEditedURL(const DockItem& item, const NamedLink& typed)
{
    // An empty result needs no further message: a blank link is dropped silently, and `usableLink`
    // has already shown the alert for an invalid one.
    const std::optional<TypedLink> link = m_context.usableLink(typed);
    if (!link)
        return;
    ItemEdit linked = itemEdit(ItemEdit::Kind::setLink, item);
    linked.title = link->title;
    linked.text = link->target;
    storeAnswer(linked, GoneTarget::urlItem);
}

void DockEditorItemCommands::editClippingItem(const DockItem& item)
{
    m_services.promptClippingText(item, m_context.parentWidget(),
        [self = QPointer<DockEditorItemCommands>(this), item](const std::optional<QString>& text) {
            // Only an absent text is skipped. An empty one was really entered and is stored, so a
            // clipping can be cleared.
            if (self && text)
                self->storeClippingText(item, *text);
        });
}

void DockEditorItemCommands::storeClippingText(const DockItem& item, const QString& text)
{
    ItemEdit clipping = itemEdit(ItemEdit::Kind::setClippingText, item);
    clipping.text = text;
    storeAnswer(clipping, GoneTarget::clipping);
}

// Tries first to renew the bookmark without asking. When that fails, the user picks the item again
// in a panel, and the stored item is linked to the chosen path.
void DockEditorItemCommands::refreshItemBookmark(const DockItem& item)
{
    // The row's copy may be outdated, so the current item is used where there is one.
    const DockItem current = currentTopLevelItem(item.id).value_or(item);
    const QString title = current.title;
    BookmarkRefreshAttemptResult result = DockItem::refreshBookmark(current);
    if (result) {
        // The title is put back after the refresh, so an item the user has renamed keeps its name
        // whatever the refresh returns; relinking below does the same.
        result->title = title;
        send(itemEdit(ItemEdit::Kind::replace, *result));
        return;
    }

    FileDialogPresenter::OpenPanel panel;
    panel.message = tr("Select the same item again to refresh its bookmark.");
    const bool files = current.kind == DockItemKind::application || current.kind == DockItemKind::file
        || current.kind == DockItemKind::media;
    // The two flags exclude each other: a folder item can be relinked to a folder only, an
    // application, file or media item to a file or package only.
    panel.canChooseFiles = files;
    panel.canChooseDirectories = current.kind == DockItemKind::folder;
    // Packages are directories on disk, so the panel is told which ones to accept as files; for an
    // application that is `app` alone.
    if (files)
        panel.packageExtensions = current.kind == DockItemKind::application
            ? QStringList {QStringLiteral("app")}
            : packageExtensions();
    panel.directory = DockItem::relinkPanelStartDirectory(current, m_context.addPanelFolders()).toLocalFile();
    if (current.kind == DockItemKind::media)
        panel.nameFilters = {current.mediaContentKind == MediaContentKind::video
                ? tr("Movies (*.mp4 *.m4v *.mov *.mkv *.webm *.avi *.ogv)")
                : tr("Audio (*.mp3 *.m4a *.aac *.wav *.aiff *.aif *.flac *.ogg *.oga *.opus)")};
    else if (current.kind == DockItemKind::application)
        panel.nameFilters = {tr("Applications (*.desktop *.app)")};
    chooseForItem(panel, current, [this](const DockItem& chosenFor, const QString& path) {
        // Made before anything is remembered or stored: if it fails, the item keeps its old link
        // and the folder memory its old entry.
        const BookmarkDataResult bookmark = DockItem::makeBookmarkData(QUrl::fromLocalFile(path));
        if (!bookmark) {
            m_context.showAlert(tr("Could not create bookmark"), bookmark.error());
            return;
        }
        rememberFolderForKind(m_context.addPanelFolders(), path, chosenFor.kind);
        DockItem relinked = DockItem::relinked(chosenFor, QUrl::fromLocalFile(path), bookmark.value());
        relinked.title = chosenFor.title;
        send(itemEdit(ItemEdit::Kind::replace, relinked));
    });
}

// Lets the user pick an image, stores it as the item's icon in PNG form, and keeps a copy of the
// file in the icon library.
void DockEditorItemCommands::chooseCustomIcon(const DockItem& item)
{
    FileDialogPresenter::OpenPanel panel;
    panel.title = tr("Choose Custom Icon");
    panel.prompt = tr("Choose Icon");
    panel.message
        = tr("Choose an icon from your Lumarel library or navigate to another image. Selected images "
             "are saved in the library.");
    panel.nameFilters
        = {tr("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.icns *.svg *.ico)")};
    // The library folder is a convenience here: without it the panel still opens, just with no
    // starting directory set.
    const Result<QString> folder = CustomIconFolder::ensureCustomIconFolder();
    if (folder.ok())
        panel.directory = folder.value();
    // The item is looked up again only when the icon is set: an image chosen for an item deleted meanwhile
    // is still kept in the library, and the user is told why the icon went nowhere.
    showOpenPanelFor(this, *m_context.fileDialogs, panel, [this, itemID = item.id](const QStringList& paths) {
        if (paths.isEmpty())
            return;
        const QString& path = paths.constFirst();
        // Access that was started has to be stopped again, and only if it was started. Both ways
        // out after this line do so, and a new early return would have to as well.
        const bool accessing = Bookmarks::startAccessingSecurityScopedResource(path);
        // Through the icon decoder: the file may be anything, and its size is checked before decoding.
        const std::optional<QImage> image = IconImageDecoder::decodeFile(path);
        // A file that cannot be decoded and an image that cannot be encoded both end as an empty
        // value and share the alert below.
        const std::optional<QString> value
            = image ? CustomIconFolder::encodeIconImageAsPNGBase64(*image) : std::nullopt;
        if (!value) {
            m_context.showAlert(tr("Could Not Use Icon"), tr("Choose a valid image."));
            if (accessing)
                Bookmarks::stopAccessingSecurityScopedResource(path);
            return;
        }
        // A failed copy is only logged, because the icon comes from the encoded value and does not
        // depend on the library's file.
        const Result<QString> copy = CustomIconFolder::copyImageToCustomIconFolder(path);
        if (!copy.ok())
            SystemLog::log(QStringLiteral("Lumarel could not preserve custom icon: ") + copy.error());
        setItemCustomIcon(value, itemID);
        if (accessing)
            Bookmarks::stopAccessingSecurityScopedResource(path);
    });
}

// Sends the icon through `storeAnswer`, so a missing item is reported to the user.
void DockEditorItemCommands::setItemCustomIcon(const std::optional<QString>& value, const QUuid& itemID)
{
    // Stands in for an item that can no longer be found. It carries just the id, which is enough
    // for `storeAnswer` to search for it, find nothing and show the alert for `itemIcon`.
    DockItem named;
    named.id = itemID;
    ItemEdit icon = itemEdit(ItemEdit::Kind::setCustomIcon, currentTopLevelItem(itemID).value_or(named));
    icon.customIconPNGBase64 = value;
    storeAnswer(icon, GoneTarget::itemIcon);
}

// ---- Writing into folders

void DockEditorItemCommands::addItemCopyToExistingFolder(const DockItem& item)
{
    FileDialogPresenter::OpenPanel panel;
    panel.title = tr("Choose Folder");
    panel.prompt = tr("Add Copy");
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.directory = m_context.addPanelFolders().lastFolderURL();
    // The copy is written to disk only: no edit is sent, and the item in the Mini-Dock stays as it
    // is.
    chooseForItem(panel, item, [this](const DockItem& chosenFor, const QString& folder) {
        const DockItemFolderWriter::Result written
            = DockItemFolderWriter::materializeItemInFolder(chosenFor, folder);
        if (!written.succeeded()) {
            m_context.showAlert(tr("Could Not Add Item"), written.error);
            return;
        }
        // Remembered only after a successful write, so a folder that could not be used is not
        // proposed the next time.
        m_context.addPanelFolders().rememberFolder(folder, true);
    });
}

// Creates a new folder, writes the item into it, and then puts a folder item in the original's
// place in the Mini-Dock. The store is changed last, so each failure before that leaves the
// Mini-Dock as it was.
void DockEditorItemCommands::createFolderWithItem(const DockItem& item)
{
    FileDialogPresenter::SavePanel panel;
    panel.title = tr("Create Folder with Item");
    panel.prompt = tr("Create");
    // If sanitizing leaves the title "Notes" unchanged, the panel proposes "Notes Folder".
    panel.proposedName = DockItemFolderWriter::sanitizeFileName(item.title) + QStringLiteral(" Folder");
    panel.directory = m_context.addPanelFolders().lastFolderURL();
    showSavePanelFor(this, *m_context.fileDialogs, panel,
        [this, dockID = m_context.miniDockID(), itemID = item.id](const std::optional<QString>& path) {
            if (!path || path->isEmpty())
                return;
            const std::optional<DockItem> current = storedItem(dockID, itemID);
            if (!current)
                return;
            // Removes a trailing slash, among other things: for a path ending in "Notes/",
            // `fileName()` below would be empty, and with it the name to create and the new title.
            const QString folderPath = QDir::cleanPath(*path);

            // Checked before anything is created, so a refused item leaves no empty folder behind.
            if (const Result<void> form = DockItemFolderWriter::hasFileForm(*current); !form) {
                m_context.showAlert(tr("Could Not Create Folder"), form.error());
                return;
            }
            const QFileInfo info(folderPath);
            // `exists()` follows links and is false for a link whose target is missing, so links
            // are tested separately. `mkdir` creates one level only and fails if the parent folder
            // is not there.
            if (info.exists() || info.isSymLink() || !QDir(info.absolutePath()).mkdir(info.fileName())) {
                m_context.showAlert(tr("Could Not Create Folder"),
                    info.exists() || info.isSymLink()
                        ? tr("The name \"%1\" is already taken.").arg(info.fileName())
                        : tr("The folder \"%1\" could not be created.").arg(folderPath));
                return;
            }
            const DockItemFolderWriter::Result written
                = DockItemFolderWriter::materializeItemInFolder(*current, folderPath);
            if (!written.succeeded()) {
                m_context.showAlert(tr("Could Not Create Folder"), written.error);
                return;
            }
            m_context.addPanelFolders().rememberFolder(folderPath, true);
            // Made after the folder exists, since a bookmark refers to something on disk.
            const BookmarkDataResult bookmark = DockItem::makeBookmarkData(QUrl::fromLocalFile(folderPath));

            DockItem folder;
            // The new item takes over the old id, which is how the `replace` edit finds the item
            // to exchange.
            folder.id = current->id;
            folder.title = info.fileName();
            folder.kind = DockItemKind::folder;
            folder.target = folderPath;
            // A failed bookmark becomes an empty value and does not stop the command: the folder
            // item is then stored with its path alone.
            folder.bookmarkDataBase64 = bookmark.toOptional();
            folder.folderDisplayMode = DockItemFolderDisplayMode::flyout;
            // Set to an empty list and not left at its default, so the folder item starts with a
            // list that has no children.
            folder.childItems = QList<DockItem> {};
            send(itemEdit(ItemEdit::Kind::replace, folder));
        });
}

} // namespace lumarel
