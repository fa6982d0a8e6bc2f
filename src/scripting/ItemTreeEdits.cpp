/*
 * Finds, moves and retargets dock items in a tree of nested lists, working directly on the list or
 * item the caller passes. Position lookup and moving share one search for the list that holds an
 * item, so both count within that list and not across the tree. Retargeting branches on the item's
 * kind; the kinds that point at the disk share one path that expands, checks and cleans the text
 * before anything is stored. Each refusal comes before the first write, so a refused target leaves
 * the item unchanged.
 */
#include "scripting/ItemTreeEdits.h"

#include "docks/SupportedURLSchemes.h"
#include "media/AppleMusicLinks.h"
#include "model/DockItemTree.h"
#include "platform/DiskPath.h"

#include <QDir>
#include <QMimeDatabase>
#include <QUrl>

#include <algorithm>

#include <pwd.h>

namespace lumarel {

namespace ItemTreeEdits {

namespace {

// The list that holds the item, searched level first as the Parts' tree search does.
QList<DockItem>* holdingList(const QUuid& id, QList<DockItem>& items)
{
    // Points into the caller's tree, not at a copy, so a change made through it changes the tree.
    // Null means no list holds the id.
    QList<DockItem>* found = nullptr;
    DockItemTree::forEachList(items, [&](QList<DockItem>& list) {
        if (DockItemTree::indexOf(id, list) < 0)
            return DockItemTree::Walk::into;
        found = &list;
        return DockItemTree::Walk::stop;
    });
    return found;
}

} // namespace

std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<qint64> oneBasedItemPosition(const QUuid& id, const QList<DockItem>& items)
{
    // The search wants a list it may modify, so it runs on a copy and the caller's list stays
    // const.
    QList<DockItem> copy = items;
    const QList<DockItem>* list = holdingList(id, copy);
    if (!list)
        return std::nullopt;
    return DockItemTree::indexOf(id, *list) + 1;
}

bool repositionItemInTree(const QUuid& id, QList<DockItem>& items, qint64 position)
{
    QList<DockItem>* list = holdingList(id, items);
    if (!list)
        return false;
    // The item is taken out first, so the position counts in the list without it. Moving A to 3 in
    // A, B, C, D leaves B, C, D, inserts at index 2 and gives B, C, A, D, with A third as asked.
    const DockItem item = list->takeAt(DockItemTree::indexOf(id, *list));
    const qint64 count = list->size();
    // With three items left, position 0 becomes -1 and is clamped to 0, and position 99 becomes 98
    // and is clamped to 3, the end.
    const qint64 index = position == endPosition ? count : std::clamp<qint64>(position - 1, 0, count);
    list->insert(qsizetype(index), item);
    return true;
}

std::optional<std::optional<QUuid>> parentOf(const QUuid& id, const QList<DockItem>& items)
{
    // The two levels of optional differ: a set outer value with an empty inner one means the top
    // level, while an empty outer value, returned at the end, means the item was not found.
    if (DockItemTree::indexOf(id, items) >= 0)
        return std::optional<QUuid>();
    std::optional<std::optional<QUuid>> parent;
    DockItemTree::forEach(items, [&](const DockItem& item) {
        if (item.childItems && DockItemTree::indexOf(id, *item.childItems) >= 0) {
            parent = std::optional<QUuid>(item.id);
            return DockItemTree::Walk::stop;
        }
        return DockItemTree::Walk::into;
    });
    return parent;
}

QString expandTilde(const QString& path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    // "~ann/Docs" has its slash at 4, giving the user "ann" and the rest "/Docs". "~/Docs" and "~"
    // both give an empty user, which means the current home folder.
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return QDir::homePath() + rest;
    const QByteArray name = user.toLocal8Bit();
    // The entry belongs to the system library and a later call may overwrite it, so its folder is
    // copied at once. An unknown user leaves the path as written.
    if (const passwd* entry = ::getpwnam(name.constData()); entry && entry->pw_dir)
        return QString::fromLocal8Bit(entry->pw_dir) + rest;
    return path;
}

bool isMovieFile(const QString& path)
{
    static const QMimeDatabase database;
    // Matching by extension does not read the file, so the answer is the same for a file that does
    // not exist.
    const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isValid() && type.name().startsWith(QLatin1String("video/"));
}

namespace {

// The path with ~ expanded, standardised, and its bookmark. Relative paths are refused: they would be
// taken against whatever folder the program happens to run in.
Result<void, BackEndError> applyFileTarget(DockItem& item, const QString& text)
{
    const QString expanded = expandTilde(text);
    if (!isAbsoluteDiskPath(expanded))
        return BackEndError::appleScript(
            QStringLiteral("Set dock item target failed because the path is not absolute."));
    // Cleaning works on the text alone: "/a/../b//c" becomes "/b/c". Target and bookmark are both
    // made from this result, so they name the same place.
    const QString path = QDir::cleanPath(expanded);
    item.target = path;
    item.bookmarkDataBase64 = DockItem::makeBookmarkData(QUrl::fromLocalFile(path)).toOptional();
    return {};
}

} // namespace

Result<void, BackEndError> applyDockItemTarget(DockItem& item, const QString& trimmed, const QString& given)
{
    switch (item.kind) {
    case DockItemKind::application:
    case DockItemKind::file:
    case DockItemKind::folder:
    case DockItemKind::automatorWorkflow:
        return applyFileTarget(item, trimmed);
    case DockItemKind::url: {
        // Strict parsing refuses malformed text instead of repairing it.
        const QUrl url(trimmed, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty()
            || !supportedURLSchemes().contains(url.scheme().toLower()))
            return BackEndError::appleScript(QStringLiteral(
                "Set dock item target failed because the URL is invalid or has an unsupported scheme."));
        item.target = url.toString(QUrl::FullyEncoded);
        // A bookmark belongs to a file target; one left behind would contradict the link.
        item.bookmarkDataBase64.reset();
        return {};
    }
    case DockItemKind::separator:
        return BackEndError::appleScript(
            QStringLiteral("Set dock item target failed because separators do not have targets."));
    case DockItemKind::appleScript:
    case DockItemKind::shellScript:
        item.target = trimmed;
        return {};
    case DockItemKind::grepSearch: {
        // The file target is applied to a copy because its bookmark belongs in the search root's
        // own field. The item itself takes the path twice, as target and as root, and keeps its
        // bookmarkDataBase64.
        DockItem probe = item;
        if (Result<void, BackEndError> applied = applyFileTarget(probe, trimmed); !applied)
            return applied;
        item.target = probe.target;
        item.grepSearchRootPath = probe.target;
        item.grepSearchRootBookmarkDataBase64 = probe.bookmarkDataBase64;
        return {};
    }
    case DockItemKind::media:
        // The music link is tried first, since the file branch accepts absolute paths only and
        // would refuse it.
        if (const std::optional<QUrl> music = parseAppleMusicURL(trimmed)) {
            item.target = music->toString(QUrl::FullyEncoded);
            item.bookmarkDataBase64.reset();
            item.mediaReferenceKind = appleMusicReferenceKind(*music);
            item.mediaContentKind = MediaContentKind::audio;
            return {};
        }
        if (Result<void, BackEndError> applied = applyFileTarget(item, trimmed); !applied)
            return applied;
        item.mediaReferenceKind = MediaReferenceKind::localFile;
        // Reads the target just stored, so it must follow applyFileTarget.
        item.mediaContentKind = isMovieFile(item.target) ? MediaContentKind::video : MediaContentKind::audio;
        return {};
    case DockItemKind::clipping:
        if (trimmed.isEmpty())
            return BackEndError::appleScript(
                QStringLiteral("Set dock item target failed because clipping text cannot be empty."));
        // The trimmed text only decides whether anything is there; the stored clipping keeps its
        // surrounding spaces and line breaks.
        item.target = given;
        item.bookmarkDataBase64.reset();
        return {};
    case DockItemKind::unsupported:
        break;
    }
    return BackEndError::appleScript(
        QStringLiteral("Set dock item target failed because this item type is unsupported."));
}

} // namespace ItemTreeEdits

} // namespace lumarel
