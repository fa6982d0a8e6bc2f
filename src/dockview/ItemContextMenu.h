#pragma once

#include "dockview/ItemContextMenuServices.h"
#include "launcher/ItemActionSink.h"
#include "model/LumarelConfig.h"

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace lumarel {

class MenuActionTarget;

// One entry of an item's menu, as data: an action, a separator or a submenu.
struct ItemMenuEntry
{
    enum class Kind
    {
        action,
        separator,
        submenu,
    };

    Kind kind = Kind::action;
    QString title;
    bool isEnabled = true;
    // The on mark of a Mini-Dock entry; unset for other entries.
    std::optional<bool> isOn;
    // The Mini-Dock a Mini-Dock entry stands for.
    std::optional<QUuid> representedDockID;
    QIcon icon;
    std::function<void()> action;
    // For a submenu: its own title and entries.
    QString submenuTitle;
    QList<ItemMenuEntry> submenu;

    static ItemMenuEntry makeAction(QString title, std::function<void()> action, bool isEnabled = true);
    static ItemMenuEntry makeSeparator();
    static ItemMenuEntry makeSubmenu(QString title, QString submenuTitle, QList<ItemMenuEntry> entries);
};

// What an item's menu is built from: the item view's values when the menu is requested. Every action
// works on these copies, so later changes of the settings do not reach an open menu. The entries that
// act on the item or its Mini-Dock send an ItemAction to `actions`; the others use the menu's services.
struct ItemContextMenuContext
{
    DockItem item;
    QUuid currentDockID;
    QList<LumarelConfig> allDocks;
    QSet<QUuid> activeDockIDs;
    // The Mini-Dock's items as shown, for "Open all".
    QList<DockItem> dockItems;
    // Null: those entries do nothing.
    QPointer<ItemActionSink> actions = nullptr;

    // An action of `kind` on the item in its Mini-Dock, to fill in and `send`.
    ItemAction action(ItemAction::Kind kind) const;
    // The Mini-Dock list's entry for `dockID`.
    ItemAction toggleDockActivation(const QUuid& dockID) const;
    // False when the sink refused it: what it names has gone meanwhile. An action for a sink that has gone
    // itself (its manager ended) is dropped quietly.
    bool send(const ItemAction& action) const;
    // The plain action of `kind`.
    void send(ItemAction::Kind kind) const;
    // An edit of `kind` of the item in its Mini-Dock, to fill in and `send`.
    ItemEdit edit(ItemEdit::Kind kind) const;
    // The plain edit of `kind`.
    void send(ItemEdit::Kind kind) const;

    std::function<void()> onMenuWillOpen;
    std::function<void()> onMenuDidClose;
    // The item view lets its next click pass and drops its hover highlight.
    std::function<void()> onMenuOpening;
};

// The context menu of a Dock Item in a panel: built anew from the item at every opening, its entries
// depending on the item's kind, popped up modally; the chosen entry runs before `show` returns.
class ItemContextMenu
{
public:
    // The entries in menu order. `alphabeticalDocks`: the Mini-Dock list is sorted by name.
    static QList<ItemMenuEntry> entries(
        const ItemContextMenuContext& context, ItemContextMenuServices& services, bool alphabeticalDocks);

    // Opens the menu at `globalPosition` (the pointer when absent) and returns after it has closed.
    // The Option key (Alt) read at the start decides the order of the Mini-Docks.
    // The menu has no parent widget: an entry may rebuild the panel that asked for it. Callers must not
    // touch their own widget afterwards without checking that it still exists.
    static void show(const ItemContextMenuContext& context, std::optional<QPoint> globalPosition,
        ItemContextMenuServices& services);
    // The long-press path: `setLongPressOpenedMenu` first, then `show`.
    static void showAfterLongPress(const ItemContextMenuContext& context,
        const std::function<void()>& setLongPressOpenedMenu, std::optional<QPoint> globalPosition,
        ItemContextMenuServices& services);

    // ---- Titles and rules.
    static QString primaryActionTitle(const DockItem& item);
    static QString quitTitle(const DockItem& item);
    static QString removeTitle(const DockItem& item);
    static QString settingsTitle();
    static bool isWebPageItem(const DockItem& item);
    static bool isShortcutRunItem(const DockItem& item);
    static bool isMailItem(const DockItem& item);
    static bool isBrowserApplication(ApplicationCatalog& catalog, const QString& applicationPath);
    // The browsers that can open a web address, each once, by display name; empty unless there are two.
    static QStringList openWithApplications(ApplicationCatalog& catalog, const QUrl& url);
    static QString applicationMenuName(ApplicationCatalog& catalog, const QString& applicationPath);
    static std::optional<RunningApplication> runningApplicationForItem(
        const DockItem& item, const QList<RunningApplication>& running);
    static bool canQuitRunningApplication(const DockItem& item, ItemContextMenuServices& services);

    // ---- Actions.
    // Asks for a picture without waiting; the icon is set from the answer.
    static void chooseCustomIcon(const ItemContextMenuContext& context, ItemContextMenuServices& services);
    static void useCustomIconFile(
        const ItemContextMenuContext& context, ItemContextMenuServices& services, const QString& chosen);
    static void showPackageContents(const DockItem& item, ItemContextMenuServices& services);

    // Makes the entries of `entries` in `menu`; actions go through targets appended to `targets`, run
    // when chosen or, with `chosen`, handed to it instead. Mini-Dock entries (those with
    // `representedDockID`) are handed to `dockEntry` instead of running their closure.
    static void populate(QMenu* menu, const QList<ItemMenuEntry>& entries,
        QList<std::shared_ptr<MenuActionTarget>>& targets,
        const std::function<void(QAction* action)>& dockEntry,
        const std::function<void(const std::shared_ptr<MenuActionTarget>& target)>& chosen = nullptr);
    // A title as a menu shows it: "&" is no shortcut marker here.
    static QString menuText(const QString& title);
};

} // namespace lumarel
