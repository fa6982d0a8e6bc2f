#pragma once

#include "docks/DragPasteboard.h"
#include "docks/InternalItemDragRecord.h"

#include <QList>

namespace lumarel {

// The drag state of the program: the record of the Dock Item drag in progress, the drag pasteboard and
// the change counts of the file drops already delivered. The program makes one and hands it to every
// panel, editor and settings view, so a drag started in one is the drag the others see. Main thread only.
struct DragState
{
    InternalItemDragRecord record;
    DragPasteboard pasteboard;
    // The change counts of the last delivered file drops, oldest first (see DockExternalDropState.h).
    QList<qint64> handledDragChangeCounts;
};

} // namespace lumarel
