#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QMimeData;

namespace lumarel {

// What a drag out of the Contents outline carries: the Mini-Dock it left and the dragged items, top-most
// first in outline order. Written as one compact JSON object {"sourceDockID", "itemIDs"}.
struct DockHierarchyDragPayload
{
    static inline const QString hierarchyItemsType = QStringLiteral("com.orlendt.lumarel.hierarchy-items");

    QUuid sourceDockID;
    QList<QUuid> itemIDs;

    QByteArray encode() const;
    // Nothing when a key is missing or a value is not a UUID string; other keys are ignored.
    static std::optional<DockHierarchyDragPayload> decode(const QByteArray& data);

    // The payload, then the first id as "com.orlendt.lumarel.dock-item-id" (as the panels' drags carry it),
    // then every id joined by "," as plain text.
    std::unique_ptr<QMimeData> makeMimeData() const;

    bool operator==(const DockHierarchyDragPayload&) const = default;
};

} // namespace lumarel
