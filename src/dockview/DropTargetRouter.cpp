/*
 * Follows one current target through a drag, identified by its key rather than by a delegate
 * object. Each event hit-tests the pointer through retarget(), which leaves the old target,
 * validates and enters the new one, or rebuilds the delegate of an unchanged one. Between events
 * the key, the entered flag, the last proposal and m_info carry the state. m_info gets its types
 * at the enter, moves refresh its modifiers, and the drop replaces it just before the target
 * performs.
 */
#include "dockview/DropTargetRouter.h"

#include "docks/DragPasteboard.h"
#include "docks/InternalItemDragRecord.h"
#include "dockview/InsertionSlotDropDelegate.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace lumarel {

namespace {

// A forbidden proposal also maps to copy here; isPossible() rejects it before the action can reach
// the event.
Qt::DropAction actionOf(DropProposal proposal)
{
    return proposal == DropProposal::move ? Qt::MoveAction : Qt::CopyAction;
}

// A drag that does not offer the proposed action is refused rather than taken as another one: a
// move would tell a file manager to delete what it dragged.
bool isPossible(const QDropEvent* event, DropProposal proposal)
{
    return proposal != DropProposal::forbidden && (event->possibleActions() & actionOf(proposal));
}

} // namespace

DropTargetRouter::DropTargetRouter(DragPasteboard& pasteboard, HitTest hitTest, DelegateFactory delegateFor)
    : m_pasteboard(pasteboard)
    , m_hitTest(std::move(hitTest))
    , m_delegateFor(std::move(delegateFor))
{ }

DropTargetRouter::~DropTargetRouter() = default;

std::unique_ptr<DropDelegate> DropTargetRouter::retarget(const QPointF& position)
{
    const DropTargetKey key = m_hitTest ? m_hitTest(position) : DropTargetKey {};
    // An unchanged key skips validation and entry, however many moves arrive. On a change the old
    // target is left first, so its exit cannot clear the highlight that the new target is about to
    // set.
    if (key != m_current) {
        leaveCurrent();
        m_current = key;
        if (key.kind != DropTargetKey::Kind::none && m_delegateFor) {
            std::unique_ptr<DropDelegate> delegate = m_delegateFor(key);
            if (delegate && delegate->validateDrop(m_info)) {
                m_entered = true;
                delegate->dropEntered(m_info);
                return delegate;
            }
        }
        // m_current keeps the key of a refusing target while m_entered stays false, so that target
        // is not asked again until the pointer has been elsewhere.
        return nullptr;
    }
    if (!m_entered || !m_delegateFor)
        return nullptr;
    return m_delegateFor(key);
}

void DropTargetRouter::leaveCurrent()
{
    // The delegate is rebuilt from m_current, so the key may be reset only after this call. A
    // target that refused the drag gets no exit.
    if (m_entered && m_delegateFor)
        if (std::unique_ptr<DropDelegate> delegate = m_delegateFor(m_current))
            delegate->dropExited(m_info);
    m_current = {};
    m_entered = false;
    m_lastProposal = DropProposal::forbidden;
}

void DropTargetRouter::applyProposal(QDropEvent* event, DropProposal proposal)
{
    const Qt::DropAction action = actionOf(proposal);
    if (!isPossible(event, proposal)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void DropTargetRouter::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data)
        m_pasteboard.dragEntered(*data);
    m_info = DropInfo::fromMimeData(data, event->modifiers());
    m_current = {};
    m_entered = false;
    if (!m_info.hasItemsConforming(acceptedDropTypeIdentifiers(internalDragTypeIdentifier))) {
        event->ignore();
        return;
    }
    // QDragEnterEvent derives from QDragMoveEvent, so the entry point is handled as the first move
    // and can already enter a target.
    dragMoveEvent(event);
    // Taking the enter is what brings the move events, also when nothing takes the drag where it
    // entered; each later position decides for itself.
    event->accept();
}

void DropTargetRouter::dragMoveEvent(QDragMoveEvent* event)
{
    m_info.modifiers = event->modifiers();
    std::unique_ptr<DropDelegate> delegate = retarget(event->position());
    if (!delegate) {
        event->ignore();
        return;
    }
    m_lastProposal = delegate->dropUpdated(m_info);
    applyProposal(event, m_lastProposal);
}

void DropTargetRouter::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The target is left before the pasteboard is told that the drag has ended.
    leaveCurrent();
    m_pasteboard.dragEnded();
    event->accept();
}

void DropTargetRouter::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data)
        m_pasteboard.dragUpdated(*data);
    // The data as it is at the drop; the modifier keys of this moment decide move or copy.
    const DropInfo dropped = DropInfo::fromMimeData(data, event->modifiers());
    m_info.modifiers = dropped.modifiers;
    std::unique_ptr<DropDelegate> delegate = retarget(event->position());
    bool taken = false;
    DropProposal proposal = m_lastProposal;
    if (delegate) {
        // retarget() resets the stored proposal when the drop lands on another target, so that
        // target is asked for one before it performs.
        if (proposal == DropProposal::forbidden)
            proposal = delegate->dropUpdated(m_info);
        m_info = dropped;
        if (isPossible(event, proposal))
            taken = delegate->performDrop(m_info);
    }
    m_current = {};
    m_entered = false;
    m_lastProposal = DropProposal::forbidden;
    m_pasteboard.dragEnded();
    if (taken)
        applyProposal(event, proposal);
    else
        event->ignore();
}

void DropTargetRouter::cancel()
{
    // Without a current target there is nothing to leave, so a call outside a drag has no effect.
    if (m_current.kind == DropTargetKey::Kind::none)
        return;
    leaveCurrent();
}

} // namespace lumarel
