#pragma once

#include "editor/EditorDropInfo.h"

#include <QUuid>
#include <Qt>

#include <functional>
#include <optional>

namespace lumarel {

class DockEditorView;

// The drop target of one row of the editor's item list: a Dock Item dropped here goes before the row.
// Its state lives in the editor (the dragged item and the highlighted row) and in the drag record.
class EditorItemDropDelegate
{
public:
    using TransferAction
        = std::function<void(const QUuid& draggedID, const QUuid& targetID, bool optionHeld)>;

    EditorItemDropDelegate(const QUuid& targetItemID, DockEditorView& editor, TransferAction transferAction);

    // The item being dragged: the editor's own drag, else the recorded drag of a panel, trusted only
    // while that drag runs in this process and carries the recorded id.
    static std::optional<QUuid> resolveDraggedID(const DockEditorView& editor, const EditorDropInfo& info);

    bool validateDrop(const EditorDropInfo& info) const;
    void dropEntered(const EditorDropInfo& info);
    // Copy, or move while Alt is held; nothing without a known dragged item.
    std::optional<Qt::DropAction> dropUpdated(const EditorDropInfo& info) const;
    void dropExited();
    bool performDrop(const EditorDropInfo& info);

private:
    QUuid m_targetItemID;
    DockEditorView& m_editor;
    TransferAction m_transferAction;
};

} // namespace lumarel
