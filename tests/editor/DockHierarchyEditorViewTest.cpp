#include "editor/DockHierarchyEditorView.h"
#include "docks/DragState.h"
#include "editor/DockHierarchyModel.h"
#include "editor/DockHierarchyOutlineView.h"
#include "editor/DockHierarchyRowDelegate.h"
#include "editor/HierarchyFixture.h"
#include "model/DockItemTree.h"
#include "model/SettingsCoding.h"
#include "store/StoreFixture.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace lumarel;
namespace ht = lumarel::hierarchy_test;

namespace {

class DockHierarchyEditorViewTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_alpha = ht::miniDock(QStringLiteral("Alpha"), m_tree.items());
        m_alpha.edge = ScreenEdge::left;
        m_beta = ht::miniDock(QStringLiteral("Beta"), {m_b1, m_b2});
        m_beta.edge = ScreenEdge::right;
        m_palette = ht::miniDock(QStringLiteral("Palette"), {m_p1, m_p2});
        m_palette.isPalette = true;
        m_store = storeWith(settingsOf({m_alpha, m_beta, m_palette}));
    }

    void TearDown() override
    {
        m_editor.reset();
        m_store.reset();
        StoreFixture::TearDown();
    }

    void open(const LumarelConfig& dock, const QSet<QUuid>& selection = {})
    {
        m_editor = std::make_unique<DockHierarchyEditorView>(
            *m_store, m_drag, dock, selection, [this] { ++m_controlPanelCalls; });
        m_editor->show();
        drainEvents();
    }

    QList<DockItem> itemsOf(const QUuid& id) const
    {
        for (const LumarelConfig& dock : m_store->settings().docks) {
            if (dock.id == id)
                return dock.items;
        }
        return {};
    }
    QString outlineOf(const QUuid& id) const { return ht::outline(itemsOf(id)); }

    QStringList shownRows() const
    {
        QStringList rows;
        const DockHierarchyModel* model = m_editor->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            rows.append(QStringLiteral("%1@%2")
                            .arg(index.data().toString())
                            .arg(index.data(DockHierarchyModel::DepthRole).toInt()));
        }
        return rows;
    }

    QRect rowRect(const QUuid& id) const
    {
        return m_editor->outline()->visualRect(m_editor->model()->index(m_editor->model()->rowOf(id), 0));
    }
    void clickRow(const QUuid& id, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(m_editor->outline()->viewport(), Qt::LeftButton, modifiers, rowRect(id).center());
    }

    static std::unique_ptr<QMimeData> payload(const QUuid& source, const QList<QUuid>& ids)
    {
        return DockHierarchyDragPayload {source, ids}.makeMimeData();
    }
    static std::unique_ptr<QMimeData> fileDrop(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }

    QString status() const { return m_editor->statusMessage().value_or(QString()); }

    ht::NestedTree m_tree;
    DockItem m_b1 = ht::item(QStringLiteral("B1"));
    DockItem m_b2 = ht::item(QStringLiteral("B2"));
    DockItem m_p1 = ht::item(QStringLiteral("P1"));
    DockItem m_p2 = ht::item(QStringLiteral("P2"));
    LumarelConfig m_alpha;
    LumarelConfig m_beta;
    LumarelConfig m_palette;
    DragState m_drag;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<DockHierarchyEditorView> m_editor;
    int m_controlPanelCalls = 0;
};

} // namespace

TEST_F(DockHierarchyEditorViewTest, OutlineShowsTheLiveTreeAndFollowsEveryChange)
{
    open(m_alpha);
    EXPECT_EQ(m_editor->subtitleLabel()->text(), "Alpha");
    const QStringList all {"App@0", "Folder@0", "Doc@1", "Inner@1", "Link@2", "Sep@0", "Empty@0", "Last@0"};
    EXPECT_EQ(shownRows(), all);
    const QModelIndex folderRow = m_editor->model()->index(1, 0);
    EXPECT_EQ(folderRow.data(DockHierarchyModel::KindCaptionRole).toString(), "Lumarel Folder");
    EXPECT_EQ(folderRow.data(DockHierarchyModel::ChildCountRole).toInt(), 2);
    EXPECT_FALSE(m_editor->model()->index(0, 0).data(DockHierarchyModel::ShowsTopDividerRole).toBool());
    EXPECT_TRUE(folderRow.data(DockHierarchyModel::ShowsTopDividerRole).toBool());
    EXPECT_FALSE(m_editor->model()->index(2, 0).data(DockHierarchyModel::ShowsTopDividerRole).toBool());

    m_editor->toggleFolderExpansion(m_tree.outer.id);
    EXPECT_EQ(shownRows(), (QStringList {"App@0", "Folder@0", "Sep@0", "Empty@0", "Last@0"}));
    m_editor->toggleFolderExpansion(m_tree.outer.id);
    EXPECT_EQ(shownRows(), all) << "the inner folder stayed expanded";

    m_editor->collapseAllFolders();
    EXPECT_EQ(shownRows().size(), 5);
    // A change made elsewhere shows at once and expands every folder again.
    DockItem renamed = m_tree.link;
    renamed.title = QStringLiteral("Web");
    m_store->updateItem(m_alpha.id, renamed);
    EXPECT_EQ(shownRows(),
        (QStringList {"App@0", "Folder@0", "Doc@1", "Inner@1", "Web@2", "Sep@0", "Empty@0", "Last@0"}));

    m_store->deleteMiniDock(m_alpha.id);
    drainEvents();
    EXPECT_EQ(m_editor->subtitleLabel()->text(), "Mini-Dock");
    EXPECT_TRUE(shownRows().isEmpty());
    m_editor->expandAllFolders();
    m_editor->deleteSelectedItems();
    EXPECT_FALSE(m_editor->statusMessage());
}

