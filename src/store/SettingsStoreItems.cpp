/*
 * Changes the items inside Mini-Docks and a few store-wide defaults by editing a copy of the
 * settings and handing the whole copy to setSettings. Methods find the Mini-Dock by id first and
 * do nothing when it is unknown. The result of setSettings decides whether adding an item goes on
 * to fetch a favicon for web items. Such a fetch runs as a coroutine and comes back through
 * applyFavicon, which looks everything up again by id because the lists may have changed
 * meanwhile. References into m_settings must not be used after an assignment, so ids and items
 * needed later are copied beforehand.
 */
#include "store/SettingsStore.h"

#include "model/BuiltInContent.h"
#include "model/DockItemTree.h"
#include "model/FactoryDefaults.h"
#include "platform/Bookmarks.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <memory>

namespace lumarel {

namespace {

// The upper bound is the count itself, not the last index, so an insertion can also land behind
// the last item. With 3 items, 7 becomes 3 and -2 becomes 0.
int clampIndex(int index, qsizetype count)
{
    return std::clamp(index, 0, static_cast<int>(count));
}

// QFileInfo::fileName() is empty for a path that ends in a slash, so titles need the slash gone.
// The size test keeps the root: "/" stays "/", while "/Applications/Notes.app/" loses its last
// character.
QString pathWithoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

void SettingsStore::setFaviconFetch(FaviconFetch fetch)
{
    m_faviconFetch = std::move(fetch);
}

// The fallback is stored on first use, so the result can be called without testing it. It is
// returned by value, which lets a running coroutine hold its own function even if setFaviconFetch
// replaces the member.
SettingsStore::FaviconFetch SettingsStore::faviconFetch()
{
    if (!m_faviconFetch) // none handed in: web items keep the icon they have
        m_faviconFetch
            = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    return m_faviconFetch;
}

// ---- Lookups

std::optional<QUuid> SettingsStore::miniDockContainingItem(const QUuid& itemID) const
{
    for (const LumarelConfig& dock : m_settings.docks)
        if (DockItemTree::contains(itemID, dock.items))
            return dock.id;
    return std::nullopt;
}

// One clash among the item's ids is enough, and the search covers the items of all Mini-Docks, not
// just the one the item is meant for.
bool SettingsStore::usesTakenIDs(const DockItem& item) const
{
    const QSet<QUuid> ids = DockItemTree::collectIDs(item);
    for (const QUuid& id : ids)
        if (miniDockContainingItem(id))
            return true;
    return false;
}

// ---- Adding items

bool SettingsStore::insertItem(const DockItem& item, const QUuid& miniDockID, int index)
{
    // The lookup comes before any copying, so an unknown Mini-Dock costs nothing. Unlike
    // appendItem, this method starts no favicon fetch for the inserted item.
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0)
        return false;
    // Two items with one id would make every later lookup by id ambiguous.
    const DockItem inserted = usesTakenIDs(item) ? DockItemTree::copyWithNewIDs(item) : item;
    AppSettings updated = m_settings;
    QList<DockItem>& items = updated.docks[dockIndex].items;
    items.insert(clampIndex(index, items.size()), inserted);
    return setSettings(std::move(updated));
}

bool SettingsStore::appendItem(const QUuid& miniDockID, const DockItem& item)
{
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0)
        return false;
    // A clash renews the ids of the item, so from here on only the copy may be used to refer to
    // what is stored.
    const DockItem appended = usesTakenIDs(item) ? DockItemTree::copyWithNewIDs(item) : item;
    // The caller's id may live in the record the assignment replaces.
    const QUuid dockID = miniDockID;
    AppSettings updated = m_settings;
    updated.docks[dockIndex].items.append(appended);
    if (!setSettings(std::move(updated)))
        return false;
    // Started after the assignment succeeded, and with the stored copy: applyFavicon finds the
    // item by its id, and the id in the argument may differ.
    startFaviconFetch(appended, dockID);
    return true;
}

void SettingsStore::addItemsFromURLs(const QList<QUrl>& urls, const QUuid& miniDockID)
{
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0 || urls.isEmpty())
        return;
    // One assignment for the whole drop: each assignment publishes and checks the whole record.
    QList<DockItem> added;
    // Each URL gives an item of its own with a fresh id, so a URL dropped twice appears twice and
    // no check for taken ids is needed.
    added.reserve(urls.size());
    for (const QUrl& url : urls) {
        // Local paths are tidied before the kind and title are derived: "/a/./b//c" becomes
        // "/a/b/c". Other URLs pass through as they are.
        QUrl standardized = url;
        if (url.isLocalFile())
            standardized = QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
        added.append(makeItemFromURL(standardized));
    }
    const QUuid dockID = miniDockID; // may live in the record the assignment replaces
    AppSettings updated = m_settings;
    updated.docks[dockIndex].items.append(added);
    // Refused settings mean that none of the items exist in the store, so there is nothing a
    // favicon could be attached to.
    if (!setSettings(std::move(updated)))
        return;
    for (const DockItem& item : std::as_const(added))
        startFaviconFetch(item, dockID);
}

