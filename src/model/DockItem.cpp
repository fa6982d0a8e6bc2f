#include "model/DockItem.h"

#include "model/ItemRules.h"
#include "model/internal/DockItemFields.h"
#include "platform/AddPanelFolderMemory.h"
#include "platform/Bookmarks.h"
#include "platform/DiskPath.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <QSet>

#include <type_traits>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("DockItem", text);
}

// The file-system path of a file URL, without trailing slashes (as a file URL's path reads).
QString pathOf(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString lastPathComponent(const QString& path)
{
    if (path == QLatin1String("/"))
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Position of the extension's dot in a file name; -1 when it has none (a leading dot is no
// extension).
qsizetype extensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < name.size() - 1 ? dot : -1;
}

QString pathExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString lastPathComponentWithoutExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

// An application is a bundle folder ending ".app" (our script applets) or a desktop entry.
bool isApplicationExtension(const QString& extension)
{
    return extension.compare(QLatin1String("app"), Qt::CaseInsensitive) == 0
        || extension.compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

// The file name, without its extension when the path names an application.
QString derivedTitle(const QString& path)
{
    return isApplicationExtension(pathExtension(path)) ? lastPathComponentWithoutExtension(path)
                                                       : lastPathComponent(path);
}

// A bookmark of `path` made with the options for this process; access is held only around it.
Bookmarks::Creation makeBookmark(const QString& path)
{
    const bool sandboxed = Bookmarks::isAppSandboxed();
    const bool started = sandboxed && Bookmarks::startAccessingSecurityScopedResource(path);
    Bookmarks::Creation creation = Bookmarks::bookmarkData(
        path, sandboxed ? Bookmarks::Options::creationSecurityScope : Bookmarks::Options::none);
    if (started)
        Bookmarks::stopAccessingSecurityScopedResource(path);
    return creation;
}

QString base64Text(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64());
}

template <typename T> void hashField(QtPrivate::QHashCombine& combine, size_t& seed, const T& value)
{
    if constexpr (std::is_enum_v<T>)
        seed = combine(seed, rawValue(value));
    else if constexpr (std::is_same_v<T, QUuid>)
        seed = combine(seed, value);
    else if constexpr (std::is_same_v<T, QList<DockItem>>) {
        seed = combine(seed, value.size());
        for (const DockItem& child : value)
            seed = combine(seed, qHash(child, 0));
    } else if constexpr (std::is_same_v<T, QList<GrepSearchFileTypeFilter>>) {
        seed = combine(seed, value.size());
        for (GrepSearchFileTypeFilter filter : value)
            seed = combine(seed, rawValue(filter));
    } else
        seed = combine(seed, value);
}

} // namespace

bool DockItem::operator==(const DockItem&) const = default;

bool DockItem::isLocalMediaFile() const
{
    return kind == DockItemKind::media
        && mediaReferenceKind.value_or(MediaReferenceKind::localFile) == MediaReferenceKind::localFile;
}

bool DockItem::isTrimmedLocalMedia() const
{
    return isLocalMediaFile() && (mediaStartTime || mediaEndTime);
}

DockItem DockItem::makeFromFileURL(const QUrl& url, const std::optional<QString>& title, DockItemKind kind)
{
    const QString path = pathOf(url);
    DockItem item;
    item.id = QUuid::createUuid();
    item.title = title && !title->isEmpty() ? *title : derivedTitle(path);
    item.kind = kind;
    item.target = path;
    // A bookmark that cannot be made is left out without a word: the item works by its path.
    const Bookmarks::Creation creation = makeBookmark(path);
    if (creation.data)
        item.bookmarkDataBase64 = base64Text(*creation.data);
    return item;
}

DockItem DockItem::makeFileItem(const QUrl& url, const std::optional<QString>& title)
{
    return makeFromFileURL(url, title, DockItemKind::file);
}

DockItem DockItem::makeFolderItem(const QUrl& url, const std::optional<QString>& title)
{
    return makeFromFileURL(url, title, DockItemKind::folder);
}

DockItem DockItem::makeApplicationItem(const QUrl& url, const std::optional<QString>& title)
{
    return makeFromFileURL(url, title, DockItemKind::application);
}

DockItem DockItem::makeURLItem(const QString& title, const QString& target)
{
    DockItem item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.kind = DockItemKind::url;
    item.target = target;
    return item;
}

DockItem DockItem::makeSeparatorItem()
{
    DockItem item;
    item.id = QUuid::createUuid();
    item.kind = DockItemKind::separator;
    return item;
}

BookmarkDataResult DockItem::makeBookmarkData(const QUrl& url)
{
    const Bookmarks::Creation creation = makeBookmark(pathOf(url));
    if (creation.data)
        return base64Text(*creation.data);
    const Bookmarks::Error& error = creation.error;
    const QString message = error.message + QStringLiteral("\n\nDomain: ") + error.domain
        + QStringLiteral("\nCode: ") + QString::number(error.code) + QStringLiteral("\nUserInfo: ")
        + error.userInfoText();
    SystemLog::log(QStringLiteral("Lumarel bookmark create error: ") + message);
    return fail(message);
}

