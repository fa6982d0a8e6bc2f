#pragma once

#include "model/DockItem.h"
#include "search/GrepSearchEditorDefaults.h"
#include "search/ui/GrepSearchEditorView.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

namespace lumarel {

class AlertPresenter;
class SettingsStore;
class UserDefaults;

// What the Mini-Dock editor does for search items: keeps the sheet's fields, fills them for a new or
// an existing item, presents the sheet, and turns the fields into a Dock Item on Save. The Mini-Dock
// editor calls `addGrepSearchItem` and `editGrepSearchItem`; nothing else is needed from it.
class GrepSearchItemEditor : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        SettingsStore& store;
        UserDefaults& defaults;
        AlertPresenter& alerts;
        GrepSearchRunnerService& runner;
        GrepSearchResultWindowController& resultWindows;
        std::function<void(QWidget* parent, std::function<void(std::optional<QString>)> chosen)> chooseFolder;
        // Called just before a new item is appended (the editor scrolls its list to the end).
        std::function<void()> willAppendItem = {};
    };

    explicit GrepSearchItemEditor(Services services, QObject* parent = nullptr);

    // "Add Lumarel Search…": the remembered defaults in a new sheet for the Mini-Dock.
    GrepSearchEditorView* addGrepSearchItem(const QUuid& miniDockID, QWidget* parent);
    // "Edit Lumarel Search…": the item's values in the sheet; nothing for an item of another kind.
    GrepSearchEditorView* editGrepSearchItem(const QUuid& miniDockID, const DockItem& item, QWidget* parent);

    // The factory values, or with `useRememberedDefaults` those of the last new search item saved.
    void applyGrepSearchEditorDefaults(bool useRememberedDefaults);
    GrepSearchEditorDefaults loadLastSearchDefaults() const;
    void saveGrepSearchEditorDefaults(const GrepSearchEditorDefaults& defaults);
    // Stores the fields as a new or the edited item; an empty query or folder is refused with an alert.
    void saveGrepSearchItem();

    GrepSearchEditorDefaults& fields() { return m_fields; }
    const std::optional<DockItem>& editingItem() const { return m_editing; }

    static constexpr const char* defaultsKey = "Lumarel.lastNewLumarelSearchDefaults";

private:
    GrepSearchEditorView* present(QWidget* parent);

    Services m_services;
    GrepSearchEditorDefaults m_fields;
    std::optional<DockItem> m_editing;
    QUuid m_miniDockID;
    QPointer<GrepSearchEditorView> m_sheet;
};

} // namespace lumarel
