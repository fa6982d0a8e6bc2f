#pragma once

#include "editor/EditorDropInfo.h"

#include <QUuid>
#include <Qt>

#include <functional>
#include <optional>

namespace lumarel {

class DockEditorView;

// The drop target of the editor's item list outside every row: a Dock Item dropped here goes to the end.
class EditorListAppendDropDelegate
{
public:
    using TransferToEndAction = std::function<void(const QUuid& draggedID, bool optionHeld)>;

    EditorListAppendDropDelegate(DockEditorView& editor, TransferToEndAction transferToEndAction);

    bool validateDrop(const EditorDropInfo& info) const;
    std::optional<Qt::DropAction> dropUpdated(const EditorDropInfo& info) const;
    bool performDrop(const EditorDropInfo& info);

private:
    DockEditorView& m_editor;
    TransferToEndAction m_transferToEndAction;
};

} // namespace lumarel
