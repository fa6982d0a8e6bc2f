#pragma once

#include "dockview/InsertionSlotDropDelegate.h"

namespace lumarel {

// The drop target of an empty Mini-Dock's "No items" area: the same as a slot at the end, without a
// hover index of its own.
class DockBackgroundAppendDropDelegate final : public InsertionSlotDropDelegate
{
public:
    DockBackgroundAppendDropDelegate(DragState& drag, QString internalDragTypeIdentifier,
        DockContentState* contentState, DockExternalDropState* externalDropState,
        DropProvidersCallback onDropProviders)
        : InsertionSlotDropDelegate(drag, std::move(internalDragTypeIdentifier), Background {}, contentState,
            externalDropState, std::move(onDropProviders))
    { }
};

} // namespace lumarel