std::optional<ResolvedBookmarkResult> DockItem::resolveBookmark(const DockItem& item)
{
    if (!item.bookmarkDataBase64)
        return std::nullopt;
    const std::optional<QByteArray> data = Bookmarks::decodeBase64(*item.bookmarkDataBase64);
    if (!data)
        return std::nullopt;
    // The options of this process first, then the other ones: the bookmark may come from a process
    // that ran in or out of the sandbox.
    const bool sandboxed = Bookmarks::isAppSandboxed();
    const Bookmarks::Options first
        = sandboxed ? Bookmarks::Options::resolutionSecurityScope : Bookmarks::Options::none;
    const Bookmarks::Options second
        = sandboxed ? Bookmarks::Options::none : Bookmarks::Options::resolutionSecurityScope;
    Bookmarks::Resolution resolution = Bookmarks::resolve(*data, first);
    if (!resolution.path)
        resolution = Bookmarks::resolve(*data, second);
    if (!resolution.path) {
        SystemLog::log(QStringLiteral("Lumarel bookmark resolve error: ") + resolution.error.message
            + QStringLiteral(", userInfo: ") + resolution.error.userInfoText());
        return std::nullopt;
    }
    return ResolvedBookmarkResult {QUrl::fromLocalFile(*resolution.path), resolution.isStale};
}

BookmarkRefreshAttemptResult DockItem::refreshBookmark(const DockItem& item)
{
    // A relative path would be taken from the working directory of the moment; it names no file.
    if (!isAbsoluteDiskPath(item.target))
        return fail(tr("Item has no valid file path."));
    const QUrl url = QUrl::fromLocalFile(item.target);
    if (!QFileInfo::exists(pathOf(url)))
        return fail(tr("The saved path no longer exists."));
    const BookmarkDataResult bookmark = makeBookmarkData(url);
    if (!bookmark)
        return fail(bookmark.error());
    return relinked(item, url, bookmark.value());
}

DockItem DockItem::relinked(const DockItem& item, const QUrl& url, const QString& bookmarkBase64)
{
    const QString path = pathOf(url);
    DockItem copy = item;
    copy.target = path;
    copy.bookmarkDataBase64 = bookmarkBase64;
    switch (inferDockItemKind(url)) {
    case DockItemKind::application:
        copy.kind = DockItemKind::application;
        copy.title = lastPathComponentWithoutExtension(path);
        break;
    case DockItemKind::folder:
        copy.kind = DockItemKind::folder;
        copy.title = derivedTitle(path);
        break;
    case DockItemKind::appleScript:
        copy.kind = DockItemKind::appleScript;
        copy.title = lastPathComponent(path);
        break;
    default:
        if (item.kind == DockItemKind::url || item.kind == DockItemKind::separator)
            break;
        if (item.kind != DockItemKind::media)
            copy.kind = DockItemKind::file;
        copy.title = lastPathComponent(path);
        break;
    }
    return copy;
}

QUrl DockItem::relinkPanelStartDirectory(const DockItem& item, const AddPanelFolderMemory& folders)
{
    const QString& target = item.target;
    if (isAbsoluteDiskPath(target)) {
        if (target.endsWith(QLatin1Char('/')) || QFileInfo(target).isDir())
            return QUrl::fromLocalFile(target);
        const QString path = pathOf(QUrl::fromLocalFile(target));
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return QUrl::fromLocalFile(slash <= 0 ? QStringLiteral("/") : path.left(slash));
    }
    // No usable path: a folder that suits the item's kind.
    switch (item.kind) {
    case DockItemKind::application:
        return QUrl::fromLocalFile(QStringLiteral("/usr/share/applications"));
    case DockItemKind::folder:
        return QUrl::fromLocalFile(folders.lastFolderURL());
    case DockItemKind::file:
    case DockItemKind::media:
        return QUrl::fromLocalFile(folders.lastFileFolderURL());
    default:
        return QUrl::fromLocalFile(QDir::homePath());
    }
}

size_t qHash(const DockItem& item, size_t seed)
{
    QtPrivate::QHashCombine combine;
    hashField(combine, seed, item.id);
    hashField(combine, seed, item.title);
    hashField(combine, seed, item.kind);
    hashField(combine, seed, item.target);
    internal::forEachOptionalField(item, [&](QLatin1StringView, const auto& field) {
        seed = combine(seed, field.has_value() ? 1 : 0);
        if (field)
            hashField(combine, seed, *field);
    });
    return seed;
}

DockItem appleScriptSettingsItem(const QUuid& id)
{
    DockItem item;
    item.id = id;
    item.title = QStringLiteral("Accessibility Settings");
    item.kind = DockItemKind::appleScript;
    item.scriptSource = QStringLiteral("tell application \"System Settings\"\n"
                                       "    reveal pane \"Accessibility\"\n"
                                       "    activate\n"
                                       "end tell");
    item.appleScriptRunnerMode = AppleScriptRunnerMode::automatic;
    item.scriptDescription = QStringLiteral("Opens the Accessibility pane in System Settings.");
    return item;
}

DockItemKind inferDockItemKind(const QUrl& url)
{
    const QString path = pathOf(url);
    const QString extension = pathExtension(path).toLower();
    if (isApplicationExtension(extension))
        return DockItemKind::application;
    if (extension == QLatin1String("scpt") || extension == QLatin1String("scptd")
        || extension == QLatin1String("applescript"))
        return DockItemKind::appleScript;
    const QFileInfo info(path);
    if (!info.isDir())
        return DockItemKind::file;
    return isPackageExtension(extension) ? DockItemKind::file : DockItemKind::folder;
}

} // namespace lumarel
