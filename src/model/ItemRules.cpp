/*
 * Answers questions about an item's target, makes changed copies of items, and fills in defaults
 * for searches and typed links. Inputs are taken by const reference and results are new values, so
 * a toggle has no effect until the caller stores what it returns. The functions that look at an
 * item's target require an absolute disk path, except that a folder item counts as a folder by its
 * kind alone. `typedLink` takes its title from `displayTitleForURLString` when no name was typed.
 */
#include "model/ItemRules.h"

#include "platform/DiskPath.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

namespace lumarel {

const QStringList& packageExtensions()
{
    // Entries must be lower case: `isPackageExtension` lowers its argument and then compares
    // exactly, so an entry with a capital would never match.
    static const QStringList packages = {
        QStringLiteral("app"),
        QStringLiteral("scptd"),
        QStringLiteral("workflow"),
        QStringLiteral("action"),
        QStringLiteral("bundle"),
        QStringLiteral("framework"),
        QStringLiteral("plugin"),
        QStringLiteral("kext"),
        QStringLiteral("rtfd"),
        QStringLiteral("pages"),
        QStringLiteral("numbers"),
        QStringLiteral("key"),
        QStringLiteral("xcodeproj"),
        QStringLiteral("xcworkspace"),
        QStringLiteral("playground"),
        QStringLiteral("pkg"),
        QStringLiteral("mpkg"),
        QStringLiteral("photoslibrary"),
        QStringLiteral("musiclibrary"),
        QStringLiteral("lpdf"),
    };
    return packages;
}

bool isPackageExtension(const QString& extension)
{
    // Built once from the list above, so that a test is a hash lookup. "App" is lowered to "app"
    // and found.
    static const QSet<QString> packages(packageExtensions().cbegin(), packageExtensions().cend());
    return packages.contains(extension.toLower());
}

bool isPackage(const QFileInfo& file)
{
    // `suffix()` is the part after the last dot, so a directory "Tool.v2.app" is judged by "app".
    // A regular file with the same name is not a package.
    return file.isDir() && isPackageExtension(file.suffix());
}

bool isFolderTarget(const DockItem& item)
{
    // Decided without touching the disk, so a folder item still counts when its folder is missing.
    if (item.kind == DockItemKind::folder)
        return true;
    // `QFileInfo` would resolve a relative target against the process's working directory and so
    // answer for an unrelated folder.
    if (!isAbsoluteDiskPath(item.target))
        return false;
    const QFileInfo info(item.target);
    return info.isDir() && !isPackageExtension(info.suffix());
}

bool isPackageItem(const DockItem& item)
{
    return isAbsoluteDiskPath(item.target) && isPackage(QFileInfo(item.target));
}

QUrl targetFileURL(const DockItem& item)
{
    return isAbsoluteDiskPath(item.target) ? QUrl::fromLocalFile(item.target) : QUrl();
}

DockItem toggledAutomationFolder(const DockItem& item)
{
    DockItem changed = item;
    // On the way back only the display mode changes; the opener fields cleared on the way in are
    // not restored.
    if (item.folderDisplayMode == DockItemFolderDisplayMode::automationMenu) {
        changed.folderDisplayMode = DockItemFolderDisplayMode::flyout;
        return changed;
    }
    changed.folderDisplayMode = DockItemFolderDisplayMode::automationMenu;
    changed.openWith.reset();
    changed.openWithApplicationPath.reset();
    changed.openWithApplicationBookmarkDataBase64.reset();
    return changed;
}

DockItem toggledBBEditProjectFolder(const DockItem& item)
{
    DockItem changed = item;
    // Removing the opener leaves the display mode alone. Setting it forces `flyout`, because an
    // automation menu has no opener.
    if (item.openWith == DockItemOpenWith::bbedit) {
        changed.openWith.reset();
    } else {
        changed.openWith = DockItemOpenWith::bbedit;
        changed.folderDisplayMode = DockItemFolderDisplayMode::flyout;
    }
    changed.openWithApplicationPath.reset();
    changed.openWithApplicationBookmarkDataBase64.reset();
    return changed;
}

ItemSearchOptions searchOptions(const DockItem& item)
{
    ItemSearchOptions options;
    options.query = item.grepSearchQuery.value_or(QString());
    // `value_or` replaces only an absent field: a pattern stored as empty text stays empty and
    // does not become "*".
    options.filePattern = item.grepSearchFilePattern.value_or(QStringLiteral("*"));
    // From here on the fallbacks repeat the member initialisers of `ItemSearchOptions`, so change
    // both together. The file type filters differ: the initialiser is an empty set, while an item
    // with neither a list nor a single filter gets `allTextFiles`. A list that is present but
    // empty stays empty.
    options.excludePattern = item.grepSearchExcludePattern.value_or(QString());
    options.caseSensitive = item.grepSearchCaseSensitive.value_or(false);
    options.usesRegex = item.grepSearchUsesRegex.value_or(false);
    options.includesHiddenFiles = item.grepSearchIncludesHiddenFiles.value_or(false);
    options.includesSubfolders = item.grepSearchIncludesSubfolders.value_or(true);
    options.matchMode = item.grepSearchMatchMode.value_or(GrepSearchMatchMode::contents);
    // The list wins; the single filter is what older records hold.
    if (item.grepSearchFileTypeFilters)
        options.fileTypeFilters
            = {item.grepSearchFileTypeFilters->cbegin(), item.grepSearchFileTypeFilters->cend()};
    else
        options.fileTypeFilters
            = {item.grepSearchFileTypeFilter.value_or(GrepSearchFileTypeFilter::allTextFiles)};
    options.appleScriptContentMode
        = item.grepSearchAppleScriptContentMode.value_or(GrepSearchAppleScriptContentMode::ignore);
    options.workflowContentMode
        = item.grepSearchWorkflowContentMode.value_or(GrepSearchWorkflowContentMode::ignore);
    options.shortcutContentMode
        = item.grepSearchShortcutContentMode.value_or(GrepSearchShortcutContentMode::ignore);
    options.emailMode = item.grepSearchEmailMode.value_or(GrepSearchEmailMode::exclude);
    options.maxResults = item.grepSearchMaxResults.value_or(100);
    options.contextLineCount = item.grepSearchContextLineCount.value_or(3);
    return options;
}

TypedLink typedLink(const QString& name, const QString& link)
{
    TypedLink typed;
    const QString text = link.trimmed();
    // `outcome` starts as `blank`, so a link of nothing but spaces returns here without setting
    // anything.
    if (text.isEmpty())
        return typed;
    // Strict mode rejects malformed text, where the default tolerant mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        typed.outcome = TypedLink::Outcome::invalid;
        return typed;
    }
    typed.outcome = TypedLink::Outcome::valid;
    typed.title = name.trimmed();
    if (typed.title.isEmpty())
        typed.title = displayTitleForURLString(text);
    // The target is percent-encoded, so an "é" in the path is stored as "%C3%A9", while a title
    // derived above comes from the text as typed.
    typed.target = url.toString(QUrl::FullyEncoded);
    return typed;
}

QString displayTitleForURLString(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return text;
    // Text without an authority part, such as a mail link, parses as valid but has an empty host,
    // and is then shown whole.
    const QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty())
        return text;
    // Empty parts are skipped, so leading, trailing and doubled slashes do not count. "/docs/" has
    // one part and gives host/docs; "/docs/guide/intro" has three and gives host/…/intro.
    const QStringList components = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return host;
    if (components.size() == 1)
        return host + QLatin1Char('/') + components.constFirst();
    return host + QStringLiteral("/…/") + components.constLast();
}

} // namespace lumarel