TEST_F(DockHierarchyEditorViewTest, ClicksSelectAsTheListDoesAndTheChevronOnlyToggles)
{
    open(m_alpha);
    EXPECT_EQ(m_editor->selectionCountLabel()->text(), "0 selected");
    EXPECT_FALSE(m_editor->deleteButton()->isEnabled());

    clickRow(m_tree.app.id);
    EXPECT_EQ(m_editor->selectedItemIDs(), QSet<QUuid> {m_tree.app.id});
    clickRow(m_tree.link.id, Qt::ControlModifier);
    EXPECT_EQ(m_editor->selectedItemIDs(), (QSet<QUuid> {m_tree.app.id, m_tree.link.id}));
    EXPECT_EQ(m_editor->selectionCountLabel()->text(), "2 selected");
    EXPECT_TRUE(m_editor->deleteButton()->isEnabled());
    clickRow(m_tree.app.id, Qt::ControlModifier);
    EXPECT_EQ(m_editor->selectedItemIDs(), QSet<QUuid> {m_tree.link.id});
    clickRow(m_tree.sep.id);
    clickRow(m_tree.last.id, Qt::ShiftModifier);
    EXPECT_EQ(m_editor->selectedItemIDs(), (QSet<QUuid> {m_tree.sep.id, m_tree.empty.id, m_tree.last.id}));
    clickRow(m_tree.link.id, Qt::ControlModifier);

    // Selected rows hidden in a collapsed folder stay selected until a plain click.
    m_editor->toggleFolderExpansion(m_tree.outer.id);
    EXPECT_TRUE(m_editor->selectedItemIDs().contains(m_tree.link.id));
    clickRow(m_tree.last.id);
    EXPECT_EQ(m_editor->selectedItemIDs(), QSet<QUuid> {m_tree.last.id});

    const QRect chevron = DockHierarchyRowDelegate::disclosureRect(rowRect(m_tree.outer.id), 0);
    QTest::mouseClick(m_editor->outline()->viewport(), Qt::LeftButton, {}, chevron.center());
    EXPECT_TRUE(m_editor->expandedFolderIDs().contains(m_tree.outer.id));
    EXPECT_EQ(m_editor->selectedItemIDs(), QSet<QUuid> {m_tree.last.id});
}

