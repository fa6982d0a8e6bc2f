#pragma once

#include "model/LumarelConfig.h"

#include <QPixmap>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QWidget;

namespace lumarel {

struct DragState;
struct InternalItemDragRecord;

// Dragging an item out of a Mini-Dock's panel: the drag record that tells the receiving side where the
// item comes from (and, from a palette, that all its items travel along), the drag's data and the
// picture under the pointer.
class ItemDragSource
{
public:
    // The file a media item hands to other programs (the file itself, or a clip made for the drag);
    // nothing for every other item. Empty where the program has no media services: no file is offered.
    using MediaDragURLProvider = std::function<std::optional<QUrl>(const DockItem& item)>;

    // Records the drag in `record` and returns its data: the item's id as plain text and under the Dock
    // Item type, and the file `mediaURL` offers for the item.
    static std::unique_ptr<QMimeData> makeItemDragData(InternalItemDragRecord& record, const DockItem& item,
        const LumarelConfig& config, const QUuid& currentDockID, const MediaDragURLProvider& mediaURL);
    // The item's title on a rounded plate; for a palette, a stack symbol and "N items".
    static QPixmap dragPreview(const DockItem& item, const LumarelConfig& config, qreal devicePixelRatio = 1);
    // Runs a drag of `data` until it is dropped or cancelled. The drag belongs to the application, not to
    // the widget it starts from: that widget may go while the drag runs (a drop that rebuilds it, an editor
    // that another Mini-Dock's replaces).
    static void execDrag(
        std::unique_ptr<QMimeData> data, const QPixmap& preview = {}, qreal devicePixelRatio = 1);
    // Runs the drag from `source` until it ends. Whatever the receiver does with the items is its own
    // business: the source changes nothing afterwards.
    static void startDrag(DragState& drag, QWidget* source, const DockItem& item, const LumarelConfig& config,
        const QUuid& currentDockID, const MediaDragURLProvider& mediaURL);
};

} // namespace lumarel
