/*
 * Steers enter, update and drop by two questions asked afresh each time: is the drag one of the
 * program's own, and does it carry files. An internal drag takes precedence, so performDrop()
 * sends it to the callback even if it also has a file URL. The delegate's own members stay as
 * constructed; effects go to the content state, the shared drop state and the drag record, and the
 * first two may be null.
 */
#include "dockview/InsertionSlotDropDelegate.h"

#include "docks/DockExternalDropState.h"
#include "docks/DragState.h"
#include "dockview/DockContentState.h"

namespace lumarel {

QStringList acceptedDropTypeIdentifiers(const QString& internalDragTypeIdentifier)
{
    return {internalDragTypeIdentifier, DropTypes::fileURL, DropTypes::url, DropTypes::webURLsWithTitles,
        DropTypes::text, DropTypes::plainText};
}

InsertionSlotDropDelegate::InsertionSlotDropDelegate(DragState& drag, QString internalDragTypeIdentifier,
    std::optional<QUuid> beforeItemID, std::optional<int> hoverIndex, DockContentState* contentState,
    DockExternalDropState* externalDropState, DropProvidersCallback onDropProviders)
    : m_drag(drag)
    , m_internalDragTypeIdentifier(std::move(internalDragTypeIdentifier))
    , m_beforeItemID(std::move(beforeItemID))
    , m_hoverIndex(hoverIndex)
    , m_contentState(contentState)
    , m_externalDropState(externalDropState)
    , m_onDropProviders(std::move(onDropProviders))
{ }

InsertionSlotDropDelegate::InsertionSlotDropDelegate(DragState& drag, QString internalDragTypeIdentifier,
    Background, DockContentState* contentState, DockExternalDropState* externalDropState,
    DropProvidersCallback onDropProviders)
    : m_drag(drag)
    , m_internalDragTypeIdentifier(std::move(internalDragTypeIdentifier))
    , m_isBackground(true)
    , m_contentState(contentState)
    , m_externalDropState(externalDropState)
    , m_onDropProviders(std::move(onDropProviders))
{ }

bool InsertionSlotDropDelegate::isInternalDrag(const DropInfo& info) const
{
    return isInternalItemDragActive(m_drag, info.hasItemsConforming({m_internalDragTypeIdentifier}));
}

bool InsertionSlotDropDelegate::isFileDrag(const DropInfo& info)
{
    return info.hasItemsConforming({DropTypes::fileURL});
}

bool InsertionSlotDropDelegate::validateDrop(const DropInfo& info)
{
    return info.hasItemsConforming(acceptedDropTypeIdentifiers(m_internalDragTypeIdentifier));
}

void InsertionSlotDropDelegate::dropEntered(const DropInfo& info)
{
    if (!isInternalDrag(info)) {
        // A record left behind by an earlier drag of ours.
        clearInternalItemDrag(m_drag.record);
        if (isFileDrag(info) && m_externalDropState)
            m_externalDropState->activateInsertion(m_beforeItemID);
    }
    // Without a content state just the highlight is skipped; the shared drop state has already
    // been told about the files.
    if (!m_contentState)
        return;
    if (m_isBackground) {
        m_contentState->setDropHighlight(std::nullopt, true, DockContentState::highlightAnimation);
    } else {
        // The end slot has an empty m_beforeItemID, as the background has, so the hover index is
        // what sets its highlight apart.
        m_contentState->setDropHighlight(m_beforeItemID, true, DockContentState::slotEnteredAnimation);
        m_contentState->setDragHoverIndex(m_hoverIndex);
    }
}

DropProposal InsertionSlotDropDelegate::dropUpdated(const DropInfo& info)
{
    // Modifiers matter for internal drags alone: with Option held one proposes a move, while a
    // link or file still proposes a copy.
    if (isInternalDrag(info))
        return isOptionHeldAtDrop(info.modifiers) ? DropProposal::move : DropProposal::copy;
    // Repeated at each update, so the insertion point is set again if it was cleared after the
    // enter.
    if (isFileDrag(info) && m_externalDropState)
        m_externalDropState->activateInsertion(m_beforeItemID);
    return DropProposal::copy;
}

void InsertionSlotDropDelegate::dropExited(const DropInfo& info)
{
    // Only this slot's part: the drag, its files and its mouse-up monitors stay with the shared state.
    if (isFileDrag(info) && m_externalDropState)
        m_externalDropState->clearInsertion();
    clearHighlight();
}

bool InsertionSlotDropDelegate::performDrop(const DropInfo& info)
{
    const bool internal = isInternalDrag(info);
    bool result = false;
    if (!internal && isFileDrag(info)) {
        // Without a shared drop state a file drop is reported as not taken; it does not fall
        // through to the callback.
        result = m_externalDropState && m_externalDropState->deliverDrop(m_beforeItemID);
    } else {
        // Written before the callback runs, so the callback can already read the modifier state of
        // the drop from the record.
        m_drag.record.optionHeldAtDrop = isOptionHeldAtDrop(info.modifiers);
        const QList<ItemProviderPtr> providers
            = info.itemProviders(acceptedDropTypeIdentifiers(m_internalDragTypeIdentifier));
        if (m_onDropProviders)
            result = m_onDropProviders(providers, m_beforeItemID, internal);
    }
    // Runs for refused drops too, since no exit call is made here to remove the highlight.
    clearHighlight();
    return result;
}

void InsertionSlotDropDelegate::clearHighlight()
{
    if (!m_contentState)
        return;
    m_contentState->setDropHighlight(std::nullopt, false, DockContentState::highlightAnimation);
    // The background target set no hover index on entering, so it leaves that value alone.
    if (!m_isBackground)
        m_contentState->setDragHoverIndex(std::nullopt);
}

} // namespace lumarel
