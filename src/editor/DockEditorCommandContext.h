#pragma once

#include "docks/GoneTargetAlert.h"
#include "model/ItemRules.h"
#include "model/LumarelConfig.h"
#include "platform/AddPanelFolderMemory.h"
#include "platform/AlertPresenter.h"
#include "platform/RequiredService.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace lumarel {

class FileDialogPresenter;
class Workspace;

// A name and a link typed into one of the link dialogs.
struct NamedLink
{
    QString name;
    QString link;
};

// What the editor's add commands and row commands need of the editor that hosts them: the store, the
// presenters, and the few fields of the editor's state they read or write. The editor fills it once; tests
// fill it with fakes.
struct DockEditorCommandContext
{
    SettingsStore* store = nullptr;
    AlertPresenter* alerts = nullptr;
    FileDialogPresenter* fileDialogs = nullptr;
    Workspace* workspace = nullptr;
    // Where the add panels remember their folders.
    UserDefaults* userDefaults = nullptr;
    // The editor's working copy of the Mini-Dock and its replacement.
    std::function<LumarelConfig()> editableDock;
    std::function<void(const LumarelConfig&)> setEditableDock;
    // Called by every add before the item is stored: the list scrolls to its end afterwards.
    std::function<void()> scrollToBottomAfterNextItemAdd;
    // Opens the Contents editor with these items selected.
    std::function<void(const QSet<QUuid>&)> openContentsEditor;
    // The window over which sheets open; may give null.
    std::function<QWidget*()> sheetParent;

    QUuid miniDockID() const { return editableDock ? editableDock().id : QUuid(); }
    AddPanelFolderMemory addPanelFolders() const
    {
        return AddPanelFolderMemory(*requireService(userDefaults, "The Mini-Dock editor", "user defaults"));
    }

    // The store's current copy of the edited Mini-Dock.
    std::optional<LumarelConfig> storedEditedDock() const
    {
        if (!store)
            return std::nullopt;
        const QUuid id = miniDockID();
        for (const LumarelConfig& dock : store->settings().docks)
            if (dock.id == id)
                return dock;
        return std::nullopt;
    }
    // Whether the editor still edits the Mini-Dock `dockID` and the store still holds it: work that waited
    // for an answer does nothing otherwise.
    bool stillEditing(const QUuid& dockID) const
    {
        return !dockID.isNull() && miniDockID() == dockID && storedEditedDock().has_value();
    }
    LumarelConfig storedElseEditableDock() const
    {
        if (std::optional<LumarelConfig> stored = storedEditedDock())
            return *stored;
        return editableDock ? editableDock() : LumarelConfig();
    }
    void updateEditableDock(const LumarelConfig& dock) const
    {
        if (setEditableDock)
            setEditableDock(dock);
    }
    void willAddItem() const
    {
        if (scrollToBottomAfterNextItemAdd)
            scrollToBottomAfterNextItemAdd();
    }
    QWidget* parentWidget() const { return sheetParent ? sheetParent() : nullptr; }

    // The editor's one plain warning with an "OK" button.
    void showAlert(const QString& title, const QString& message) const
    {
        if (!alerts)
            return;
        alerts->presentWarning(title, message);
    }
    // The link typed into a link dialog, to be stored; nothing when it was left blank, or when it is no URL,
    // which the user is told.
    std::optional<TypedLink> usableLink(const NamedLink& typed) const
    {
        TypedLink link = typedLink(typed.name, typed.link);
        if (link.outcome == TypedLink::Outcome::blank)
            return std::nullopt;
        if (link.outcome == TypedLink::Outcome::invalid) {
            showAlert(QCoreApplication::translate("DockEditorCommands", "Invalid URL"),
                QCoreApplication::translate("DockEditorCommands", "Lumarel could not understand that URL."));
            return std::nullopt;
        }
        return link;
    }
    // What a prompt was answered for has gone meanwhile.
    void showGone(GoneTarget target) const
    {
        if (alerts)
            alerts->present(goneTargetAlert(target));
    }
};

} // namespace lumarel
