#pragma once

#include "model/DockItem.h"
#include "scripting/ScriptError.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <limits>
#include <optional>

namespace lumarel {

// The item-tree helpers of the automation back end. They change only the list or item handed to them;
// the back end hands the result to the store's item operations.
namespace ItemTreeEdits {

// A 1-based position that means the end of the list.
inline constexpr qint64 endPosition = std::numeric_limits<qint64>::max();

// The text trimmed of white space and line breaks; nothing when nothing is left.
std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& text);

// The item's 1-based position in the list that holds it (the list itself or a folder's children at any
// depth, the list itself searched first); nothing when it is nowhere.
std::optional<qint64> oneBasedItemPosition(const QUuid& id, const QList<DockItem>& items);
// Moves the item within the list that holds it to `position` (1-based, clamped; endPosition: the end).
bool repositionItemInTree(const QUuid& id, QList<DockItem>& items, qint64 position);
// The list that directly holds the item: the top level (nothing) or the folder item with that id.
std::optional<std::optional<QUuid>> parentOf(const QUuid& id, const QList<DockItem>& items);

// A new target for the item by its kind: web links with a supported scheme, file paths (a leading ~
// expanded) with a new bookmark, script text, clipping text. `trimmed` is the text without surrounding
// white space, `given` as the script sent it.
Result<void, BackEndError> applyDockItemTarget(DockItem& item, const QString& trimmed, const QString& given);

// "~", "~/…" and "~user/…" expanded; other text unchanged.
QString expandTilde(const QString& path);
// Whether the file's type is a movie, by its name.
bool isMovieFile(const QString& path);

} // namespace ItemTreeEdits

} // namespace lumarel
