#include "editor/AddShortcutsToDockSheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lumarel {

namespace {
constexpr int shortcutIDRole = Qt::UserRole + 1;
constexpr int groupIndexRole = Qt::UserRole + 2;
} // namespace

AddShortcutsToDockSheet::AddShortcutsToDockSheet(QList<UserShortcut> shortcuts,
    std::function<void()> onCancel, std::function<void(const ShortcutImportSelection&)> onAdd,
    QWidget* parent)
    : QDialog(parent)
    , m_shortcuts(std::move(shortcuts))
    , m_onCancel(std::move(onCancel))
    , m_onAdd(std::move(onAdd))
{
    setWindowTitle(tr("Add Shortcuts"));
    setAccessibleName(tr("Add Shortcuts"));
    setWindowModality(Qt::WindowModal);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(14);

    auto* title = new QLabel(tr("Add Shortcuts"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    root->addWidget(title);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search shortcuts and folders"));
    m_search->setAccessibleName(tr("Search shortcuts and folders"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &AddShortcutsToDockSheet::setSearchText);
    root->addWidget(m_search);

    auto* controls = new QHBoxLayout;
    auto* selectAll = new QPushButton(tr("Select All Shown"), this);
    connect(selectAll, &QPushButton::clicked, this, &AddShortcutsToDockSheet::selectAllShown);
    auto* clear = new QPushButton(tr("Clear Selection"), this);
    connect(clear, &QPushButton::clicked, this, &AddShortcutsToDockSheet::clearSelection);
    m_preserve = new QCheckBox(tr("Preserve Shortcuts folders"), this);
    connect(m_preserve, &QCheckBox::toggled, this, &AddShortcutsToDockSheet::setPreservesFolders);
    controls->addWidget(selectAll);
    controls->addWidget(clear);
    controls->addStretch();
    controls->addWidget(m_preserve);
    root->addLayout(controls);

    m_list = new QTreeWidget(this);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFixedSize(500, 360);
    m_list->setColumnCount(2);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->setAccessibleName(tr("Shortcuts"));
    connect(m_list, &QTreeWidget::itemChanged, this, &AddShortcutsToDockSheet::onItemChanged);
    connect(m_list, &QTreeWidget::itemClicked, this, &AddShortcutsToDockSheet::onItemClicked);
    root->addWidget(m_list);
    m_placeholder = new QLabel(m_list);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setGeometry(0, 0, 500, 360);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* footer = new QHBoxLayout;
    m_count = new QLabel(this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    m_add = new QPushButton(tr("Add Selected"), this);
    m_add->setDefault(true);
    // Return presses "Add Selected" also after another button was clicked and kept the focus.
    for (QPushButton* other : {selectAll, clear, cancel})
        other->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &AddShortcutsToDockSheet::addSelected);
    footer->addWidget(m_count);
    footer->addStretch();
    footer->addWidget(cancel);
    footer->addWidget(m_add);
    root->addLayout(footer);

    rebuild();
}

void AddShortcutsToDockSheet::setShortcuts(QList<UserShortcut> shortcuts)
{
    m_shortcuts = std::move(shortcuts);
    rebuild();
}

void AddShortcutsToDockSheet::setSearchText(const QString& text)
{
    m_searchText = text;
    if (m_search->text() != text)
        m_search->setText(text);
    rebuild();
}

void AddShortcutsToDockSheet::setPreservesFolders(bool preserves)
{
    m_preservesFolders = preserves;
    if (m_preserve->isChecked() != preserves)
        m_preserve->setChecked(preserves);
}

void AddShortcutsToDockSheet::setSelected(const QString& id, bool selected)
{
    if (selected)
        m_selectedShortcutIDs.insert(id);
    else
        m_selectedShortcutIDs.remove(id);
    rebuild();
}

QList<UserShortcut> AddShortcutsToDockSheet::sorted(QList<UserShortcut> shortcuts)
{
    std::stable_sort(shortcuts.begin(), shortcuts.end(), [](const UserShortcut& a, const UserShortcut& b) {
        if (a.folderOrder != b.folderOrder)
            return a.folderOrder < b.folderOrder;
        return a.shortcutOrder < b.shortcutOrder;
    });
    return shortcuts;
}

QList<UserShortcut> AddShortcutsToDockSheet::filteredShortcuts() const
{
    const QString query = m_searchText.trimmed();
    QList<UserShortcut> all = sorted(m_shortcuts);
    if (query.isEmpty())
        return all;
    QList<UserShortcut> shown;
    for (const UserShortcut& shortcut : all)
        if (shortcut.name.contains(query, Qt::CaseInsensitive)
            || (shortcut.folderName && shortcut.folderName->contains(query, Qt::CaseInsensitive)))
            shown.append(shortcut);
    return shown;
}

QList<AddShortcutsToDockSheet::Group> AddShortcutsToDockSheet::groupedShortcuts() const
{
    QList<Group> groups;
    for (const UserShortcut& shortcut : filteredShortcuts()) {
        auto it = std::find_if(groups.begin(), groups.end(),
            [&](const Group& group) { return group.name == shortcut.folderName; });
        if (it == groups.end())
            groups.append({shortcut.folderName, {shortcut}});
        else
            it->shortcuts.append(shortcut);
    }
    return groups;
}

int AddShortcutsToDockSheet::selectedCount(const Group& group) const
{
    return static_cast<int>(std::count_if(group.shortcuts.begin(), group.shortcuts.end(),
        [this](const UserShortcut& shortcut) { return m_selectedShortcutIDs.contains(shortcut.id); }));
}

void AddShortcutsToDockSheet::selectAllShown()
{
    for (const UserShortcut& shortcut : filteredShortcuts())
        m_selectedShortcutIDs.insert(shortcut.id);
    rebuild();
}

void AddShortcutsToDockSheet::clearSelection()
{
    m_selectedShortcutIDs.clear();
    rebuild();
}

void AddShortcutsToDockSheet::toggleFolderSelection(const Group& group)
{
    const bool allSelected = selectedCount(group) == group.shortcuts.size();
    for (const UserShortcut& shortcut : group.shortcuts) {
        if (allSelected)
            m_selectedShortcutIDs.remove(shortcut.id);
        else
            m_selectedShortcutIDs.insert(shortcut.id);
    }
    rebuild();
}

void AddShortcutsToDockSheet::addSelected()
{
    ShortcutImportSelection selection;
    for (const UserShortcut& shortcut : sorted(m_shortcuts))
        if (m_selectedShortcutIDs.contains(shortcut.id))
            selection.shortcuts.append(shortcut);
    selection.preservesFolders = m_preservesFolders;
    if (m_onAdd)
        m_onAdd(selection);
}

QString AddShortcutsToDockSheet::selectionCountText() const
{
    return tr("%1 selected").arg(m_selectedShortcutIDs.size());
}

bool AddShortcutsToDockSheet::canAdd() const
{
    return !m_selectedShortcutIDs.isEmpty();
}

void AddShortcutsToDockSheet::rebuild()
{
    m_rebuilding = true;
    m_list->clear();
    const QList<Group> groups = groupedShortcuts();
    for (int index = 0; index < groups.size(); ++index) {
        const Group& group = groups[index];
        auto* header = new QTreeWidgetItem(m_list);
        const QString name = group.name.value_or(tr("No Folder"));
        header->setText(0, name);
        header->setIcon(0, QIcon::fromTheme(group.name ? QStringLiteral("folder") : QStringLiteral("inbox")));
        header->setText(1, QStringLiteral("%1/%2").arg(selectedCount(group)).arg(group.shortcuts.size()));
        header->setToolTip(0, tr("Select or clear every shortcut in this folder."));
        header->setData(0, groupIndexRole, index);
        header->setFlags(Qt::ItemIsEnabled);
        QFont bold = header->font(0);
        bold.setBold(true);
        header->setFont(0, bold);
        header->setData(0, Qt::AccessibleTextRole, name);
        for (const UserShortcut& shortcut : group.shortcuts) {
            auto* row = new QTreeWidgetItem(header);
            row->setText(0, shortcut.name);
            row->setData(0, shortcutIDRole, shortcut.id);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            row->setCheckState(0, m_selectedShortcutIDs.contains(shortcut.id) ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_list->expandAll();
    m_placeholder->setText(groups.isEmpty()
            ? (m_searchText.isEmpty() ? tr("No Results") : tr("No Results for \"%1\"").arg(m_searchText))
            : QString());
    m_placeholder->setVisible(groups.isEmpty());
    m_rebuilding = false;
    updateFooter();
}

void AddShortcutsToDockSheet::updateFooter()
{
    m_count->setText(selectionCountText());
    m_add->setEnabled(canAdd());
}

void AddShortcutsToDockSheet::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_rebuilding || column != 0)
        return;
    const QString id = item->data(0, shortcutIDRole).toString();
    if (id.isEmpty())
        return;
    if (item->checkState(0) == Qt::Checked)
        m_selectedShortcutIDs.insert(id);
    else
        m_selectedShortcutIDs.remove(id);
    // The header counts change; rebuilt on the next turn so the item is not deleted under its signal.
    QMetaObject::invokeMethod(this, &AddShortcutsToDockSheet::rebuild, Qt::QueuedConnection);
}

void AddShortcutsToDockSheet::onItemClicked(QTreeWidgetItem* item, int)
{
    const QVariant index = item->data(0, groupIndexRole);
    if (!index.isValid())
        return;
    const QList<Group> groups = groupedShortcuts();
    const int position = index.toInt();
    if (position >= 0 && position < groups.size()) {
        const Group group = groups[position];
        QMetaObject::invokeMethod(
            this, [this, group] { toggleFolderSelection(group); }, Qt::QueuedConnection);
    }
}

} // namespace lumarel
