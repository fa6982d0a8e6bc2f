#pragma once

#include "model/DockItem.h"

#include <QList>
#include <QString>

class QMenu;
class QWidget;

namespace lumarel {

class DockEditorItemCommands;

// The menu at the end of every row of the editor's item list: the commands that apply to the row's item,
// in a fixed order.
class DockEditorRowMenu
{
public:
    enum class Action
    {
        divider,
        open,
        editAppleScript,
        reloadScript,
        rename,
        editURL,
        editShellScript,
        editSearch,
        editInAutomator,
        editClipping,
        copyClipping,
        addCopyToFolder,
        createFolderWithItem,
        toggleAutoFolder,
        toggleBBEditProject,
        reveal,
        refreshBookmark,
        refreshIcon,
        editMedia,
        exportMedia,
        chooseCustomIcon,
        restoreDefaultIcon,
        addSeparatorAbove,
        addSeparatorBelow,
        remove,
    };

    struct Entry
    {
        Action action = Action::divider;
        QString title;
        QString symbol;
        bool enabled = true;
        bool destructive = false;
    };

    static QList<Entry> entriesFor(const DockItem& item);
    static void perform(Action action, const DockItem& item, DockEditorItemCommands& commands);
    // A menu of the entries whose actions run on `commands` (which must outlive the menu).
    static QMenu* makeMenu(const DockItem& item, DockEditorItemCommands& commands, QWidget* parent);
};

} // namespace lumarel