TEST_F(DockHierarchyEditorViewTest, NewFolderThroughItsAlert)
{
    struct Case
    {
        const char* name;
        QSet<QUuid> selection;
        std::optional<QUuid> inside; // "New Folder Inside"
        QString typed;
        const char* message;
        const char* status; // null: nothing made
        const char* outline;
    };
    const Case cases[] = {
        {"nothing selected", {}, std::nullopt, QStringLiteral("New Folder"),
            "Create an empty folder at the top level.", "Folder created.",
            "App, Folder[Doc, Inner[Link]], Sep, Empty[], Last, New Folder[]"},
        {"a folder and its own child selected", {m_tree.outer.id, m_tree.doc.id}, std::nullopt,
            QStringLiteral("  Box  "), "Create a folder and move the selected items into it.",
            "Folder created with 1 items.", "App, Sep, Empty[], Last, Box[Folder[Doc, Inner[Link]]]"},
        {"inside a folder drops the selection", {m_tree.last.id}, m_tree.empty.id, QStringLiteral("Sub"),
            "Create an empty folder at the top level.", "Folder created.",
            "App, Folder[Doc, Inner[Link]], Sep, Empty[Sub[]], Last"},
        {"a blank name makes nothing", {}, std::nullopt, QStringLiteral(" \n "),
            "Create an empty folder at the top level.", nullptr,
            "App, Folder[Doc, Inner[Link]], Sep, Empty[], Last"},
    };
    for (const Case& c : cases) {
        m_store->setItems(m_alpha.id, m_tree.items());
        open(m_alpha, c.selection);
        if (c.inside)
            m_editor->beginNewFolderInside(*c.inside);
        else
            m_editor->beginNewFolder();
        ASSERT_TRUE(m_editor->openAlert()) << c.name;
        EXPECT_TRUE(m_editor->isCreatingFolder()) << c.name;
        EXPECT_EQ(m_editor->alertField()->text(), "New Folder") << c.name;
        EXPECT_EQ(m_editor->folderAlertMessage(), QString::fromUtf8(c.message)) << c.name;
        m_editor->alertField()->setText(c.typed);
        const QList<QPushButton*> buttons = m_editor->openAlert()->findChildren<QPushButton*>();
        const auto create = std::find_if(
            buttons.begin(), buttons.end(), [](QPushButton* b) { return b->text() == "Create"; });
        ASSERT_NE(create, buttons.end());
        (*create)->click();
        drainEvents();
        EXPECT_FALSE(m_editor->openAlert()) << c.name;
        EXPECT_FALSE(m_editor->isCreatingFolder()) << c.name;
        EXPECT_EQ(outlineOf(m_alpha.id), QString::fromUtf8(c.outline)) << c.name;
        EXPECT_EQ(m_editor->statusMessage(),
            c.status ? std::optional<QString>(QString::fromUtf8(c.status)) : std::nullopt)
            << c.name;
        if (c.status) {
            const QList<DockItem> items = itemsOf(m_alpha.id);
            const DockItem* made = DockItemTree::find(*m_editor->selectedItemIDs().begin(), items);
            ASSERT_TRUE(made) << c.name;
            EXPECT_EQ(made->kind, DockItemKind::folder);
            EXPECT_EQ(made->folderDisplayMode, DockItemFolderDisplayMode::flyout);
            EXPECT_TRUE(made->target.isEmpty());
            EXPECT_TRUE(m_editor->expandedFolderIDs().contains(made->id)) << c.name;
            if (c.inside) {
                EXPECT_TRUE(m_editor->expandedFolderIDs().contains(*c.inside)) << c.name;
            }
        }
    }

    // Cancelled with another name, the alert opens with "New Folder" again.
    m_editor->beginNewFolder();
    m_editor->alertField()->setText(QStringLiteral("Other"));
    m_editor->openAlert()->reject();
    drainEvents();
    m_editor->beginNewFolder();
    EXPECT_EQ(m_editor->alertField()->text(), "New Folder");
}

TEST_F(DockHierarchyEditorViewTest, RenameTrimsAndIgnoresBlankNames)
{
    open(m_alpha);
    struct Case
    {
        const char* typed;
        bool accept;
        const char* stored;
    };
    const Case cases[] = {
        {"  Renamed \n", true, "Renamed"},
        {"   ", true, "Renamed"},
        {"Cancelled", false, "Renamed"},
    };
    for (const Case& c : cases) {
        const QList<DockItem> before = itemsOf(m_alpha.id);
        const DockItem* current = DockItemTree::find(m_tree.link.id, before);
        ASSERT_TRUE(current);
        m_editor->beginRename(*current);
        ASSERT_TRUE(m_editor->openAlert());
        EXPECT_EQ(m_editor->alertField()->text(), current->title);
        m_editor->alertField()->setText(QString::fromUtf8(c.typed));
        if (c.accept)
            m_editor->openAlert()->accept();
        else
            m_editor->openAlert()->reject();
        drainEvents();
        EXPECT_FALSE(m_editor->itemToRename()) << c.typed;
        const QList<DockItem> after = itemsOf(m_alpha.id);
        EXPECT_EQ(DockItemTree::find(m_tree.link.id, after)->title, QString::fromUtf8(c.stored)) << c.typed;
    }
    EXPECT_FALSE(m_editor->statusMessage());
}

TEST_F(DockHierarchyEditorViewTest, DeleteCountsOnlyOutermostItems)
{
    struct Case
    {
        QSet<QUuid> selection;
        const char* status;
        const char* outline;
    };
    const Case cases[] = {
        {{m_tree.outer.id, m_tree.link.id}, "Item deleted.", "App, Sep, Empty[], Last"},
        {{m_tree.app.id, m_tree.link.id}, "2 items deleted.", "Folder[Doc, Inner[]], Sep, Empty[], Last"},
    };
    for (const Case& c : cases) {
        m_store->setItems(m_alpha.id, m_tree.items());
        open(m_alpha, c.selection);
        m_editor->deleteButton()->click();
        EXPECT_EQ(status(), QString::fromUtf8(c.status));
        EXPECT_EQ(outlineOf(m_alpha.id), QString::fromUtf8(c.outline));
        EXPECT_TRUE(m_editor->selectedItemIDs().isEmpty());
        EXPECT_FALSE(m_editor->deleteButton()->isEnabled());
    }
    // The row menu deletes its own row whatever is selected.
    m_store->setItems(m_alpha.id, m_tree.items());
    open(m_alpha, {m_tree.app.id});
    std::unique_ptr<QMenu> menu(m_editor->makeRowMenu(m_editor->model()->rows().last(), nullptr));
    const QList<QAction*> actions = menu->actions();
    QStringList titles;
    for (QAction* action : actions)
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList {"Rename", "-", "Delete"}));
    actions.last()->trigger();
    EXPECT_EQ(outlineOf(m_alpha.id), "App, Folder[Doc, Inner[Link]], Sep, Empty[]");
    EXPECT_EQ(status(), "Item deleted.");
}

