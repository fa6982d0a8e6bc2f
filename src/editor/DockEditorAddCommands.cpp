/*
 * Turns the Mini-Dock editor's add commands into stored dock items. A command takes its input from
 * a file panel, a link dialog, a service or a sub-editor, checks it, builds a DockItem and hands
 * it to the store. Panels, dialogs and coroutines may answer after the user has moved on, so the
 * dock's id is taken at the start and then either checked again or passed along with the answer.
 * Call willAddItem before appending, as the commands here do. The constructor makes sure that each
 * service can be called without a test.
 */
#include "editor/DockEditorAddCommands.h"

#include "editor/BrowserTabImport.h"
#include "editor/EditorLinkDialog.h"
#include "media/AppleMusicLinks.h"
#include "model/DockItemTree.h"
#include "model/ItemRules.h"
#include "platform/AddPanelFolderMemory.h"
#include "platform/RequiredService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QThreadPool>
#include <QUrlQuery>

namespace lumarel {

namespace {

const QString finderApplicationPath = QStringLiteral("/System/Library/CoreServices/Finder.app");

// cleanPath drops a trailing slash, after which fileName() would be empty: "/home/Docs/" gives
// "Docs".
QString lastPathComponent(const QString& path)
{
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

// Cuts the last suffix alone: "Notes.app" gives "Notes" and "a.tar.gz" gives "a.tar". A name
// without a suffix, or one such as ".app" with nothing before it, stays whole.
QString withoutExtension(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    const QString suffix = info.suffix();
    const QString name = info.fileName();
    return suffix.isEmpty() || info.completeBaseName().isEmpty() ? name
                                                                 : name.left(name.size() - suffix.size() - 1);
}

// The last path component, without the extension of an application bundle.
QString titleByRuleT(const QString& path)
{
    // "Player.app" becomes "Player", while "song.mp3" keeps its extension.
    return QFileInfo(QDir::cleanPath(path)).suffix().toLower() == QLatin1String("app")
        ? withoutExtension(path)
        : lastPathComponent(path);
}

// Decided by the suffix alone, in either case; the file itself is not looked at.
bool isApplicationFile(const QString& path)
{
    const QString suffix = QFileInfo(QDir::cleanPath(path)).suffix().toLower();
    // Applications here are desktop entries; folders ending ".app" are our applets.
    return suffix == QLatin1String("app") || suffix == QLatin1String("desktop");
}

// The common base of new items: a fresh id and an explicitly empty child list. Fields that belong
// to particular kinds, such as bookmark, script or media fields, are left for the caller to set.
DockItem newItem(DockItemKind kind, const QString& title, const QString& target)
{
    DockItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    item.title = title;
    item.target = target;
    item.childItems = QList<DockItem> {};
    return item;
}

// The English plural ending: 1 gives nothing, 0 and 2 give "s".
QString pluralS(int count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

} // namespace

// Four services have no default and are required first; the others get one when the caller left
// them empty. The methods below rely on this and call them unchecked. The default prompts capture
// this, so they must not be used after this object is gone.
DockEditorAddCommands::DockEditorAddCommands(
    DockEditorCommandContext context, Services services, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_services(std::move(services))
{
    // The sheets that make new items, wired once by the program.
    const char* owner = "The Mini-Dock editor's add commands";
    // An empty std::function is passed on as a null pointer, which stands for a missing service
    // here.
    for (const auto& [hook, name] : {std::pair {&m_services.startNewAppleScript, "AppleScript editor"},
             std::pair {&m_services.startNewShellScript, "shell script editor"},
             std::pair {&m_services.startNewSearch, "Lumarel Search editor"}})
        requireService(*hook ? hook : nullptr, owner, name);
    requireService(m_services.createApplet ? &m_services.createApplet : nullptr, owner, "applet builder");
    if (!m_services.promptURL)
        m_services.promptURL
            = [this](QWidget* parent, std::function<void(std::optional<NamedLink>)> answered) {
                  EditorLinkDialog::prompt<NamedLink>(
                      EditorLinkDialog::addURLTexts(), parent, m_dialogs, std::move(answered));
              };
    if (!m_services.promptAppleMusicLink)
        m_services.promptAppleMusicLink
            = [this](QWidget* parent, std::function<void(std::optional<NamedLink>)> answered) {
                  EditorLinkDialog::prompt<NamedLink>(
                      EditorLinkDialog::appleMusicTexts(), parent, m_dialogs, std::move(answered));
              };
    if (!m_services.readFinderSelectionURLs)
        // No file manager of this desktop tells other programs what is selected in it: say so rather
        // than ask for a selection that could never be read.
        m_services.readFinderSelectionURLs = [] {
            return FinderSelectionReading {
                {}, tr("Lumarel could not prepare the Finder selection importer.")};
        };
    if (!m_services.readBrowserTabs)
        m_services.readBrowserTabs
            = [](TabImportBrowser browser) { return BrowserTabImport::readBrowserTabs(browser); };
    if (!m_services.listUserShortcuts)
        m_services.listUserShortcuts = [] { return ShortcutsTool().listUserShortcuts(); };
    if (!m_services.fetchShortcutIconPNGBase64)
        // No script runner handed in: no icon, as when the Shortcuts app gives none.
        m_services.fetchShortcutIconPNGBase64
            = [](UserShortcut) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
}

// ---- Storing

void DockEditorAddCommands::appendNewItem(const DockItem& item)
{
    // Takes the dock being edited at this moment. A command whose answer arrives later must pass
    // the id it saved instead.
    appendNewItem(m_context.miniDockID(), item);
}

void DockEditorAddCommands::appendNewItem(const QUuid& miniDockID, const DockItem& item)
{
    // Announced before the store changes; keep this order in the commands that append to the store
    // themselves.
    m_context.willAddItem();
    m_context.store->appendItem(miniDockID, item);
}

// An empty result means that the user has already been shown the failure, so callers just return
// without adding the item.
std::optional<QString> DockEditorAddCommands::requiredBookmark(const QString& path)
{
    const BookmarkDataResult bookmark = DockItem::makeBookmarkData(QUrl::fromLocalFile(path));
    if (bookmark)
        return bookmark.value();
    m_context.alerts->present(bookmarkFailureAlert(bookmark.error(), false));
    return std::nullopt;
}

Alert DockEditorAddCommands::bookmarkFailureAlert(const QString& message, bool allowPathOnly)
{
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.messageText = tr("Could not create bookmark");
    alert.informativeText = message;
    // The order of the buttons matters: answers are indexes, and addFileItem takes 0 to mean "Add
    // Path-Only".
    alert.buttons = allowPathOnly ? QStringList {tr("Add Path-Only"), tr("Cancel")} : QStringList {tr("OK")};
    return alert;
}

void DockEditorAddCommands::choose(
    const FileDialogPresenter::OpenPanel& panel, std::function<void(const QStringList&)> chosen)
{
    // Noted before the panel opens. If the answer is empty, or another dock is being edited by
    // then, the command ends without calling chosen, so items cannot land in a dock the user did
    // not open the panel for.
    const QUuid dockID = m_context.miniDockID();
    showOpenPanelFor(this, *m_context.fileDialogs, panel, [this, dockID, chosen](const QStringList& paths) {
        if (!paths.isEmpty() && m_context.stillEditing(dockID))
            chosen(paths);
    });
}

void DockEditorAddCommands::chooseOne(
    const FileDialogPresenter::OpenPanel& panel, std::function<void(const QString&)> chosen)
{
    // constFirst is valid here because choose() does not pass on an empty list.
    choose(panel, [chosen](const QStringList& paths) { chosen(paths.constFirst()); });
}

// ---- "Add Finder Items"

void DockEditorAddCommands::addApplicationItem()
{
    FileDialogPresenter::OpenPanel panel;
    panel.nameFilters = {tr("Applications (*.desktop *.app)")};
    panel.packageExtensions = {QStringLiteral("app")};
    panel.directory = QStringLiteral("/usr/share/applications");
    chooseOne(panel, [this](const QString& path) { appendApplicationItem(path); });
}

// Shared by the application and file commands, so an application gets the same title and the same
// need for a bookmark by either way.
void DockEditorAddCommands::appendApplicationItem(const QString& path)
{
    const std::optional<QString> bookmark = requiredBookmark(path);
    if (!bookmark)
        return;
    DockItem item = newItem(DockItemKind::application, withoutExtension(path), path);
    item.bookmarkDataBase64 = bookmark;
    appendNewItem(item);
}

void DockEditorAddCommands::addFileItem()
{
    FileDialogPresenter::OpenPanel panel;
    panel.packageExtensions = packageExtensions();
    panel.directory = m_context.addPanelFolders().lastFileFolderURL();
    chooseOne(panel, [this](const QString& path) {
        // Done before the bookmark is tried, so it does not depend on the item being added.
        m_context.addPanelFolders().rememberFileFolder(path, false);
        // Tested before a file item is built: an application picked here becomes an application
        // item, and a failed bookmark then cancels the add instead of offering a path-only item.
        if (isApplicationFile(path)) {
            appendApplicationItem(path);
            return;
        }
        DockItem item = newItem(DockItemKind::file, lastPathComponent(path), path);
        const BookmarkDataResult bookmark = DockItem::makeBookmarkData(QUrl::fromLocalFile(path));
        if (bookmark) {
            item.bookmarkDataBase64 = bookmark.value();
            appendNewItem(item);
            return;
        }
        // A plain file may be added without a bookmark if the user agrees. The lambda holds its
        // own copy of the item, because the answer may come after this callback has returned; any
        // answer other than 0 drops it.
        presentFor(
            this, *m_context.alerts, bookmarkFailureAlert(bookmark.error(), true), [this, item](int answer) {
                if (answer == 0)
                    appendNewItem(item);
            });
    });
}

void DockEditorAddCommands::addMediaItem()
{
    FileDialogPresenter::OpenPanel panel;
    panel.title = tr("Add Media");
    panel.prompt = tr("Add");
    panel.message = tr("Choose an audio file for immediate playback or a video file for an Lumarel preview.");
    panel.nameFilters = {tr("Audio and video (*.mp3 *.m4a *.aac *.wav *.aiff *.aif *.flac *.ogg *.oga *.opus "
                            "*.mp4 *.m4v *.mov *.mkv *.webm *.avi *.ogv)"),
        tr("All files (*)")};
    panel.directory = m_context.addPanelFolders().lastFileFolderURL();
    chooseOne(panel, [this](const QString& path) {
        m_context.addPanelFolders().rememberFileFolder(path, false);
        // Unlike a plain file, media is not offered as path-only: without a bookmark nothing is
        // added.
        const std::optional<QString> bookmark = requiredBookmark(path);
        if (!bookmark)
            return;
        DockItem item = newItem(DockItemKind::media, titleByRuleT(path), path);
        item.bookmarkDataBase64 = bookmark;
        item.mediaReferenceKind = MediaReferenceKind::localFile;
        item.mediaContentKind = mediaContentKindForFile(path);
        item.mediaVolume = 1.0;
        appendNewItem(item);
    });
}

void DockEditorAddCommands::addAppleMusicItem()
{
    // Asked without waiting: the item goes to the Mini-Dock edited when the dialog opened.
    m_services.promptAppleMusicLink(m_context.parentWidget(),
        [self = QPointer<DockEditorAddCommands>(this), dockID = m_context.miniDockID()](
            const std::optional<NamedLink>& typed) {
            // The dialog may outlive this object, so self is tested before use; an empty answer
            // adds nothing.
            if (self && typed)
                self->appendAppleMusicItem(dockID, *typed);
        });
}

// Takes the dock's id from the caller, since the edited dock may have changed while the dialog was
// open. A link that does not parse is reported and nothing is stored.
void DockEditorAddCommands::appendAppleMusicItem(const QUuid& miniDockID, const NamedLink& typed)
{
    const std::optional<QUrl> url = parseAppleMusicURL(typed.link);
    if (!url) {
        m_context.showAlert(tr("Invalid Apple Music Link"),
            tr("Paste a link to a song or playlist on the Apple Music web site (%1).")
                .arg(appleMusicWebHost));
        return;
    }
    // The kind of link is needed before the title, because a blank name falls back to a playlist
    // or a song title.
    const MediaReferenceKind reference = appleMusicReferenceKind(*url);
    QString title = typed.name.trimmed();
    if (title.isEmpty())
        title = reference == MediaReferenceKind::appleMusicPlaylist ? tr("Apple Music Playlist")
                                                                    : tr("Apple Music Song");
    // The fully encoded form stores spaces and non-ASCII characters as percent escapes.
    DockItem item = newItem(DockItemKind::media, title, url->toString(QUrl::FullyEncoded));
    item.mediaReferenceKind = reference;
    item.mediaContentKind = MediaContentKind::audio;
    item.mediaVolume = 1.0;
    appendNewItem(miniDockID, item);
}

// Does the work for both folder commands. An empty title leaves the panel's title and button text
// unset, and an empty mode leaves the item without a folder display mode.
void DockEditorAddCommands::addFolder(const QString& title, std::optional<DockItemFolderDisplayMode> mode)
{
    FileDialogPresenter::OpenPanel panel;
    panel.title = title;
    if (!title.isEmpty())
        panel.prompt = tr("Add");
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.directory = m_context.addPanelFolders().lastFolderURL();
    chooseOne(panel, [this, mode](const QString& path) {
        m_context.addPanelFolders().rememberFolder(path, true);
        const std::optional<QString> bookmark = requiredBookmark(path);
        if (!bookmark)
            return;
        DockItem item = newItem(DockItemKind::folder, titleByRuleT(path), path);
        item.bookmarkDataBase64 = bookmark;
        item.folderDisplayMode = mode;
        appendNewItem(item);
    });
}

void DockEditorAddCommands::addFolderItem()
{
    addFolder({}, std::nullopt);
}

void DockEditorAddCommands::addAutoFolderItem()
{
    addFolder(tr("Add Folder as Lumarel Auto Folder"), DockItemFolderDisplayMode::automationMenu);
}

// Differs from addFolder in three ways: the folder's full name is kept as the title, the
// remembered folder is neither used nor updated, and the bookmark is optional.
void DockEditorAddCommands::addBBEditProjectFolderItem()
{
    FileDialogPresenter::OpenPanel panel;
    panel.title = tr("Add Folder as BBEdit Project");
    panel.prompt = tr("Add");
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    chooseOne(panel, [this](const QString& path) {
        DockItem item = newItem(DockItemKind::folder, lastPathComponent(path), path);
        // Added without a bookmark, silently, when none can be made.
        const BookmarkDataResult bookmark = DockItem::makeBookmarkData(QUrl::fromLocalFile(path));
        item.bookmarkDataBase64 = bookmark.toOptional();
        item.openWith = DockItemOpenWith::bbedit;
        appendNewItem(item);
    });
}

// Reads the selection in one go and stores it item by item. A failed reading and an empty
// selection get different alerts, and both return before anything is stored.
void DockEditorAddCommands::addFinderSelectionItems()
{
    const FinderSelectionReading reading = m_services.readFinderSelectionURLs();
    if (reading.error) {
        m_context.showAlert(tr("Could Not Add Finder Items"), *reading.error);
        return;
    }
    if (reading.urls.isEmpty()) {
        m_context.showAlert(
            tr("No Finder Items Selected"), tr("Select one or more items in Finder, then try again."));
        return;
    }
    // One copy of the dock serves the whole batch, so all items go to the same id and the closing
    // message names that dock.
    const LumarelConfig dock = m_context.storedElseEditableDock();
    QSet<QUuid> added;
    m_context.willAddItem();
    for (const QUrl& url : reading.urls) {
        // Normalising resolves dot segments, so "/a/./b/../c" becomes "/a/c" before the item is
        // made.
        const DockItem item = SettingsStore::makeItemFromURL(url.adjusted(QUrl::NormalizePathSegments));
        // The ids are collected so that the alert's first button can open the Contents editor on
        // exactly these items.
        added.insert(item.id);
        m_context.store->appendItem(dock.id, item);
    }
    // The store has moved ahead of the editor's working copy, which is brought level here if the
    // dock is still stored.
    if (std::optional<LumarelConfig> stored = m_context.storedEditedDock())
        m_context.updateEditableDock(*stored);
    const int count = static_cast<int>(added.size());
    // The last two texts are filled in by a single arg call, so a dock name containing something
    // like "%3" is not itself replaced. Three items and a dock called Work give "Added 3 selected
    // Finder items to Work."
    showItemsAddedAlert(tr("Finder Items Added"),
        tr("Added %1 selected Finder item%2 to %3.").arg(count).arg(pluralS(count), dock.name), added);
}

void DockEditorAddCommands::addMultipleItems()
{
    FileDialogPresenter::OpenPanel panel;
    panel.title = tr("Add Items to Mini-Dock");
    panel.message = tr("Choose apps, files, or folders to add to this Mini-Dock.");
    panel.canChooseDirectories = true;
    panel.packageExtensions = packageExtensions();
    panel.allowsMultipleSelection = true;
    panel.canCreateDirectories = false;
    choose(panel, [this](const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        m_context.willAddItem();
        // choose() has just checked that the dock is still the one the panel was opened for, so
        // reading its id now is sound. The store gets the whole list in one call, with no titles
        // or bookmarks made here.
        m_context.store->addItemsFromURLs(urls, m_context.miniDockID());
    });
}

void DockEditorAddCommands::addFinderIconItem()
{
    // A bookmark is required where the path exists; elsewhere the item is added without one.
    DockItem item = newItem(DockItemKind::application, QStringLiteral("Finder"), finderApplicationPath);
    // The file manager stands in for this path, which exists only where the path is real; the launcher
    // finds the desktop's file manager for it, as for the built-in Finder item.
    if (QFileInfo::exists(finderApplicationPath)) {
        const std::optional<QString> bookmark = requiredBookmark(finderApplicationPath);
        if (!bookmark)
            return;
        item.bookmarkDataBase64 = bookmark;
    }
    appendNewItem(item);
}

// ---- "Add URL"

void DockEditorAddCommands::addURLItem()
{
    // Asked without waiting: the item goes to the Mini-Dock edited when the dialog opened.
    m_services.promptURL(m_context.parentWidget(),
        [self = QPointer<DockEditorAddCommands>(this), dockID = m_context.miniDockID()](
            const std::optional<NamedLink>& typed) {
            if (self && typed)
                self->appendURLItem(dockID, *typed);
        });
}

void DockEditorAddCommands::appendURLItem(const QUuid& miniDockID, const NamedLink& typed)
{
    // usableLink settles both title and target; when it gives nothing, nothing is added.
    if (const std::optional<TypedLink> link = m_context.usableLink(typed))
        appendNewItem(miniDockID, newItem(DockItemKind::url, link->title, link->target));
}

// Works in two stages: the tabs are first turned into items in memory, then stored. A failed
// reading, a window without tabs and a window with unsupported tabs alone each have their own
// alert and leave the store untouched.
void DockEditorAddCommands::addBrowserTabItems(TabImportBrowser browser)
{
    const BrowserTabReading reading = m_services.readBrowserTabs(browser);
    // What the user reads names the browser whose tabs were read.
    const QString name = reading.browserName.isEmpty() ? browserDisplayName(browser) : reading.browserName;
    if (reading.error) {
        m_context.showAlert(tr("Could Not Add Tabs"), *reading.error);
        return;
    }
    if (reading.tabs.isEmpty()) {
        m_context.showAlert(tr("No Tabs Found"),
            tr("The front %1 window does not contain any tabs Lumarel can add.").arg(name));
        return;
    }
    const LumarelConfig dock = m_context.storedElseEditableDock();
    QList<DockItem> made;
    int skipped = 0;
    for (const BrowserTabImportItem& tab : reading.tabs) {
        const QString text = tab.urlString.trimmed();
        // Strict parsing refuses a malformed address, such as one with a bare space, where the
        // default mode would repair it. The tab then counts as skipped.
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() || !isSupportedTabScheme(url.scheme())) {
            ++skipped;
            continue;
        }
        QString title = tab.title.trimmed();
        if (title.isEmpty())
            title = displayTitleForURLString(text);
        // The title is the tab's own unless it is blank, in which case it was derived from the
        // address above.
        made.append(DockItem::makeURLItem(title, url.toString(QUrl::FullyEncoded)));
    }
    if (made.isEmpty()) {
        m_context.showAlert(tr("No Supported Tabs"),
            tr("The front %1 window only contains internal or unsupported URLs.").arg(name));
        return;
    }
    // Appended one by one: the store fetches each new link's icon from the item it stores.
    m_context.willAddItem();
    // Filled from the items made, so skipped tabs are not among the ids passed to the Contents
    // editor.
    QSet<QUuid> added;
    for (const DockItem& item : made) {
        added.insert(item.id);
        m_context.store->appendItem(dock.id, item);
    }
    if (std::optional<LumarelConfig> stored = m_context.storedEditedDock())
        m_context.updateEditableDock(*stored);
    // Skipped tabs are not part of this count. Five tabs read from Safari with one unsupported
    // give "Added 4 tabs from Safari to Work. 1 unsupported tab was skipped."; with two skipped,
    // the second sentence reads "2 unsupported tabs were skipped."
    const int count = static_cast<int>(made.size());
    QString message = tr("Added %1 tab%2 from %3 to %4.").arg(count).arg(pluralS(count), name, dock.name);
    if (skipped > 0)
        message += QLatin1Char(' ')
            + tr("%1 unsupported tab%2 skipped.")
                  .arg(skipped)
                  .arg(skipped == 1 ? QStringLiteral(" was") : QStringLiteral("s were"));
    showItemsAddedAlert(tr("Tabs Added"), message, added);
}

void DockEditorAddCommands::showItemsAddedAlert(
    const QString& title, const QString& message, const QSet<QUuid>& addedItemIDs)
{
    Alert alert;
    alert.style = Alert::Style::informational;
    alert.messageText = title;
    alert.informativeText = message;
    alert.buttons = {tr("Show in Content Editor"), tr("Done")};
    // The lambda keeps its own copy of the ids for when the user answers. Answer 0 is the first
    // button, and without an openContentsEditor hook it does nothing more than the second.
    presentFor(this, *m_context.alerts, alert, [this, addedItemIDs](int answer) {
        if (answer == 0 && m_context.openContentsEditor)
            m_context.openContentsEditor(addedItemIDs);
    });
}

// ---- "Add Automation"

void DockEditorAddCommands::startNewAppleScript()
{
    // Called without a test because the constructor requires this hook, as it does the two that
    // follow.
    m_services.startNewAppleScript();
}

void DockEditorAddCommands::startNewShellScript()
{
    m_services.startNewShellScript();
}

void DockEditorAddCommands::startNewSearch()
{
    m_services.startNewSearch();
}

// Keeps to one sheet, raising it if it is already open. A new sheet opens at once with the
// shortcuts of the last listing, and each call also starts a fresh listing that fills the sheet in
// when it arrives.
void DockEditorAddCommands::showAddShortcutsSheet()
{
    if (m_shortcutsSheet) {
        m_shortcutsSheet->raise();
    } else {
        QPointer<DockEditorAddCommands> self(this);
        auto* sheet = new AddShortcutsToDockSheet(
            m_availableShortcuts,
            [self] {
                if (self && self->m_shortcutsSheet)
                    self->m_shortcutsSheet->close();
            },
            [self](const ShortcutImportSelection& selection) {
                if (!self)
                    return;
                // Imported from what the sheet handed back; the sheet closes at once.
                QCoro::Task<> task = self->importShortcutsAsItems(selection);
                Q_UNUSED(task);
                if (self->m_shortcutsSheet)
                    self->m_shortcutsSheet->close();
            },
            m_context.parentWidget());
        // The sheet deletes itself on closing, and the tests of m_shortcutsSheet in this method
        // rely on that pointer then being null.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_shortcutsSheet = sheet;
        sheet->open();
    }

    // The listing runs a program: off the main thread, handed back to it when done.
    QPointer<DockEditorAddCommands> self(this);
    // Copied so that the worker thread calls its own function object and does not reach into this
    // one, which may be gone by then.
    auto list = m_services.listUserShortcuts;
    QThreadPool::globalInstance()->start([self, list] {
        QList<UserShortcut> shortcuts = list();
        // Queued to the application object, which lives on the main thread. self is not tested
        // until it gets there, because this object may be destroyed on that thread while the
        // listing runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, shortcuts = std::move(shortcuts)] {
                if (!self)
                    return;
                // Kept even if the sheet has closed meanwhile, so that the next one opens already
                // filled.
                self->m_availableShortcuts = shortcuts;
                if (self->m_shortcutsSheet)
                    self->m_shortcutsSheet->setShortcuts(shortcuts);
                Q_EMIT self->shortcutsListed();
            },
            Qt::QueuedConnection);
    });
}

void DockEditorAddCommands::addAutomatorWorkflowItem()
{
    FileDialogPresenter::OpenPanel panel;
    panel.title = tr("Add Automator Workflow");
    panel.prompt = tr("Add");
    panel.message = tr("Choose an Automator workflow to run from this Mini-Dock.");
    panel.canChooseDirectories = true;
    panel.packageExtensions = {QStringLiteral("workflow")};
    panel.directory = m_context.addPanelFolders().lastFileFolderURL();
    chooseOne(panel, [this](const QString& path) {
        // Checked on the answer itself, before the folder is remembered or a bookmark made:
        // "Resize.workflow" passes in any letter case, "Resize.txt" brings the alert.
        if (QFileInfo(QDir::cleanPath(path)).suffix().toLower() != QLatin1String("workflow")) {
            m_context.showAlert(
                tr("Not an Automator Workflow"), tr("Choose a file with the .workflow extension."));
            return;
        }
        m_context.addPanelFolders().rememberFileFolder(path, false);
        const std::optional<QString> bookmark = requiredBookmark(path);
        if (!bookmark)
            return;
        DockItem item = newItem(DockItemKind::automatorWorkflow, withoutExtension(path), path);
        item.bookmarkDataBase64 = bookmark;
        appendNewItem(item);
    });
}

// ---- Results of the sub-editors

QCoro::Task<> DockEditorAddCommands::importShortcutsAsItems(ShortcutImportSelection selection)
{
    // Fetching icons suspends this coroutine, and the object may be destroyed meanwhile, so self
    // is tested after each wait before any member is used. Nothing is stored until all items are
    // built.
    QPointer<DockEditorAddCommands> self(this);
    if (!m_context.storedEditedDock())
        co_return;
    const QUuid dockID = m_context.miniDockID();
    // A local copy keeps the function object alive in the coroutine across the waits, even if the
    // service that held it goes away.
    auto fetchIcon = m_services.fetchShortcutIconPNGBase64;

    // Items per shortcut, in the selection's order; a name that makes no link gives none.
    QList<std::optional<DockItem>> items;
    for (const UserShortcut& shortcut : selection.shortcuts) {
        const std::optional<QUrl> url = shortcutRunURL(shortcut.name);
        if (!url) {
            // The empty entry keeps items in step with selection.shortcuts; the folder passes
            // below use one index for both.
            items.append(std::nullopt);
            continue;
        }
        DockItem item = newItem(DockItemKind::url, shortcut.name, url->toString(QUrl::FullyEncoded));
        item.customIconDataBase64 = co_await fetchIcon(shortcut);
        if (!self)
            co_return;
        items.append(item);
    }

    QList<DockItem> added;
    // Without folders the items are added flat, in the selection's order, leaving out the empty
    // entries.
    if (!selection.preservesFolders) {
        for (const std::optional<DockItem>& item : items)
            if (item)
                added.append(*item);
    } else {
        // The first pass adds shortcuts without a folder and notes the folder names in the order
        // met; the second builds one folder item per name. With A loose, B in Work, C loose and D
        // in Work, the result is A, C, then Work holding B and D.
        QStringList folders;
        for (int i = 0; i < selection.shortcuts.size(); ++i) {
            const std::optional<QString>& folder = selection.shortcuts[i].folderName;
            if (!folder) {
                if (items[i])
                    added.append(*items[i]);
            } else if (!folders.contains(*folder)) {
                folders.append(*folder);
            }
        }
        for (const QString& folder : folders) {
            QList<DockItem> children;
            for (int i = 0; i < selection.shortcuts.size(); ++i)
                if (selection.shortcuts[i].folderName == folder && items[i])
                    children.append(*items[i]);
            // A folder whose shortcuts all failed to give a link is left out instead of being
            // added empty.
            if (children.isEmpty())
                continue;
            DockItem item = newItem(DockItemKind::folder, folder, QString());
            item.folderDisplayMode = DockItemFolderDisplayMode::flyout;
            item.childItems = children;
            added.append(item);
        }
    }

    // Read again: the Mini-Dock may have changed while the icons were asked for.
    const std::optional<LumarelConfig> dock = m_context.storedEditedDock();
    // If the dock is gone, or the editor has moved to another one, the import is dropped without a
    // message.
    if (!dock || dock->id != dockID)
        co_return;
    // setItems is given the whole list, so it has to start from the items just read or changes
    // made during the wait would be lost.
    m_context.store->setItems(dockID, dock->items + added);
}

// Saves the script in one of three ways: built into an applet, as a new item, or over the item
// being edited. A blank name falls back to "AppleScript", while a blank script is refused before
// anything changes.
void DockEditorAddCommands::saveAppleScriptItem(
    const QString& name, const QString& source, bool asApplet, const std::optional<DockItem>& editingItem)
{
    QString title = name.trimmed();
    if (title.isEmpty())
        title = QStringLiteral("AppleScript");
    const QString script = source.trimmed();
    if (script.isEmpty()) {
        m_context.showAlert(tr("Missing AppleScript"), tr("Enter AppleScript source before saving."));
        return;
    }
    if (asApplet) {
        // Just the item's id goes along, not the item, because the item may change while the
        // applet is being built.
        QCoro::Task<> task = saveAppleScriptAsApplet(
            script, title, editingItem ? std::optional<QUuid>(editingItem->id) : std::nullopt);
        Q_UNUSED(task);
        return;
    }
    if (!editingItem) {
        DockItem item = newItem(DockItemKind::appleScript, title, QString());
        item.scriptSource = script;
        item.appleScriptRunnerMode = AppleScriptRunnerMode::automatic;
        appendNewItem(item);
        return;
    }
    // Starting from the edited item keeps its id and the fields not named here. Target and
    // bookmark are cleared because a script item carries its source instead of a path.
    DockItem item = *editingItem;
    item.title = title;
    item.kind = DockItemKind::appleScript;
    item.target.clear();
    item.bookmarkDataBase64.reset();
    item.scriptSource = script;
    item.appleScriptRunnerMode = AppleScriptRunnerMode::automatic;
    m_context.store->applyItemEdit({ItemEdit::Kind::replace, m_context.miniDockID(), item});
}

// Source, name and id are taken by value, so they remain valid while the coroutine waits for the
// build.
QCoro::Task<> DockEditorAddCommands::saveAppleScriptAsApplet(
    QString source, QString name, std::optional<QUuid> editingItemID)
{
    QPointer<DockEditorAddCommands> self(this);
    // Read before the wait, so the applet goes to the dock it was saved from even if the editor
    // shows another by the time it is built.
    const QUuid dockID = m_context.miniDockID();
    const AppletBuild build = co_await m_services.createApplet(source, name);
    if (!self)
        co_return;
    // An empty path marks a failed build, and build.error is then the text shown.
    if (build.path.isEmpty()) {
        m_context.showAlert(tr("Could Not Create Applet"), build.error);
        co_return;
    }
    // A failed bookmark does not stop the save: toOptional leaves the field empty and the item
    // keeps the path alone.
    const BookmarkDataResult bookmark = DockItem::makeBookmarkData(QUrl::fromLocalFile(build.path));

    if (editingItemID) {
        // The item whose sheet was saved, as the store holds it now.
        const DockItem* current = nullptr;
        for (const LumarelConfig& dock : m_context.store->settings().docks)
            if (dock.id == dockID)
                current = DockItemTree::find(*editingItemID, dock.items);
        // The item was deleted during the build, or its dock was. The user is told, because the
        // applet exists on disk although no item points to it.
        if (!current) {
            m_context.showAlert(tr("Applet Not Added"),
                tr("The applet \"%1\" was built, but the AppleScript item it was made for no longer exists.")
                    .arg(name));
            co_return;
        }
        DockItem item = *current;
        item.title = name;
        item.kind = DockItemKind::application;
        item.target = build.path;
        item.bookmarkDataBase64 = bookmark.toOptional();
        // The item now launches the built applet as an application, so its script fields no longer
        // apply.
        item.scriptSource.reset();
        item.appleScriptRunnerMode.reset();
        m_context.store->applyItemEdit({ItemEdit::Kind::replace, dockID, item});
        co_return;
    }
    DockItem item = newItem(DockItemKind::application, name, build.path);
    item.bookmarkDataBase64 = bookmark.toOptional();
    // Appended straight to the store with the saved id; the one-argument appendNewItem would use
    // whichever dock is edited now.
    m_context.willAddItem();
    m_context.store->appendItem(dockID, item);
}

void DockEditorAddCommands::saveMediaItem(const DockItem& item)
{
    // Replaces the stored item, then brings the editor's working copy level with the store,
    // provided the dock is still there.
    m_context.store->applyItemEdit({ItemEdit::Kind::replace, m_context.miniDockID(), item});
    if (std::optional<LumarelConfig> stored = m_context.storedEditedDock())
        m_context.updateEditableDock(*stored);
}

// ---- Shared rules

std::optional<QUrl> DockEditorAddCommands::shortcutRunURL(const QString& name)
{
    // Builds the link that runs a shortcut by name. A shortcut called "A&B" gives the query
    // "name=A%26B"; unescaped, the "&" would end the name after "A".
    QUrl url;
    url.setScheme(QStringLiteral("shortcuts"));
    url.setHost(QStringLiteral("run-shortcut"));
    // Every character outside the unreserved set escaped, so "&", "=", "+" and "#" stay in the name.
    url.setQuery(
        QStringLiteral("name=") + QString::fromLatin1(QUrl::toPercentEncoding(name)), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

MediaContentKind DockEditorAddCommands::mediaContentKindForFile(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // Whatever is not a video type counts as audio, and that includes files whose type is unknown.
    return type.name().startsWith(QLatin1String("video/")) ? MediaContentKind::video
                                                           : MediaContentKind::audio;
}

QString DockEditorAddCommands::browserDisplayName(TabImportBrowser browser)
{
    // Every value other than safari gets the second name, so a browser added to the enum needs its
    // own case here.
    return browser == TabImportBrowser::safari ? QStringLiteral("Safari") : QStringLiteral("Google Chrome");
}

bool DockEditorAddCommands::isSupportedTabScheme(const QString& scheme)
{
    static const QStringList supported = {QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("file"), QStringLiteral("favorites"), QStringLiteral("shortcuts")};
    // Lowering the case lets callers pass a scheme as written, so "HTTPS" is accepted; the list
    // itself must stay in lower case.
    return supported.contains(scheme.toLower());
}

} // namespace lumarel
