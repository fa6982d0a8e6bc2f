#pragma once

#include "launcher/MenuActionTarget.h"
#include "model/DockItem.h"

#include <QFileInfo>
#include <QIcon>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace lumarel {

class MenuActionTargetStorage;

// The pop-up menus of folder items and Auto Folders: the item's nested items, then the folder's
// contents, each subfolder a submenu filled the first time it opens. Building is separate from showing
// so that the menus can be looked at without popping them up. Main thread only.
class ItemMenus
{
public:
    // What the entries do. Unset actions make entries that do nothing.
    struct Actions
    {
        std::function<void(const DockItem& item)> open; // a nested item, through the launcher
        std::function<void(const DockItem& item)> openFile; // "Open <folder item>"
        std::function<void(const QUrl& url)> openURL; // a file of the folder, with its default application
        std::function<void(const QUrl& folder)> openFolderInFinder;
        std::function<void(const QString& path)> runAutomationEntry;
    };

    // A built menu and the targets of its entries (its submenus keep their own).
    struct Menu
    {
        std::unique_ptr<QMenu> menu;
        QList<std::shared_ptr<MenuActionTarget>> targets;
    };

    // One menu lists at most this many entries of a folder; the rest are summed up in one disabled entry,
    // so that a folder of tens of thousands of files still opens at once.
    static constexpr int maximumFolderEntries = 1000;

    // Submenus filled when they open keep their targets in `menuTargets`.
    ItemMenus(Actions actions, MenuActionTargetStorage& menuTargets);

    // Nothing when the item names a folder that does not exist.
    std::optional<Menu> buildFolderMenu(const DockItem& item) const;
    std::optional<Menu> buildAutomationMenu(const DockItem& item) const;

    // The folder an item names: its bookmark, else its target; nothing for a blank target.
    static std::optional<QString> folderPath(const DockItem& item);
    static bool isAutomationFile(const QFileInfo& file);
    // 16 by 16: the item's custom icon, else the symbol of its kind.
    static QIcon itemMenuIcon(const DockItem& item);
    static void removeTrailingSeparator(QMenu& menu);

    void addOpenFolderInFinderEntry(
        QMenu& menu, const QString& folder, QList<std::shared_ptr<MenuActionTarget>>& targets) const;
    void addChildItemEntries(
        QMenu& menu, const QList<DockItem>& items, QList<std::shared_ptr<MenuActionTarget>>& targets) const;
    void addFolderEntries(
        QMenu& menu, const QString& folder, QList<std::shared_ptr<MenuActionTarget>>& targets) const;
    void addAutomationEntries(
        QMenu& menu, const QString& folder, QList<std::shared_ptr<MenuActionTarget>>& targets) const;

private:
    std::optional<Menu> buildMenu(const DockItem& item, bool automation) const;
    // Fills `submenu` through `load` the first time it is about to show.
    void makeLazy(QMenu* submenu, std::function<QList<std::shared_ptr<MenuActionTarget>>(QMenu&)> load) const;

    std::shared_ptr<const Actions> m_actions;
    MenuActionTargetStorage& m_menuTargets;
};

} // namespace lumarel