// A screen reader reads each folder row as expandable, expanded or not, expands and collapses it with the
// row's toggle action as the disclosure does, and selects a row with its press action as a click does.
TEST_F(DockHierarchyEditorViewTest, OutlineRowsExpandCollapseAndSelectThroughTheAccessibilityInterface)
{
    open(m_alpha);
    QAccessibleInterface* outline = QAccessible::queryAccessibleInterface(m_editor->outline());
    ASSERT_NE(outline, nullptr);
    const auto rowNamed = [&](const QString& name) -> QAccessibleInterface* {
        for (int i = 0; i < outline->childCount(); ++i)
            if (outline->child(i)->text(QAccessible::Name).startsWith(name))
                return outline->child(i);
        return nullptr;
    };
    m_editor->collapseAllFolders();
    QAccessibleInterface* folder = rowNamed(QStringLiteral("Folder"));
    ASSERT_TRUE(folder && folder->actionInterface());
    EXPECT_EQ(folder->role(), QAccessible::TreeItem);
    EXPECT_TRUE(folder->state().expandable);
    EXPECT_FALSE(folder->state().expanded);
    QAccessibleInterface* app = rowNamed(QStringLiteral("App"));
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(app->state().expandable);
    EXPECT_FALSE(app->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    EXPECT_EQ(rowNamed(QStringLiteral("Doc")), nullptr);

    folder->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(m_editor->expandedFolderIDs().contains(m_tree.outer.id));
    folder = rowNamed(QStringLiteral("Folder"));
    EXPECT_TRUE(folder->state().expanded);
    ASSERT_NE(rowNamed(QStringLiteral("Doc")), nullptr);

    rowNamed(QStringLiteral("Doc"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(m_editor->selectedItemIDs(), QSet<QUuid> {m_tree.doc.id});
    EXPECT_TRUE(rowNamed(QStringLiteral("Doc"))->state().selected);
    EXPECT_FALSE(rowNamed(QStringLiteral("Folder"))->state().selected);

    rowNamed(QStringLiteral("Folder"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(m_editor->expandedFolderIDs().contains(m_tree.outer.id));
    EXPECT_EQ(rowNamed(QStringLiteral("Doc")), nullptr);
}

// A tree view's focus and selection events number its rows after its header, hidden or not, as Qt's own
// interface for tree views numbers its children. The outline's interface numbered them from 0: every
// event named the row below the one meant, and one about the last row named no child at all ("Cannot
// create accessible child interface … DockHierarchyOutlineView"), as after rows were deleted.
TEST_F(DockHierarchyEditorViewTest, TheOutlinesChildrenAreNumberedAsItsEventsNumberThem)
{
    open(m_alpha);
    // Qt's own numbering, over the same rows.
    QTreeView plain;
    plain.setHeaderHidden(true);
    plain.setModel(m_editor->model());
    plain.show();
    QAccessibleInterface* outline = QAccessible::queryAccessibleInterface(m_editor->outline());
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_TRUE(outline && own);
    const auto agree = [&] {
        drainEvents();
        const int rows = m_editor->model()->rowCount();
        ASSERT_EQ(own->childCount(), 1 + rows);
        ASSERT_EQ(outline->childCount(), own->childCount());
        for (int i = 0; i < own->childCount(); ++i) {
            SCOPED_TRACE(i);
            QAccessibleInterface* child = outline->child(i);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(outline->indexOfChild(child), i);
            EXPECT_EQ(child->parent(), outline);
            if (own->child(i)->role() == QAccessible::ColumnHeader) {
                EXPECT_EQ(child->object(), static_cast<QObject*>(m_editor->outline()->header()));
                continue;
            }
            const QString name = own->child(i)->text(QAccessible::Name);
            EXPECT_FALSE(name.isEmpty());
            EXPECT_TRUE(child->text(QAccessible::Name).startsWith(name))
                << child->text(QAccessible::Name).toStdString() << " / " << name.toStdString();
        }
        // The last row is a child: an event about it finds it.
        EXPECT_TRUE(outline->child(rows)
                        ->text(QAccessible::Name)
                        .startsWith(m_editor->model()->index(rows - 1, 0).data().toString()));
    };
    agree();

    // Rows deleted by the editor, then by a script.
    m_editor->setSelectedItemIDs({m_tree.sep.id, m_tree.empty.id});
    m_editor->deleteSelectedItems();
    agree();
    m_store->setItems(m_alpha.id, {m_tree.app, m_tree.last});
    agree();
    // A click on a row selects the row the outline's interface calls selected.
    clickRow(m_tree.last.id);
    EXPECT_TRUE(outline->child(2)->state().selected);
    EXPECT_FALSE(outline->child(1)->state().selected);
}

TEST_F(DockHierarchyEditorViewTest, PayloadDropsMoveWithinAndCopyOrMoveBetweenMiniDocks)
{
    struct Case
    {
        const char* name;
        QUuid source;
        QList<QUuid> ids;
        Qt::KeyboardModifiers modifiers;
        std::optional<QUuid> before;
        const char* status;
        const char* beta;
        const char* sourceAfter; // null: the source is unchanged
        bool writes;
    };
    const QUuid unknown = QUuid::createUuid();
    const Case cases[] = {
        {"copy from another Mini-Dock", m_alpha.id, {m_tree.last.id}, {}, m_b1.id, "1 item copied.",
            "Last, B1, B2", nullptr, true},
        {"Alt moves from another Mini-Dock", m_alpha.id, {m_tree.outer.id, m_tree.last.id}, Qt::AltModifier,
            std::nullopt, "2 items moved.", "B1, B2, Folder[Doc, Inner[Link]], Last", "App, Sep, Empty[]",
            true},
        {"a palette's items are copied", m_palette.id, {m_p2.id}, {}, std::nullopt, "1 item copied.",
            "B1, B2, P2", nullptr, true},
        {"Alt moves out of a palette too", m_palette.id, {m_p2.id}, Qt::AltModifier, std::nullopt,
            "1 item moved.", "B1, B2, P2", "P1", true},
        {"within one Mini-Dock it moves", m_beta.id, {m_b2.id}, {}, m_b1.id, "1 item moved.", "B2, B1",
            nullptr, true},
        {"onto its own position nothing changes", m_beta.id, {m_b1.id}, {}, m_b1.id, nullptr, "B1, B2",
            nullptr, false},
        {"ids nobody holds write nothing", m_alpha.id, {unknown}, {}, std::nullopt, "0 items copied.",
            "B1, B2", nullptr, false},
        {"a source that is gone changes nothing", unknown, {m_tree.app.id}, {}, std::nullopt, nullptr,
            "B1, B2", nullptr, false},
    };
    for (const Case& c : cases) {
        m_store->setItems(m_alpha.id, m_tree.items());
        m_store->setItems(m_beta.id, {m_b1, m_b2});
        open(m_beta);
        const QString sourceBefore = outlineOf(c.source);
        QSignalSpy writes(m_store.get(), &SettingsStore::settingsChanged);
        const std::unique_ptr<QMimeData> data = payload(c.source, c.ids);
        EXPECT_TRUE(m_editor->handleHierarchyDrop(data.get(), std::nullopt, c.before, c.modifiers, false))
            << c.name;
        EXPECT_EQ(status(), c.status ? QString::fromUtf8(c.status) : QString()) << c.name;
        EXPECT_EQ(outlineOf(m_beta.id), QString::fromUtf8(c.beta)) << c.name;
        if (c.source != m_beta.id) {
            EXPECT_EQ(outlineOf(c.source), c.sourceAfter ? QString::fromUtf8(c.sourceAfter) : sourceBefore)
                << c.name;
        }
        EXPECT_EQ(!writes.isEmpty(), c.writes) << c.name;
        if (c.writes) {
            // The placed items are selected; copies carry fresh ids.
            for (const QUuid& id : m_editor->selectedItemIDs()) {
                EXPECT_TRUE(DockItemTree::contains(id, itemsOf(m_beta.id))) << c.name;
                if (c.source != m_beta.id) {
                    EXPECT_FALSE(DockItemTree::contains(id, itemsOf(c.source))) << c.name;
                }
            }
            EXPECT_EQ(m_editor->selectedItemIDs().size(), c.ids.size()) << c.name;
        }
    }
}

TEST_F(DockHierarchyEditorViewTest, FolderDropsRefuseAFolderIntoItself)
{
    open(m_alpha);
    const std::unique_ptr<QMimeData> data = payload(m_alpha.id, {m_tree.outer.id});
    EXPECT_TRUE(m_editor->handleFolderDrop(data.get(), m_tree.inner.id, {}, true));
    EXPECT_EQ(status(), "A folder cannot be moved into itself.");
    EXPECT_EQ(outlineOf(m_alpha.id), ht::outline(m_tree.items()));

    const std::unique_ptr<QMimeData> last = payload(m_alpha.id, {m_tree.last.id});
    EXPECT_TRUE(m_editor->handleFolderDrop(last.get(), m_tree.inner.id, {}, true));
    EXPECT_EQ(status(), "1 item moved.");
    EXPECT_EQ(outlineOf(m_alpha.id), "App, Folder[Doc, Inner[Link, Last]], Sep, Empty[]");
    EXPECT_TRUE(m_editor->expandedFolderIDs().contains(m_tree.inner.id));
}

TEST_F(DockHierarchyEditorViewTest, DragRecordIsTrustedOnlyForARunningDragOfThisProgram)
{
    const QString file = m_dir.filePath(QStringLiteral("Notes.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    open(m_beta);

    // A panel's drag of Alpha's "App", still running in this program.
    beginInternalItemDrag(m_drag.record, m_tree.app.id, m_alpha.id, {});
    std::unique_ptr<QMimeData> panelDrag = makeInternalItemDragMimeData({m_tree.app.id});
    EXPECT_TRUE(m_editor->acceptsDrag(panelDrag.get(), true));
    EXPECT_TRUE(m_editor->handleHierarchyDrop(panelDrag.get(), std::nullopt, std::nullopt, {}, true));
    EXPECT_EQ(status(), "1 item copied.");
    EXPECT_EQ(outlineOf(m_beta.id), "B1, B2, App");
    EXPECT_FALSE(m_drag.record.draggedItemID) << "the drop ends the drag";

    // A record left behind by an ended drag: a file dropped from outside adds the file, not the item.
    beginInternalItemDrag(m_drag.record, m_tree.last.id, m_alpha.id, {});
    const std::unique_ptr<QMimeData> files = fileDrop({file});
    EXPECT_TRUE(m_editor->handleHierarchyDrop(files.get(), std::nullopt, std::nullopt, {}, false));
    EXPECT_EQ(status(), "Finder item added.");
    EXPECT_EQ(outlineOf(m_beta.id), "B1, B2, App, Notes.txt");

    // Drags that the record does not describe are refused.
    panelDrag = makeInternalItemDragMimeData({m_tree.last.id});
    EXPECT_FALSE(m_editor->acceptsDrag(panelDrag.get(), false)) << "from another program";
    EXPECT_FALSE(m_editor->handleHierarchyDrop(panelDrag.get(), std::nullopt, std::nullopt, {}, false));
    const std::unique_ptr<QMimeData> otherItem = makeInternalItemDragMimeData({m_tree.doc.id});
    EXPECT_FALSE(m_editor->handleHierarchyDrop(otherItem.get(), std::nullopt, std::nullopt, {}, true))
        << "carries another item than the recorded one";
    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("plain words"));
    EXPECT_FALSE(m_editor->handleHierarchyDrop(text.get(), std::nullopt, std::nullopt, {}, true));
    EXPECT_EQ(outlineOf(m_beta.id), "B1, B2, App, Notes.txt");

    // From a palette panel, the whole palette comes along: as copies from a plain drop, moved out of the
    // palette with Alt held at the drop.
    beginInternalItemDrag(m_drag.record, m_p1.id, m_palette.id, {m_p1.id, m_p2.id});
    panelDrag = makeInternalItemDragMimeData({m_p1.id});
    EXPECT_TRUE(m_editor->handleHierarchyDrop(panelDrag.get(), std::nullopt, m_b1.id, {}, true));
    EXPECT_EQ(status(), "2 items copied.");
    EXPECT_EQ(outlineOf(m_beta.id), "P1, P2, B1, B2, App, Notes.txt");
    EXPECT_EQ(outlineOf(m_palette.id), "P1, P2");
    beginInternalItemDrag(m_drag.record, m_p1.id, m_palette.id, {m_p1.id, m_p2.id});
    panelDrag = makeInternalItemDragMimeData({m_p1.id});
    EXPECT_TRUE(
        m_editor->handleHierarchyDrop(panelDrag.get(), std::nullopt, std::nullopt, Qt::AltModifier, true));
    EXPECT_EQ(status(), "2 items moved.");
    EXPECT_EQ(outlineOf(m_beta.id), "P1, P2, B1, B2, App, Notes.txt, P1, P2");
    EXPECT_EQ(outlineOf(m_palette.id), "");
}

TEST_F(DockHierarchyEditorViewTest, FinderDropsAddEachFileOnceWhereTheyLand)
{
    const QString a = m_dir.filePath(QStringLiteral("a.txt"));
    const QString b = m_dir.filePath(QStringLiteral("b.txt"));
    QFile(a).open(QIODevice::WriteOnly);
    QFile(b).open(QIODevice::WriteOnly);
    DockItem bare = ht::folder(QStringLiteral("Bare"), {});
    bare.childItems.reset();
    m_store->setItems(m_beta.id, {m_b1, bare});
    open(m_beta);

    const std::unique_ptr<QMimeData> data = fileDrop({a, m_dir.path() + QStringLiteral("/./a.txt"), b});
    EXPECT_TRUE(m_editor->handleFolderDrop(data.get(), bare.id, {}, false));
    EXPECT_EQ(status(), "2 Finder items added.");
    EXPECT_EQ(outlineOf(m_beta.id), "B1, Bare[a.txt, b.txt]");
    EXPECT_EQ(m_editor->selectedItemIDs().size(), 2);

    const std::unique_ptr<QMimeData> one = fileDrop({a});
    EXPECT_TRUE(m_editor->handleFolderDrop(one.get(), m_b1.id, {}, false));
    EXPECT_EQ(status(), "The destination cannot accept these Finder items.");
    EXPECT_EQ(outlineOf(m_beta.id), "B1, Bare[a.txt, b.txt]");
}

TEST_F(DockHierarchyEditorViewTest, FolderBecomesAMiniDockOrIsCopiedToAnother)
{
    LumarelConfig sameName = ht::miniDock(QStringLiteral("Folder"), {});
    AppSettings settings = m_store->settings();
    settings.docks.append(sameName);
    m_store->setSettings(settings);
    open(m_alpha);

    const auto newest = [this](const QSet<QUuid>& before) {
        for (const LumarelConfig& dock : m_store->settings().docks) {
            if (!before.contains(dock.id))
                return dock;
        }
        return LumarelConfig {};
    };
    const auto ids = [this] {
        QSet<QUuid> result;
        for (const LumarelConfig& dock : m_store->settings().docks)
            result.insert(dock.id);
        return result;
    };
    QSet<QUuid> before = ids();
    m_editor->createMiniDockFromFolder(m_tree.outer);
    const LumarelConfig created = newest(before);
    EXPECT_NE(created.name, "Folder");
    EXPECT_EQ(status(), QStringLiteral("Created \u201C%1\u201D with 2 copied items.").arg(created.name))
        << "the status names the Mini-Dock as stored";
    EXPECT_EQ(ht::outline(created.items), "Doc, Inner[Link]");
    for (const QUuid& id : ht::allIDs(created.items))
        EXPECT_FALSE(ht::allIDs(m_tree.items()).contains(id));
    EXPECT_EQ(outlineOf(m_alpha.id), ht::outline(m_tree.items()));

    before = ids();
    m_editor->createMiniDockFromFolder(m_tree.empty);
    EXPECT_EQ(newest(before).name, "Empty");
    EXPECT_TRUE(newest(before).items.isEmpty());
    EXPECT_TRUE(status().endsWith(QStringLiteral("\u201D with 0 copied items.")));

    // The row menu's submenu lists every other Mini-Dock by name.
    const int folderRow = m_editor->model()->rowOf(m_tree.outer.id);
    std::unique_ptr<QMenu> menu(m_editor->makeRowMenu(m_editor->model()->rows()[folderRow], nullptr));
    QMenu* copyMenu = nullptr;
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->menu())
            copyMenu = action->menu();
    }
    EXPECT_EQ(titles,
        (QStringList {"Rename", "New Folder Inside", "-", "Create Mini-Dock from Folder",
            "Copy Folder to Mini-Dock", "-", "Delete"}));
    ASSERT_TRUE(copyMenu);
    QStringList targets;
    QStringList stored;
    QAction* toBeta = nullptr;
    for (QAction* action : copyMenu->actions()) {
        targets.append(action->text());
        if (action->text() == "Beta")
            toBeta = action;
    }
    for (const LumarelConfig& dock : m_store->settings().docks) {
        if (dock.id != m_alpha.id)
            stored.append(dock.name);
    }
    EXPECT_EQ(targets, stored) << "every other Mini-Dock, in settings order";
    ASSERT_TRUE(toBeta);
    toBeta->trigger();
    EXPECT_EQ(status(), "Copied \u201CFolder\u201D to \u201CBeta\u201D.");
    EXPECT_EQ(outlineOf(m_beta.id), "B1, B2, Folder[Doc, Inner[Link]]");
    EXPECT_FALSE(ht::allIDs(m_tree.items()).contains(itemsOf(m_beta.id).last().id));

    // Alone in the settings, the submenu says so.
    m_store->setSettings(settingsOf({m_alpha}));
    menu.reset(m_editor->makeRowMenu(m_editor->model()->rows()[folderRow], nullptr));
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            ASSERT_EQ(action->menu()->actions().size(), 1);
            EXPECT_EQ(action->menu()->actions().first()->text(), "No Other Mini-Docks");
            EXPECT_FALSE(action->menu()->actions().first()->isEnabled());
        }
    }
}

TEST_F(DockHierarchyEditorViewTest, DragDataCarriesTheOutermostSelection)
{
    open(m_alpha, {m_tree.outer.id, m_tree.link.id, m_tree.last.id});
    std::unique_ptr<QMimeData> data = m_editor->makeDragData(m_tree.link.id);
    const std::optional<DockHierarchyDragPayload> decoded
        = DockHierarchyDragPayload::decode(data->data(DockHierarchyDragPayload::hierarchyItemsType));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sourceDockID, m_alpha.id);
    EXPECT_EQ(decoded->itemIDs, (QList<QUuid> {m_tree.outer.id, m_tree.last.id}));
    EXPECT_EQ(data->text(), uuidText(m_tree.outer.id) + "," + uuidText(m_tree.last.id));
    EXPECT_EQ(data->data(internalDragTypeIdentifier), uuidText(m_tree.outer.id).toUtf8());
    EXPECT_EQ(m_drag.record.draggedItemID, m_tree.outer.id);
    EXPECT_EQ(m_drag.record.sourceDockID, m_alpha.id);
    EXPECT_TRUE(m_drag.record.paletteItemIDs.isEmpty());
    EXPECT_TRUE(m_editor->hierarchyDragIsEnding());

    // An unselected row drags alone and becomes the selection.
    data = m_editor->makeDragData(m_tree.app.id);
    EXPECT_EQ(
        DockHierarchyDragPayload::decode(data->data(DockHierarchyDragPayload::hierarchyItemsType))->itemIDs,
        QList<QUuid> {m_tree.app.id});
    EXPECT_EQ(m_editor->selectedItemIDs(), QSet<QUuid> {m_tree.app.id});

    // The click that ends a drag changes nothing.
    m_editor->handleRowClick(m_tree.last.id, {});
    EXPECT_EQ(m_editor->selectedItemIDs(), QSet<QUuid> {m_tree.app.id});
    EXPECT_FALSE(m_editor->hierarchyDragIsEnding());

    // A palette's drag records all its top-level items.
    open(m_palette);
    data = m_editor->makeDragData(m_p2.id);
    EXPECT_EQ(m_drag.record.paletteItemIDs, (QList<QUuid> {m_p1.id, m_p2.id}));

    // Payloads that are not ours do not decode.
    for (const char* bad : {"{}", "{\"sourceDockID\":\"x\",\"itemIDs\":[]}", "[1]",
             "{\"sourceDockID\":\"6F1D2A3B-0000-4000-8000-000000000001\",\"itemIDs\":[5]}"})
        EXPECT_FALSE(DockHierarchyDragPayload::decode(QByteArray(bad))) << bad;
}

TEST_F(DockHierarchyEditorViewTest, DropsOnTheOutlineFindTheirSlotOrFolder)
{
    open(m_alpha);
    DockHierarchyOutlineView* view = m_editor->outline();
    view->resize(700, 500);
    drainEvents();
    const QRect app = rowRect(m_tree.app.id);
    const QRect doc = rowRect(m_tree.doc.id);
    const QRect inner = rowRect(m_tree.inner.id);
    struct Case
    {
        const char* name;
        QPoint at;
        DockHierarchyDropTarget::Kind kind;
        std::optional<QUuid> parent;
        std::optional<QUuid> before;
    };
    const Case cases[] = {
        {"top edge of the first row", app.topLeft() + QPoint(40, 2), DockHierarchyDropTarget::Kind::slot,
            std::nullopt, m_tree.app.id},
        {"bottom edge of a row is the next row's slot", doc.bottomLeft() + QPoint(40, -2),
            DockHierarchyDropTarget::Kind::slot, m_tree.outer.id, m_tree.inner.id},
        {"middle of a folder row", inner.center(), DockHierarchyDropTarget::Kind::folder, std::nullopt,
            std::nullopt},
        {"middle of an item row", doc.center(), DockHierarchyDropTarget::Kind::none, std::nullopt,
            std::nullopt},
        {"below the last row", QPoint(40, 480), DockHierarchyDropTarget::Kind::slot, std::nullopt,
            std::nullopt},
    };
    for (const Case& c : cases) {
        const DockHierarchyDropTarget target = view->dropTargetAt(c.at);
        EXPECT_EQ(target.kind, c.kind) << c.name;
        if (c.kind == DockHierarchyDropTarget::Kind::slot) {
            EXPECT_EQ(target.parentID, c.parent) << c.name;
            EXPECT_EQ(target.beforeID, c.before) << c.name;
        }
    }
    // The slot in front of a row at depth 2 starts 62 from the leading edge, the end slot 18.
    const DockHierarchyDropTarget nested
        = view->dropTargetAt(rowRect(m_tree.link.id).topLeft() + QPoint(40, 1));
    EXPECT_EQ(view->slotRect(nested).left(), 62);
    EXPECT_EQ(view->slotRect(view->dropTargetAt(QPoint(40, 480))).left(), 18);

    // A real drop event on the first row's top edge puts "Last" in front of "App".
    const std::unique_ptr<QMimeData> data = payload(m_alpha.id, {m_tree.last.id});
    const QPoint at = app.topLeft() + QPoint(40, 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(m_editor->targetedInsertionKey(), DockHierarchyTree::insertionKey(std::nullopt, m_tree.app.id));
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(m_editor->targetedInsertionKey());
    EXPECT_EQ(outlineOf(m_alpha.id), "Last, App, Folder[Doc, Inner[Link]], Sep, Empty[]");
}

TEST_F(DockHierarchyEditorViewTest, ActionBarButtonsAndAccessibleNames)
{
    open(m_alpha, {QUuid::createUuid()});
    EXPECT_EQ(m_editor->selectionCountLabel()->text(), "1 selected");
    m_editor->controlPanelButton()->click();
    EXPECT_EQ(m_controlPanelCalls, 1);
    EXPECT_TRUE(m_editor->isVisible()) << "the opener closes the sheet, not the button";
    for (QPushButton* button : m_editor->findChildren<QPushButton*>())
        EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty());
    EXPECT_EQ(m_editor->outline()->accessibleName(), "Mini-Dock Contents");

    QSignalSpy finished(m_editor.get(), &QDialog::finished);
    m_editor->outline()->setFocus();
    QTest::keyClick(m_editor.get(), Qt::Key_Return);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(m_editor->isVisible());
}
