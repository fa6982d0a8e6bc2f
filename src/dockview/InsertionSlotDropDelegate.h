#pragma once

#include "dockview/DropDelegate.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

class DockContentState;
class DockExternalDropState;
struct DragState;

using DropProvidersCallback = std::function<bool(
    const QList<ItemProviderPtr>& providers, const std::optional<QUuid>& beforeItemID, bool isInternalDrag)>;

// The six kinds of drag that a Mini-Dock takes between its items, richest first: its own Dock Items,
// files, URLs, browser links with titles, text and plain text.
QStringList acceptedDropTypeIdentifiers(const QString& internalDragTypeIdentifier);

// The drop target of one insertion slot (the strip before an item, or after the last one). Files from
// outside go through the panel's shared drop state; Dock Items, links and text go to
// `onDropProviders`. The insertion highlight lives in the content state.
class InsertionSlotDropDelegate : public DropDelegate
{
public:
    InsertionSlotDropDelegate(DragState& drag, QString internalDragTypeIdentifier,
        std::optional<QUuid> beforeItemID, std::optional<int> hoverIndex, DockContentState* contentState,
        DockExternalDropState* externalDropState, DropProvidersCallback onDropProviders);

    const std::optional<QUuid>& beforeItemID() const { return m_beforeItemID; }
    const std::optional<int>& hoverIndex() const { return m_hoverIndex; }

    bool validateDrop(const DropInfo& info) override;
    void dropEntered(const DropInfo& info) override;
    DropProposal dropUpdated(const DropInfo& info) override;
    void dropExited(const DropInfo& info) override;
    bool performDrop(const DropInfo& info) override;

protected:
    // The empty Mini-Dock's target: no slot of its own, so no hover index and insertion at the end.
    struct Background
    { };
    InsertionSlotDropDelegate(DragState& drag, QString internalDragTypeIdentifier, Background,
        DockContentState* contentState, DockExternalDropState* externalDropState,
        DropProvidersCallback onDropProviders);

private:
    bool isInternalDrag(const DropInfo& info) const;
    static bool isFileDrag(const DropInfo& info);
    void clearHighlight();

    DragState& m_drag;
    QString m_internalDragTypeIdentifier;
    std::optional<QUuid> m_beforeItemID;
    std::optional<int> m_hoverIndex;
    bool m_isBackground = false;
    DockContentState* m_contentState = nullptr;
    DockExternalDropState* m_externalDropState = nullptr;
    DropProvidersCallback m_onDropProviders;
};

} // namespace lumarel
