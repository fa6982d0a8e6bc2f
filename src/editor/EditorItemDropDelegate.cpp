#include "editor/EditorItemDropDelegate.h"

#include "docks/DragState.h"
#include "editor/DockEditorView.h"

namespace lumarel {

EditorItemDropDelegate::EditorItemDropDelegate(
    const QUuid& targetItemID, DockEditorView& editor, TransferAction transferAction)
    : m_targetItemID(targetItemID)
    , m_editor(editor)
    , m_transferAction(std::move(transferAction))
{ }

std::optional<QUuid> EditorItemDropDelegate::resolveDraggedID(
    const DockEditorView& editor, const EditorDropInfo& info)
{
    // A drag from another program never names one of our items, whatever a leftover record says.
    if (!info.inProcess)
        return std::nullopt;
    if (editor.draggedEditorItemID())
        return editor.draggedEditorItemID();
    const InternalItemDragRecord& record = editor.drag().record;
    if (!record.draggedItemID || !record.sourceDockID || info.carriedItemID != record.draggedItemID)
        return std::nullopt;
    return record.draggedItemID;
}

bool EditorItemDropDelegate::validateDrop(const EditorDropInfo& info) const
{
    return resolveDraggedID(m_editor, info) && (info.offersItemType || info.offersPlainText);
}

void EditorItemDropDelegate::dropEntered(const EditorDropInfo& info)
{
    const std::optional<QUuid> dragged = resolveDraggedID(m_editor, info);
    if (dragged && *dragged != m_targetItemID)
        m_editor.setDropTargetEditorItemID(m_targetItemID);
}

std::optional<Qt::DropAction> EditorItemDropDelegate::dropUpdated(const EditorDropInfo& info) const
{
    if (!resolveDraggedID(m_editor, info))
        return std::nullopt;
    return info.optionHeld ? Qt::MoveAction : Qt::CopyAction;
}

void EditorItemDropDelegate::dropExited()
{
    // The pointer may already have entered the next row, whose highlight stays.
    if (m_editor.dropTargetEditorItemID() == m_targetItemID)
        m_editor.setDropTargetEditorItemID(std::nullopt);
}

bool EditorItemDropDelegate::performDrop(const EditorDropInfo& info)
{
    const std::optional<QUuid> dragged = resolveDraggedID(m_editor, info);
    if (!dragged)
        return false;
    if (*dragged == m_targetItemID && info.optionHeld) {
        m_editor.setDraggedEditorItemID(std::nullopt);
        m_editor.setDropTargetEditorItemID(std::nullopt);
        clearInternalItemDrag(m_editor.drag().record);
        return true;
    }
    m_editor.drag().record.optionHeldAtDrop = info.optionHeld;
    if (m_transferAction)
        m_transferAction(*dragged, m_targetItemID, info.optionHeld);
    m_editor.setDraggedEditorItemID(std::nullopt);
    m_editor.setDropTargetEditorItemID(std::nullopt);
    clearInternalItemDrag(m_editor.drag().record);
    return true;
}

} // namespace lumarel
