#include "docks/InternalItemDragRecord.h"

#include "docks/DragState.h"
#include "model/SettingsCoding.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QStringList>

namespace lumarel {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("InternalItemDragRecord", text);
}

} // namespace

void beginInternalItemDrag(InternalItemDragRecord& record, const QUuid& itemID, const QUuid& sourceDockID,
    const QList<QUuid>& paletteItemIDs)
{
    record.draggedItemID = itemID;
    record.sourceDockID = sourceDockID;
    record.paletteItemIDs = paletteItemIDs;
    record.optionHeldAtDrop = false;
}

void clearInternalItemDrag(InternalItemDragRecord& record)
{
    record = InternalItemDragRecord {};
}

bool isInternalItemDragActive(const DragState& drag, bool carriesInternalType)
{
    return isInternalItemDragActive(drag.record, carriesInternalType, drag.pasteboard.plainText());
}

bool isInternalItemDragActive(const InternalItemDragRecord& record, bool carriesInternalType,
    const std::optional<QString>& dragPlainText)
{
    if (!record.draggedItemID || !record.sourceDockID)
        return false;
    if (carriesInternalType)
        return true;
    if (!dragPlainText)
        return false;
    return dragPlainText->trimmed().compare(uuidText(*record.draggedItemID), Qt::CaseInsensitive) == 0;
}

bool dragCarriesPaletteItems(const InternalItemDragRecord& record, const QUuid& targetDockID)
{
    const bool leavesSource = !record.sourceDockID || *record.sourceDockID != targetDockID;
    return leavesSource && !record.paletteItemIDs.isEmpty();
}

QList<QUuid> draggedItemIDsForDrop(const InternalItemDragRecord& record, const QUuid& targetDockID)
{
    if (dragCarriesPaletteItems(record, targetDockID))
        return record.paletteItemIDs;
    if (record.draggedItemID)
        return {*record.draggedItemID};
    return {};
}

void setOptionHeldAtDrop(InternalItemDragRecord& record, Qt::KeyboardModifiers modifiers)
{
    record.optionHeldAtDrop = modifiers.testFlag(Qt::AltModifier);
}

bool carriesInternalType(const QMimeData* data)
{
    return data && data->hasFormat(internalDragTypeIdentifier);
}

std::unique_ptr<QMimeData> makeInternalItemDragMimeData(const QList<QUuid>& itemIDs)
{
    QStringList texts;
    texts.reserve(itemIDs.size());
    for (const QUuid& id : itemIDs)
        texts.append(uuidText(id));
    auto data = std::make_unique<QMimeData>();
    data->setText(texts.join(QLatin1Char(',')));
    data->setData(internalDragTypeIdentifier, texts.isEmpty() ? QByteArray() : texts.first().toUtf8());
    return data;
}

QString paletteDragSuggestedName(qsizetype paletteItemCount)
{
    return tr("Copy %1 Palette Items").arg(paletteItemCount);
}

InternalItemDropResult moveDraggedItems(const InternalItemDragRecord& record, const QUuid& targetDockID,
    const std::optional<QUuid>& beforeItemID, const std::optional<QUuid>& folderItemID,
    const MoveItemFunction& moveItem)
{
    InternalItemDropResult result;
    if (!record.sourceDockID || !moveItem)
        return result;
    // Copies taken out of a palette are always copies, Option or not.
    const bool moveFlag = record.optionHeldAtDrop && !dragCarriesPaletteItems(record, targetDockID);
    const QUuid sourceDockID = *record.sourceDockID;
    result.itemIDs = draggedItemIDsForDrop(record, targetDockID);
    for (const QUuid& id : result.itemIDs) {
        if (moveItem(id, sourceDockID, targetDockID, beforeItemID, folderItemID, moveFlag))
            result.anySucceeded = true;
    }
    return result;
}

} // namespace lumarel
