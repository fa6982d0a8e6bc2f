#pragma once

#include <QString>

namespace lumarel {

// Names of the files and folders that exports and shares write, made from Mini-Dock names.

// Each of / : \ ? % * | " < > becomes a space, then the ends are trimmed; empty gives "Lumarel Mini-Dock".
QString sanitizedMiniDockFileName(const QString& name);
// The same rule for the folder of a shared Mini-Dock.
QString sanitizedMiniDockFolderName(const QString& name);
// Lower case; letters, digits, "-" and "_" kept, every other run one "-", trimmed of "-";
// empty gives "lumarel-mini-dock".
QString miniDockFileSlug(const QString& text);

// Whether anything sits at the path, a dangling symbolic link included: a link is never followed, so
// a name it occupies is never written through.
bool pathIsOccupied(const QString& path);
// folder/fileName, else folder/"base n.ext" with n = 2, 3, … : the first free path.
QString uniqueExportFilePath(const QString& folder, const QString& fileName);
// folder/name, else folder/"name-n" with n = 1, 2, … : the first free path.
QString uniqueChildPath(const QString& folder, const QString& name);

} // namespace lumarel