// Builds an item without adding it to a Mini-Dock. A local file is stored by path, with a bookmark
// where one can be made; any other URL becomes a web item whose icon is fetched after it has been
// stored.
DockItem SettingsStore::makeItemFromURL(const QUrl& url)
{
    DockItem item;
    item.id = QUuid::createUuid();
    // An empty list, not an unset optional.
    item.childItems = QList<DockItem> {};
    if (url.isLocalFile()) {
        const QString path = pathWithoutTrailingSlash(url.toLocalFile());
        const QFileInfo info(path);
        item.kind = inferDockItemKind(url);
        // Applications lose their extension in the title, and so does a name ending in "app" in
        // any letter case even if the inferred kind is another one. "Notes.app" becomes "Notes",
        // while a document such as "report.pdf" keeps its full name.
        const bool dropsExtension = item.kind == DockItemKind::application
            || info.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
        item.title = dropsExtension && !info.suffix().isEmpty() ? info.completeBaseName() : info.fileName();
        // The root directory has no file name, so its title is the path "/".
        if (item.title.isEmpty())
            item.title = path;

        // A bookmark that cannot be made is left out: the item still works by its path.
        const bool sandboxed = Bookmarks::isAppSandboxed();
        // Access is opened just for making the bookmark and closed below only if it was really
        // opened, since start and stop calls have to balance.
        const bool accessing = sandboxed && Bookmarks::startAccessingSecurityScopedResource(path);
        const Bookmarks::Creation bookmark = Bookmarks::bookmarkData(
            path, sandboxed ? Bookmarks::Options::creationSecurityScope : Bookmarks::Options::none);
        if (accessing)
            Bookmarks::stopAccessingSecurityScopedResource(path);
        if (bookmark.data)
            item.bookmarkDataBase64 = QString::fromLatin1(bookmark.data->toBase64());
        item.target = path;
        return item;
    }
    item.kind = DockItemKind::url;
    const QString absolute = url.toString(QUrl::FullyEncoded);
    const QString host = url.host(QUrl::FullyEncoded);
    item.title = host.isEmpty() ? absolute : host;
    item.target = absolute;
    return item;
}

// ---- Changing and removing items

bool SettingsStore::updateItem(const QUuid& miniDockID, const DockItem& item, SaveTiming save)
{
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0)
        return false;
    AppSettings updated = m_settings;
    // An item that is not found leaves the settings unassigned, so false here means that nothing
    // changed.
    if (!DockItemTree::replace(item, updated.docks[dockIndex].items))
        return false;
    if (!setSettings(std::move(updated)))
        return false;
    // Writing at once is the caller's choice and is reached only by accepted settings. With any
    // other timing this method does not save.
    if (save == SaveTiming::now)
        saveNow();
    return true;
}

bool SettingsStore::removeItem(const QUuid& miniDockID, const QUuid& itemID, SaveTiming save)
{
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0)
        return false;
    AppSettings updated = m_settings;
    // The count is compared with zero because one id may match several items; all of them go.
    // Without a match the result is false, although the unchanged copy is still assigned.
    const bool removed = DockItemTree::removeAll(itemID, updated.docks[dockIndex].items) > 0;
    // Refused settings are a removal that did not happen, and the caller reports it.
    const bool assigned = setSettings(std::move(updated));
    if (save == SaveTiming::now)
        saveNow();
    return removed && assigned;
}

bool SettingsStore::insertItemsIntoFolder(
    const QList<DockItem>& items, const QUuid& folderID, const QUuid& miniDockID)
{
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0)
        return false;
    AppSettings updated = m_settings;
    bool inserted = false;
    for (const DockItem& item : items)
        if (DockItemTree::insertIntoFolder(item, folderID, updated.docks[dockIndex].items))
            inserted = true;
    // One accepted item is enough for success: if the folder takes two of three, those two are
    // stored and the result is true. If it takes none, the short circuit skips the assignment.
    return inserted && setSettings(std::move(updated));
}

void SettingsStore::setItems(const QUuid& miniDockID, const QList<DockItem>& items)
{
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0)
        return;
    AppSettings updated = m_settings;
    // The whole list is replaced and the items keep the ids they bring along.
    updated.docks[dockIndex].items = items;
    setSettings(std::move(updated));
    saveNow();
}

// ---- Moving items

