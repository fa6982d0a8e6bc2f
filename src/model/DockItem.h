#pragma once

#include "model/Enums.h"
#include "platform/Result.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace lumarel {

class AddPanelFolderMemory;
struct DockItem;
struct ResolvedBookmarkResult;
// A bookmark as base64 text, or the message of why none could be made.
using BookmarkDataResult = Result<QString>;
// The relinked item, or why it could not be relinked.
using BookmarkRefreshAttemptResult = Result<DockItem>;

// One entry of a Mini-Dock or of a nested folder. Four fields are always there; the others are
// optional and, as a rule, only those the item's kind uses are present. A plain value: copying an
// item copies its whole `childItems` subtree.
struct DockItem
{
    QUuid id;
    QString title;
    DockItemKind kind = DockItemKind::unsupported;
    QString target;

    std::optional<QString> faviconDataBase64;
    std::optional<QString> customIconDataBase64;
    std::optional<bool> websiteChangeMonitoringEnabled;
    std::optional<QString> websiteChangeFingerprint;
    std::optional<bool> websiteChangeHasUnreadChange;
    std::optional<QString> bookmarkDataBase64;
    std::optional<QString> scriptSource;
    std::optional<AppleScriptRunnerMode> appleScriptRunnerMode;
    std::optional<QString> scriptDescription;
    std::optional<ShellScriptInterpreter> shellScriptInterpreter;
    std::optional<ShellScriptInputMode> shellScriptInputMode;
    std::optional<QString> shellScriptFixedArguments;
    std::optional<QString> shellScriptWorkingDirectory;
    std::optional<QString> shellScriptEnvironment;
    std::optional<bool> shellScriptRunsInTerminal;
    std::optional<bool> shellScriptRequiresConfirmation;
    std::optional<QString> shellScriptIconName;
    std::optional<QString> grepSearchQuery;
    std::optional<QString> grepSearchRootPath;
    std::optional<QString> grepSearchRootBookmarkDataBase64;
    std::optional<QString> grepSearchFilePattern;
    std::optional<QString> grepSearchExcludePattern;
    std::optional<bool> grepSearchCaseSensitive;
    std::optional<bool> grepSearchUsesRegex;
    std::optional<bool> grepSearchIncludesHiddenFiles;
    std::optional<bool> grepSearchIncludesSubfolders;
    std::optional<GrepSearchMatchMode> grepSearchMatchMode;
    std::optional<GrepSearchFileTypeFilter> grepSearchFileTypeFilter;
    std::optional<QList<GrepSearchFileTypeFilter>> grepSearchFileTypeFilters;
    std::optional<GrepSearchAppleScriptContentMode> grepSearchAppleScriptContentMode;
    std::optional<GrepSearchWorkflowContentMode> grepSearchWorkflowContentMode;
    std::optional<GrepSearchShortcutContentMode> grepSearchShortcutContentMode;
    std::optional<GrepSearchEmailMode> grepSearchEmailMode;
    std::optional<qint64> grepSearchMaxResults;
    std::optional<qint64> grepSearchContextLineCount;
    std::optional<DockItemFolderDisplayMode> folderDisplayMode;
    std::optional<MediaReferenceKind> mediaReferenceKind;
    std::optional<MediaContentKind> mediaContentKind;
    std::optional<double> mediaStartTime;
    std::optional<double> mediaEndTime;
    std::optional<double> mediaVolume;
    // A record read without the key keeps this absent; items made in code start with an empty list.
    std::optional<QList<DockItem>> childItems = QList<DockItem> {};
    std::optional<DockItemOpenWith> openWith;
    std::optional<QString> openWithApplicationPath;
    std::optional<QString> openWithApplicationBookmarkDataBase64;

    // Defined out of line: a record that holds a list of itself cannot be compared in its own body.
    bool operator==(const DockItem&) const;

    // A media item that plays a file (not an Apple Music reference).
    bool isLocalMediaFile() const;
    // A local media file with a clip range.
    bool isTrimmedLocalMedia() const;

    // A new item for a file or folder: fresh id, the given title (else the file name, without ".app"
    // for an application), target = the path, and a bookmark when one can be made (silently absent
    // otherwise). The file need not exist.
    static DockItem makeFromFileURL(const QUrl& url, const std::optional<QString>& title, DockItemKind kind);
    static DockItem makeFileItem(const QUrl& url, const std::optional<QString>& title = std::nullopt);
    static DockItem makeFolderItem(const QUrl& url, const std::optional<QString>& title = std::nullopt);
    static DockItem makeApplicationItem(const QUrl& url, const std::optional<QString>& title = std::nullopt);
    // Title and target are taken exactly as given.
    static DockItem makeURLItem(const QString& title, const QString& target);
    static DockItem makeSeparatorItem();

    // Bookmarks of the item's file, kept as base64 text in `bookmarkDataBase64`.
    static BookmarkDataResult makeBookmarkData(const QUrl& url);
    static std::optional<ResolvedBookmarkResult> resolveBookmark(const DockItem& item);
    static BookmarkRefreshAttemptResult refreshBookmark(const DockItem& item);
    // A copy pointing at another file: same id, new target and bookmark, kind and title from the file.
    static DockItem relinked(const DockItem& item, const QUrl& url, const QString& bookmarkBase64);
    // The folder in which the panel that relinks the item opens; `folders` knows the add panels' last ones.
    static QUrl relinkPanelStartDirectory(const DockItem& item, const AddPanelFolderMemory& folders);
};

size_t qHash(const DockItem& item, size_t seed = 0);

// The built-in "Accessibility Settings" AppleScript item, with the caller's id.
DockItem appleScriptSettingsItem(const QUuid& id);

// application, file, folder or appleScript, from the file's extension and what lies on disk.
DockItemKind inferDockItemKind(const QUrl& url);

struct ResolvedBookmarkResult
{
    QUrl url;
    bool isStale = false;
    bool operator==(const ResolvedBookmarkResult&) const = default;
};

} // namespace lumarel
