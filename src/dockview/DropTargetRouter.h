#pragma once

#include "dockview/DropDelegate.h"

#include <QPointF>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;

namespace lumarel {

class DragPasteboard;

// Which drop target lies under the pointer in a Mini-Dock's content.
struct DropTargetKey
{
    enum class Kind
    {
        none,
        slot, // `id`: the item after the slot; none for the end slot
        background, // the empty Mini-Dock
        item, // `id`: the item whose icon it is
    };
    Kind kind = Kind::none;
    std::optional<QUuid> id;

    bool operator==(const DropTargetKey&) const = default;
};

// Turns the drag events of one widget into the calls of the drop target under the pointer: a target
// is asked once whether it takes the drag, told when the drag enters it, asked for a proposal at every
// move and told when the drag leaves it for another target or leaves the widget. The widget forwards
// its four drag events. The drag's data is also handed to the program's drag pasteboard, where the drop
// state and the drag record read it.
class DropTargetRouter
{
public:
    using HitTest = std::function<DropTargetKey(const QPointF& position)>;
    // A delegate built from the view's current values; null when the target no longer exists.
    using DelegateFactory = std::function<std::unique_ptr<DropDelegate>(const DropTargetKey& key)>;

    DropTargetRouter(DragPasteboard& pasteboard, HitTest hitTest, DelegateFactory delegateFor);
    ~DropTargetRouter();

    void dragEnterEvent(QDragEnterEvent* event);
    void dragMoveEvent(QDragMoveEvent* event);
    void dragLeaveEvent(QDragLeaveEvent* event);
    void dropEvent(QDropEvent* event);

    // The widget is going away or hidden while a drag is over it: the current target is left.
    void cancel();

    const DropTargetKey& currentTarget() const { return m_current; }
    // The current target accepted the drag (validateDrop answered true).
    bool isCurrentTargetEntered() const { return m_entered; }

private:
    // Moves to the target at `position`; the delegate of the current target when it took the drag.
    std::unique_ptr<DropDelegate> retarget(const QPointF& position);
    void leaveCurrent();
    static void applyProposal(QDropEvent* event, DropProposal proposal);

    DragPasteboard& m_pasteboard;
    HitTest m_hitTest;
    DelegateFactory m_delegateFor;
    DropInfo m_info;
    DropTargetKey m_current;
    bool m_entered = false;
    DropProposal m_lastProposal = DropProposal::forbidden;
};

} // namespace lumarel
