#pragma once

#include "model/DockItem.h"
#include "model/ItemEdit.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <utility>

namespace lumarel {

// What a click on a panel's item or an entry of its menu asks for, as one value: the kind, the item
// and the Mini-Dock it was chosen in, and what that kind needs. The item is the copy the view showed
// when the action was chosen, so settings changed meanwhile do not alter what was asked. Changes to the
// item travel as an `ItemEdit`, which the store applies as it applies the editor's.
struct ItemAction
{
    enum class Kind
    {
        open, // a click, or the menu's first entry
        openAll, // every item of the Mini-Dock, in order: `dockItems`
        editInAutomator,
        revealInFinder,
        reloadAppleScript,
        toggleDockActivation, // enables `targetDockID`, chosen in the menu's list of Mini-Docks
        edit, // `edit`
        openSettings, // the program's settings window, brought to the front
    };

    ItemAction() = default;
    ItemAction(Kind kind, DockItem item, QUuid dockID)
        : kind(kind)
        , item(std::move(item))
        , dockID(dockID)
    { }
    // A change to the item in its Mini-Dock.
    ItemAction(ItemEdit change)
        : kind(Kind::edit)
        , item(change.item)
        , dockID(change.dockID)
        , edit(std::move(change))
    { }

    Kind kind = Kind::open;
    DockItem item;
    // The Mini-Dock whose panel showed the item.
    QUuid dockID;

    ItemEdit edit;
    QUuid targetDockID;
    // The Mini-Dock's items as its panel showed them (the Shift items while Shift was held).
    QList<DockItem> dockItems;

    QUuid itemID() const { return item.id; }
};

} // namespace lumarel
