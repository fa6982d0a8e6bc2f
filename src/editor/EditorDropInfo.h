#pragma once

#include <QUuid>

#include <optional>

class QDropEvent;
class QMimeData;

namespace lumarel {

// What a drop target of the editor's list learns from a drag: which of its two types the drag offers,
// the Dock Item id the drag carries, whether it started in this process, and whether Alt (Option) is
// held at this moment.
struct EditorDropInfo
{
    bool offersItemType = false;
    bool offersPlainText = false;
    std::optional<QUuid> carriedItemID;
    bool inProcess = false;
    bool optionHeld = false;

    // `inProcess` from the event's source: Qt names one only for drags of this process.
    static EditorDropInfo of(const QDropEvent& event);
    static EditorDropInfo of(const QMimeData& data, bool inProcess, bool optionHeld);
};

} // namespace lumarel
