#include "editor/EditorListAppendDropDelegate.h"

#include "docks/DragState.h"
#include "editor/DockEditorView.h"
#include "editor/EditorItemDropDelegate.h"

namespace lumarel {

EditorListAppendDropDelegate::EditorListAppendDropDelegate(
    DockEditorView& editor, TransferToEndAction transferToEndAction)
    : m_editor(editor)
    , m_transferToEndAction(std::move(transferToEndAction))
{ }

bool EditorListAppendDropDelegate::validateDrop(const EditorDropInfo& info) const
{
    return EditorItemDropDelegate::resolveDraggedID(m_editor, info)
        && (info.offersItemType || info.offersPlainText);
}

std::optional<Qt::DropAction> EditorListAppendDropDelegate::dropUpdated(const EditorDropInfo& info) const
{
    if (!EditorItemDropDelegate::resolveDraggedID(m_editor, info))
        return std::nullopt;
    return info.optionHeld ? Qt::MoveAction : Qt::CopyAction;
}

bool EditorListAppendDropDelegate::performDrop(const EditorDropInfo& info)
{
    const std::optional<QUuid> dragged = EditorItemDropDelegate::resolveDraggedID(m_editor, info);
    if (!dragged)
        return false;
    m_editor.drag().record.optionHeldAtDrop = info.optionHeld;
    if (m_transferToEndAction)
        m_transferToEndAction(*dragged, info.optionHeld);
    m_editor.setDraggedEditorItemID(std::nullopt);
    m_editor.setDropTargetEditorItemID(std::nullopt);
    clearInternalItemDrag(m_editor.drag().record);
    return true;
}

} // namespace lumarel
