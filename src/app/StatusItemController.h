#pragma once

#include "app/StatusDockMenuItem.h"
#include "platform/StatusItem.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

// The program's item in the status area and its menu: About, the update check, the settings window,
// Quit, one entry per Mini-Dock that switches it on or off, and "Show Mini-Docks" / "Hide Mini-Docks".
// While the menu is open, holding Option lists the Mini-Docks alphabetically. It decides nothing about
// the settings: every command runs a callback of the application delegate.
class StatusItemController : public QObject
{
    Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void()> onShowDock;
        std::function<void()> onHideDock;
        std::function<void()> onOpenSettings;
        std::function<void()> onQuit;
        std::function<void(const QUuid&)> onToggleDock;
        // The About and update entries go to the application delegate.
        std::function<void()> onShowAbout;
        std::function<void()> onCheckForUpdates;
    };

    // What each menu entry does.
    enum class Action
    {
        none,
        showAbout,
        checkForUpdates,
        openSettings,
        quitApp,
        toggleDock,
        showDock,
        hideDock,
    };

    // Takes the status item and builds the button and the menu.
    StatusItemController(
        std::unique_ptr<StatusItem> statusItem, Callbacks callbacks, QObject* parent = nullptr);
    ~StatusItemController() override;

    // The entries as last delivered, in stored order; assign, then `rebuildMenu`.
    void setDockItems(QList<StatusDockMenuItem> items) { m_dockItems = std::move(items); }
    const QList<StatusDockMenuItem>& dockItems() const { return m_dockItems; }

    void configureButton();
    void setUpButton();
    void rebuildMenu();
    void setUpdateAvailable(bool available);
    bool isUpdateAvailable() const { return m_isUpdateAvailable; }
    // Rewrites the Mini-Dock entries in stored or, with Option held, alphabetical order.
    void relabelDockItems(bool optionHeld);

    // The menu as last built and relabelled.
    const QList<StatusMenuEntry>& menuEntries() const { return m_entries; }
    Action actionOfEntry(int index) const;
    // The Mini-Dock an entry toggles; nothing for other entries.
    std::optional<QUuid> representedDockOfEntry(int index) const;
    // Indexes of the Mini-Dock entries in the menu, in menu order.
    const QList<int>& dockMenuItems() const { return m_dockMenuItems; }
    std::optional<int> updateMenuItem() const { return m_updateMenuItem; }
    bool isMenuOpen() const { return m_isMenuOpen; }

    StatusItem& statusItem() { return *m_statusItem; }

    // The same entries as choosing them in the menu.
    void performEntry(int index);

    static QString updateTitle(bool available);
    // Stable sort by name as a file manager sorts (case ignored, digit runs by value).
    static QList<StatusDockMenuItem> alphabeticalOrder(const QList<StatusDockMenuItem>& items);

private:
    void menuWillOpen();
    void menuDidClose();
    void optionKeyChanged(bool optionHeld);
    void append(const StatusMenuEntry& entry, Action action, QVariant representedObject = {});

    std::unique_ptr<StatusItem> m_statusItem;
    Callbacks m_callbacks;
    QList<StatusDockMenuItem> m_dockItems;
    QList<StatusMenuEntry> m_entries;
    QList<Action> m_actions;
    QList<QVariant> m_representedObjects;
    QList<int> m_dockMenuItems;
    std::optional<int> m_updateMenuItem;
    bool m_isUpdateAvailable = false;
    bool m_isMenuOpen = false;
};

} // namespace lumarel
