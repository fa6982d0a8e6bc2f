#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace lumarel {

// The drag data type that every drag source of Dock Items puts on the drag, with the dragged id as
// upper-case UTF-8 text. Receivers only test for it; the items come from the record below.
inline const QString internalDragTypeIdentifier = QStringLiteral("com.orlendt.lumarel.dock-item-id");

struct DragState;

// The record of the Dock Item drag in progress; the program's one lives in its DragState. Main thread
// only.
struct InternalItemDragRecord
{
    std::optional<QUuid> draggedItemID;
    std::optional<QUuid> sourceDockID;
    // When the source Mini-Dock is a palette: all its top-level items in order.
    QList<QUuid> paletteItemIDs;
    // Set by the drop target from the modifier keys just before it hands the drop on.
    bool optionHeldAtDrop = false;
};

// Called by every drag source when it builds the drag data; clears `optionHeldAtDrop`.
void beginInternalItemDrag(InternalItemDragRecord& record, const QUuid& itemID, const QUuid& sourceDockID,
    const QList<QUuid>& paletteItemIDs);
void clearInternalItemDrag(InternalItemDragRecord& record);

// Whether the drag over a target is the recorded one: it carries our type, or (for drags that lost
// it on the way) its plain text is the dragged id. The first reads the text from the drag pasteboard.
bool isInternalItemDragActive(const DragState& drag, bool carriesInternalType);
bool isInternalItemDragActive(const InternalItemDragRecord& record, bool carriesInternalType,
    const std::optional<QString>& dragPlainText);

// The ids that a drop onto `targetDockID` takes: the whole palette when it leaves the palette,
// otherwise the dragged item.
QList<QUuid> draggedItemIDsForDrop(const InternalItemDragRecord& record, const QUuid& targetDockID);
bool dragCarriesPaletteItems(const InternalItemDragRecord& record, const QUuid& targetDockID);

// Option is Alt here.
void setOptionHeldAtDrop(InternalItemDragRecord& record, Qt::KeyboardModifiers modifiers);

// Whether a drop carries our type.
bool carriesInternalType(const QMimeData* data);

// The drag data of one or more Dock Items: our type holds the first id (empty when there is none),
// the plain text all ids joined by ",".
std::unique_ptr<QMimeData> makeInternalItemDragMimeData(const QList<QUuid>& itemIDs);

// "Copy 5 Palette Items": the name a drag out of a palette suggests.
QString paletteDragSuggestedName(qsizetype paletteItemCount);

// The store's move of one item: move (or, across Mini-Docks without the flag, copy with fresh ids)
// into the target's top level before `beforeItemID`, or into the folder `folderItemID`.
using MoveItemFunction
    = std::function<bool(const QUuid& itemID, const QUuid& sourceDockID, const QUuid& targetDockID,
        const std::optional<QUuid>& beforeItemID, const std::optional<QUuid>& folderItemID, bool moveFlag)>;

struct InternalItemDropResult
{
    QList<QUuid> itemIDs; // the ids handed to the store, in order
    bool anySucceeded = false;
};

// The receiving half of an internal drop: each id of `draggedItemIDsForDrop` goes to `moveItem` with
// the move flag set only for an Option-drop that does not carry palette items. Does not clear the
// record; a drop without a recorded source moves nothing.
InternalItemDropResult moveDraggedItems(const InternalItemDragRecord& record, const QUuid& targetDockID,
    const std::optional<QUuid>& beforeItemID, const std::optional<QUuid>& folderItemID,
    const MoveItemFunction& moveItem);

} // namespace lumarel