void SettingsStore::moveItemWithinMiniDock(const QUuid& itemID, const QUuid& miniDockID, int newIndex)
{
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0)
        return;
    const qsizetype from = DockItemTree::indexOf(itemID, m_settings.docks[dockIndex].items);
    if (from < 0)
        return;
    AppSettings updated = m_settings;
    QList<DockItem>& items = updated.docks[dockIndex].items;
    const DockItem item = items.takeAt(from);
    // The new index counts positions after the item has been taken out. Moving A in A B C D to
    // index 2 leaves B C D first and then gives B C A D. Clamping against the shortened list keeps
    // a too large index at the end.
    items.insert(clampIndex(newIndex, items.size()), item);
    setSettings(std::move(updated));
}

// The move flag matters only between two different Mini-Docks, where false leaves the source in
// place and inserts a copy with new ids. Within one Mini-Dock the item is moved either way. A
// target folder takes precedence over the item to insert before.
bool SettingsStore::moveItem(const QUuid& itemID, const QUuid& sourceMiniDockID,
    const QUuid& targetMiniDockID, const std::optional<QUuid>& beforeItemID,
    const std::optional<QUuid>& targetFolderID, bool move)
{
    const int sourceIndex = indexOfMiniDock(sourceMiniDockID);
    const int targetIndex = indexOfMiniDock(targetMiniDockID);
    if (sourceIndex < 0 || targetIndex < 0)
        return false;
    const DockItem* source = DockItemTree::find(itemID, std::as_const(m_settings.docks[sourceIndex].items));
    if (!source)
        return false;
    const DockItem found = *source; // the record it lies in is replaced below

    const bool sameMiniDock = sourceIndex == targetIndex;
    AppSettings updated = m_settings;
    DockItem inserted;
    if (!move && !sameMiniDock) {
        inserted = DockItemTree::copyWithNewIDs(found);
    } else {
        // Dropping an item in front of itself is a success without a change. Going on would remove
        // the item first, fail to find it as the insertion point and append it at the end.
        if (sameMiniDock && beforeItemID == itemID && !targetFolderID)
            return true;
        // A folder cannot go into itself or into one of its own descendants: removing it would
        // take the target folder out of the tree as well.
        if (targetFolderID
            && (*targetFolderID == itemID
                || (found.childItems && DockItemTree::contains(*targetFolderID, *found.childItems))))
            return false;
        // The removal touches only the copy, so a failure further down returns without losing the
        // item.
        if (!DockItemTree::remove(itemID, updated.docks[sourceIndex].items))
            return false;
        inserted = found;
    }

    QList<DockItem>& targetItems = updated.docks[targetIndex].items;
    if (targetFolderID) {
        if (!DockItemTree::insertIntoFolder(inserted, *targetFolderID, targetItems))
            return false;
    } else {
        // Searched after the removal, so the position fits the shortened list: moving A before C
        // in A B C finds C at 1 in B C and gives B A C. An insertion point that is missing means
        // the end of the list.
        const qsizetype before = beforeItemID ? DockItemTree::indexOf(*beforeItemID, targetItems) : -1;
        if (before >= 0)
            targetItems.insert(before, inserted);
        else
            targetItems.append(inserted);
    }
    setSettings(std::move(updated));
    saveNow();
    return true;
}

// ---- Favicons

void SettingsStore::startFaviconFetch(const DockItem& item, const QUuid& miniDockID)
{
    // Callers may pass items of any kind; those that are not web items are dropped here.
    if (item.kind != DockItemKind::url)
        return;
    // Runs on by itself; the task checks that the store still exists before it stores anything.
    QCoro::Task<> task = runFaviconTask(miniDockID, item.id, item.target);
    Q_UNUSED(task);
}

void SettingsStore::refreshFavicon(const QUuid& itemID, const QUuid& miniDockID)
{
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0)
        return;
    const QList<DockItem>& items = m_settings.docks[dockIndex].items;
    const qsizetype index = DockItemTree::indexOf(itemID, items);
    if (index < 0 || items[index].kind != DockItemKind::url)
        return;
    startFaviconFetch(items[index], miniDockID);
}

// The parameters are values on purpose. The coroutine outlives its caller once it suspends, and
// references to a caller's item or to a record in the settings could dangle by then.
QCoro::Task<> SettingsStore::runFaviconTask(QUuid miniDockID, QUuid itemID, QString target)
{
    QPointer<SettingsStore> self(this);
    // The function object returned by faviconFetch() lives until the end of this full expression
    // and therefore through the suspension, which a coroutine lambda with captures depends on.
    const std::optional<QString> favicon = co_await faviconFetch()(target);
    if (self)
        self->applyFavicon(miniDockID, itemID, favicon);
}

