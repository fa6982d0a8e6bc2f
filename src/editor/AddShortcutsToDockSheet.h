#pragma once

#include "launcher/Shortcuts.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumarel {

// The picker's answer: the chosen shortcuts in sort order, and whether their folders are kept.
struct ShortcutImportSelection
{
    QList<UserShortcut> shortcuts;
    bool preservesFolders = false;
};

// "Add Shortcuts": the user's shortcuts grouped by their Shortcuts folder, searchable, ticked one by one,
// a folder at a time or all shown at once. It never closes itself and changes nothing: the presenter
// closes it from `onCancel` and `onAdd`.
class AddShortcutsToDockSheet : public QDialog
{
    Q_OBJECT
public:
    struct Group
    {
        std::optional<QString> name;
        QList<UserShortcut> shortcuts;
    };

    AddShortcutsToDockSheet(QList<UserShortcut> shortcuts, std::function<void()> onCancel,
        std::function<void(const ShortcutImportSelection&)> onAdd, QWidget* parent = nullptr);

    // A new listing while the sheet is open; the selection, search and folder choice stay.
    void setShortcuts(QList<UserShortcut> shortcuts);
    void setSearchText(const QString& text);
    void setPreservesFolders(bool preserves);
    void setSelected(const QString& id, bool selected);

    QList<UserShortcut> filteredShortcuts() const;
    QList<Group> groupedShortcuts() const;
    int selectedCount(const Group& group) const;
    void selectAllShown();
    void clearSelection();
    void toggleFolderSelection(const Group& group);
    void addSelected();

    const QSet<QString>& selectedShortcutIDs() const { return m_selectedShortcutIDs; }
    // The footer's count text and whether "Add Selected" can be pressed.
    QString selectionCountText() const;
    bool canAdd() const;
    QTreeWidget* list() const { return m_list; }

    // Ascending by folder order, then shortcut order; stable.
    static QList<UserShortcut> sorted(QList<UserShortcut> shortcuts);

private:
    void rebuild();
    void updateFooter();
    void onItemChanged(QTreeWidgetItem* item, int column);
    void onItemClicked(QTreeWidgetItem* item, int column);

    QList<UserShortcut> m_shortcuts;
    std::function<void()> m_onCancel;
    std::function<void(const ShortcutImportSelection&)> m_onAdd;
    QSet<QString> m_selectedShortcutIDs;
    QString m_searchText;
    bool m_preservesFolders = false;
    bool m_rebuilding = false;

    QLineEdit* m_search = nullptr;
    QCheckBox* m_preserve = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_placeholder = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace lumarel
