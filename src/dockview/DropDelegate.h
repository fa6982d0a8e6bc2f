#pragma once

#include "docks/ItemProvider.h"

#include <QList>
#include <QStringList>
#include <Qt>

class QMimeData;

namespace lumarel {

// What a drop target learns of a drag at each call: the type identifiers its items conform to (read
// once, when the drag enters), the modifier keys of the event, and the dragged things as providers.
struct DropInfo
{
    QStringList typeIdentifiers;
    Qt::KeyboardModifiers modifiers;
    QList<ItemProviderPtr> providers;

    // Whether some dragged thing conforms to one of `types`.
    bool hasItemsConforming(const QStringList& types) const;
    // The providers with an item conforming to one of `types`, in order.
    QList<ItemProviderPtr> itemProviders(const QStringList& types) const;

    static DropInfo fromMimeData(const QMimeData* data, Qt::KeyboardModifiers modifiers);
};

// What a target shows while a drag hovers over it.
enum class DropProposal
{
    copy,
    move,
    forbidden,
};

// Option is Alt. Many X11 window managers take Alt-drags for themselves, so Shift counts as Option at
// a drop (Shift is also what asks a Qt drag for a move).
bool isOptionHeldAtDrop(Qt::KeyboardModifiers modifiers);

// One drop target: asked whether it takes a drag, told when the drag enters, moves over and leaves
// it, and asked to perform the drop. Targets are built afresh for each event from the view's current
// values; whatever must outlive a call lives in the content state, the shared drop state or the drag
// record.
class DropDelegate
{
public:
    virtual ~DropDelegate() = default;

    virtual bool validateDrop(const DropInfo& info) = 0;
    virtual void dropEntered(const DropInfo& info) = 0;
    virtual DropProposal dropUpdated(const DropInfo& info) = 0;
    virtual void dropExited(const DropInfo& info) = 0;
    // True when the drop was taken.
    virtual bool performDrop(const DropInfo& info) = 0;
};

} // namespace lumarel
