#pragma once

#include "model/DockItem.h"
#include "shell/ShellScriptEditorFields.h"
#include "shell/ShellScriptEditorView.h"

#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace lumarel {

class SettingsStore;

// Presents the shell-script editor for a new or an existing item of one Mini-Dock and saves what the
// user entered into the store: the entry point the Mini-Dock editor uses.
class ShellScriptItemEditor
{
public:
    // `willAppendItem` is called just before a new item is appended (the editor scrolls its list to the end).
    ShellScriptItemEditor(
        SettingsStore& store, ShellScriptEditorServices services, std::function<void()> willAppendItem = {});

    // Opens the sheet window-modal over `parent` for a new item (no `item`) or for `item`; returns the
    // sheet, which deletes itself when closed.
    ShellScriptEditorView* present(
        QWidget* parent, const QUuid& miniDockID, const std::optional<DockItem>& item);

    // The fields the sheet starts with for the item, or for a new one.
    static ShellScriptEditorFields fieldsFor(const std::optional<DockItem>& item);

    // Validates and stores the fields: the edited item in place (same id), else a new item appended to
    // the Mini-Dock. An empty script is refused with an alert; returns whether anything was saved.
    bool saveShellScriptItem(const ShellScriptEditorFields& fields, const QUuid& miniDockID,
        const std::optional<DockItem>& editedItem);

    // The Dock Item the fields make, based on `base` (the edited item, or a fresh one).
    static DockItem itemFromFields(const ShellScriptEditorFields& fields, DockItem base);

private:
    SettingsStore& m_store;
    ShellScriptEditorServices m_services;
    std::function<void()> m_willAppendItem;
};

} // namespace lumarel
