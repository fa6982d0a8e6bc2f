#include "docks/InternalItemDragRecord.h"

#include "docks/DragPasteboard.h"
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

void beginInternalItemDrag(const QUuid& itemID, const QUuid& sourceDockID, const QList<QUuid>& paletteItemIDs)
{
    InternalItemDragRecord& record = InternalItemDragRecord::shared();
    record.draggedItemID = itemID;
    record.sourceDockID = sourceDockID;
    record.paletteItemIDs = paletteItemIDs;
    record.optionHeldAtDrop = false;
}

void clearInternalItemDrag()
{
    InternalItemDragRecord::shared() = InternalItemDragRecord {};
}

bool isInternalItemDragActive(bool carriesInternalType)
{
    return isInternalItemDragActive(carriesInternalType, DragPasteboard::shared().plainText());
}

bool isInternalItemDragActive(bool carriesInternalType, const std::optional<QString>& dragPlainText)
{
    const InternalItemDragRecord& record = InternalItemDragRecord::shared();
    if (!record.draggedItemID || !record.sourceDockID)
        return false;
    if (carriesInternalType)
        return true;
    if (!dragPlainText)
        return false;
    return dragPlainText->trimmed().compare(uuidText(*record.draggedItemID), Qt::CaseInsensitive) == 0;
}

bool dragCarriesPaletteItems(const QUuid& targetDockID)
{
    const InternalItemDragRecord& record = InternalItemDragRecord::shared();
    const bool leavesSource = !record.sourceDockID || *record.sourceDockID != targetDockID;
    return leavesSource && !record.paletteItemIDs.isEmpty();
}

QList<QUuid> draggedItemIDsForDrop(const QUuid& targetDockID)
{
    const InternalItemDragRecord& record = InternalItemDragRecord::shared();
    if (dragCarriesPaletteItems(targetDockID))
        return record.paletteItemIDs;
    if (record.draggedItemID)
        return {*record.draggedItemID};
    return {};
}

void setOptionHeldAtDrop(Qt::KeyboardModifiers modifiers)
{
    InternalItemDragRecord::shared().optionHeldAtDrop = modifiers.testFlag(Qt::AltModifier);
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

InternalItemDropResult moveDraggedItems(const QUuid& targetDockID, const std::optional<QUuid>& beforeItemID,
    const std::optional<QUuid>& folderItemID, const MoveItemFunction& moveItem)
{
    InternalItemDropResult result;
    const InternalItemDragRecord& record = InternalItemDragRecord::shared();
    if (!record.sourceDockID || !moveItem)
        return result;
    // Copies taken out of a palette are always copies, Option or not.
    const bool moveFlag = record.optionHeldAtDrop && !dragCarriesPaletteItems(targetDockID);
    const QUuid sourceDockID = *record.sourceDockID;
    result.itemIDs = draggedItemIDsForDrop(targetDockID);
    for (const QUuid& id : result.itemIDs) {
        if (moveItem(id, sourceDockID, targetDockID, beforeItemID, folderItemID, moveFlag))
            result.anySucceeded = true;
    }
    return result;
}

} // namespace lumarel