bool SettingsStore::applyFavicon(
    const QUuid& miniDockID, const QUuid& itemID, const std::optional<QString>& favicon)
{
    // A fetch that found nothing (offline, say) says nothing about the icon already stored.
    if (!favicon)
        return false;
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0)
        return false;
    // Both lookups are repeated here since the Mini-Dock or the item may have been removed, or
    // have moved to another index, while the fetch was running.
    const qsizetype index = DockItemTree::indexOf(itemID, m_settings.docks[dockIndex].items);
    if (index < 0)
        return false;
    AppSettings updated = m_settings;
    updated.docks[dockIndex].items[index].faviconDataBase64 = favicon;
    setSettings(std::move(updated));
    saveNow();
    return true;
}

// Works through the web items one after another, so at most one fetch of this run is under way.
// Each icon is stored and saved as it arrives.
QCoro::Task<> SettingsStore::refreshAllFavicons()
{
    QPointer<SettingsStore> self(this);
    struct Visit
    {
        QUuid miniDockID;
        QUuid itemID;
    };
    // Ids are collected up front because the settings can be replaced during each await, which
    // would break an iteration over the lists themselves. Only items directly in a Mini-Dock are
    // visited, not the children of folders.
    QList<Visit> visits;
    for (const LumarelConfig& dock : m_settings.docks)
        for (const DockItem& item : dock.items)
            if (item.kind == DockItemKind::url)
                visits.append({dock.id, item.id});

    const FaviconFetch fetch = faviconFetch();
    for (const Visit& visit : std::as_const(visits)) {
        if (!self)
            co_return;
        const int dockIndex = self->indexOfMiniDock(visit.miniDockID);
        if (dockIndex < 0)
            continue;
        const QList<DockItem>& items = self->m_settings.docks[dockIndex].items;
        // The position is looked up again for each visit, and the kind is tested again, because an
        // earlier await left time for edits. Items that are gone or no longer web items are
        // skipped.
        const qsizetype index = DockItemTree::indexOf(visit.itemID, items);
        if (index < 0 || items[index].kind != DockItemKind::url)
            continue;
        const std::optional<QString> favicon = co_await fetch(items[index].target);
        // The store may have been destroyed during the await, so this test has to come before the
        // next access to a member.
        if (!self)
            co_return;
        self->applyFavicon(visit.miniDockID, visit.itemID, favicon);
    }
}

// ---- Defaults

void SettingsStore::setUserDefaultMiniDock(const std::optional<QUuid>& miniDockID)
{
    // An id must belong to an existing Mini-Dock, while an empty optional passes and clears the
    // default.
    if (miniDockID && indexOfMiniDock(*miniDockID) < 0)
        return;
    AppSettings updated = m_settings;
    updated.userDefaultMiniDockID = miniDockID;
    setSettings(std::move(updated));
    saveNow();
}

bool SettingsStore::isUserDefaultMiniDock(const QUuid& miniDockID) const
{
    // An unset default compares unequal to every id, so the answer is then false.
    return m_settings.userDefaultMiniDockID == miniDockID;
}

void SettingsStore::useMiniDockSettingsAsDefaults(const LumarelConfig& config)
{
    if (indexOfMiniDock(config.id) < 0)
        return;
    AppSettings updated = m_settings;
    // The values come from the passed configuration, not from the stored record with that id; the
    // store is consulted only to see that the Mini-Dock exists.
    updated.newMiniDockSettingsDefaults = MiniDockSettingsDefaults::makeFromConfig(config);
    setSettings(std::move(updated));
    saveNow();
}

void SettingsStore::applyFactoryDefaultItems(const QUuid& miniDockID)
{
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0)
        return;
    AppSettings updated = m_settings;
    LumarelConfig dock = updated.docks[dockIndex];
    // Only the items are replaced. Name, edge and the other settings come from the stored record,
    // and the combined record then passes through sanitizeMiniDock.
    dock.items = BuiltInContent::makeDefaultMiniDockItems();
    updated.docks[dockIndex] = sanitizeMiniDock(std::move(dock));
    setSettings(std::move(updated));
    saveNow();
}

void SettingsStore::applyMyDefaultItems(const QUuid& miniDockID)
{
    const int dockIndex = indexOfMiniDock(miniDockID);
    if (dockIndex < 0 || !m_settings.userDefaultMiniDockID)
        return;
    const int defaultIndex = indexOfMiniDock(*m_settings.userDefaultMiniDockID);
    if (defaultIndex < 0)
        return;
    AppSettings updated = m_settings;
    LumarelConfig dock = updated.docks[dockIndex];
    // The source items stay where they are, so the copies need ids of their own. Reading from
    // m_settings also works when the Mini-Dock is itself the default.
    dock.items = DockItemTree::copyWithNewIDs(m_settings.docks[defaultIndex].items);
    updated.docks[dockIndex] = sanitizeMiniDock(std::move(dock));
    setSettings(std::move(updated));
    saveNow();
}

void SettingsStore::resetAllSettings()
{
    setSettings(defaultAppSettings());
    saveNow();
}

} // namespace lumarel
