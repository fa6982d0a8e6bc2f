#include "editor/EditorDropInfo.h"

#include "docks/DragPasteboard.h"
#include "docks/InternalItemDragRecord.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>

namespace lumarel {

EditorDropInfo EditorDropInfo::of(const QDropEvent& event)
{
    // The modifiers are read now, not from the event that started the drag.
    const bool option = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier)
        || event.modifiers().testFlag(Qt::AltModifier);
    return of(*event.mimeData(), event.source() != nullptr, option);
}

EditorDropInfo EditorDropInfo::of(const QMimeData& data, bool inProcess, bool optionHeld)
{
    EditorDropInfo info;
    info.inProcess = inProcess;
    info.optionHeld = optionHeld;
    info.offersItemType = data.hasFormat(internalDragTypeIdentifier);
    const std::optional<QString> text = DragPasteboard::plainTextOf(data);
    info.offersPlainText = text.has_value();
    if (info.offersItemType) {
        const QUuid id(QString::fromUtf8(data.data(internalDragTypeIdentifier)).trimmed());
        if (!id.isNull())
            info.carriedItemID = id;
    }
    if (!info.carriedItemID && text) {
        // A drag of several items joins their ids with commas; the first names the dragged item.
        const QUuid id(text->section(QLatin1Char(','), 0, 0).trimmed());
        if (!id.isNull())
            info.carriedItemID = id;
    }
    return info;
}

} // namespace lumarel
