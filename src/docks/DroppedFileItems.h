#pragma once

#include "model/DockItem.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace lumarel {

// Items made from files dropped onto a panel or one of its folders. They store nothing; the caller
// inserts them. Main thread; only the decompiler runs in a process of its own.

// The longest a compiled script may take to decompile before the tool is stopped.
inline constexpr std::chrono::milliseconds decompileTimeout {10000};

// A standardized file URL: an AppleScript item for ".applescript", ".scpt" and ".scptd" (any case),
// otherwise an item of the kind that the file's extension and what lies on disk give.
QCoro::Task<DockItem> makeItem(QUrl url);
// Title: `title`, else `fileItemTitle`; target the path; a bookmark when one can be made.
DockItem makeFileItem(const QUrl& url, DockItemKind kind, const std::optional<QString>& title = std::nullopt);
// An `appleScript` item with the script's source: read as UTF-8 for ".applescript", decompiled for
// compiled scripts; without source when that fails.
QCoro::Task<DockItem> makeAppleScriptItem(QUrl url);
// The source of a compiled script from the osa decompiler tool (see ToolPaths), run with the path
// as its only argument; nothing (and one log line) when it cannot start, fails, times out or prints
// nothing.
QCoro::Task<std::optional<QString>> decompileScriptFile(
    QUrl url, std::chrono::milliseconds timeout = decompileTimeout);

// The file's name as the user sees it: the startup volume's name for the root, a desktop entry's
// or application bundle's name, else the last path component, else the path.
QString fileItemTitle(const QUrl& url);
// For "/" and "/System/Volumes/Data": the root volume's name, else "Startup Disk"; nothing for
// other paths.
std::optional<QString> startupDiskTitle(const QUrl& url);

// Where the root volume's name is read (tests give their own); null restores the file system's.
using RootVolumeNameSource = std::function<QString()>;
void setRootVolumeNameSourceForTesting(RootVolumeNameSource source);

} // namespace lumarel
