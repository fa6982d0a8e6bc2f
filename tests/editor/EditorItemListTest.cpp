/*
 * Drives the Mini-Dock editor's item list through its view, model, row delegate, drop delegates
 * and accessibility interfaces, against a real settings store. Input arrives as mouse and key
 * events, drops or screen reader actions, and the outcome is read from the store as well as from
 * the list. Internal drags rely on a shared drag record: it is filled when a drag begins, read by
 * the drop targets and must be empty after the drop. Some effects, such as scrolling, layout and
 * the question for a text's name, come on a later turn of the event loop, so the tests wait for
 * them.
 */
#include "editor/DockEditorView.h"
#include "editor/DockEditorViewFixture.h"
#include "editor/EditorDropInfo.h"
#include "editor/EditorDropZone.h"
#include "editor/EditorItemDropDelegate.h"
#include "editor/EditorItemListModel.h"
#include "editor/EditorItemListView.h"
#include "editor/EditorItemRowDelegate.h"
#include "editor/EditorListAppendDropDelegate.h"
#include "editor/InlineRenameTextField.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace lumarel {

namespace {

// Three Mini-Docks serve as source and target: Work is the one mostly edited, Other is an ordinary
// source, and Palette is a source that gives copies only. Work holds A, B, Folder and C in this
// order, so index 1 in the tests below is B.
class EditorItemListTest : public DockEditorViewFixture
{
protected:
    void SetUp() override
    {
        DockEditorViewFixture::SetUp();
        m_a = makeItem(QStringLiteral("A"), DockItemKind::file, QStringLiteral("/tmp/a.txt"));
        m_b = makeItem(QStringLiteral("B"), DockItemKind::url, QStringLiteral("https://b.example"));
        m_folder = makeItem(QStringLiteral("Folder"), DockItemKind::folder);
        // The child lets the reorder test see that a folder keeps its contents when rows move
        // around it.
        m_folder.childItems = QList<DockItem> {makeItem(QStringLiteral("Inside"), DockItemKind::separator)};
        m_c = makeItem(QStringLiteral("C"), DockItemKind::clipping);
        m_work = makeDock(QStringLiteral("Work"), ScreenEdge::left, {m_a, m_b, m_folder, m_c});
        m_other = makeDock(QStringLiteral("Other"), ScreenEdge::right,
            {makeItem(QStringLiteral("X"), DockItemKind::file, QStringLiteral("/tmp/x")),
                makeItem(QStringLiteral("Y"), DockItemKind::separator)});
        m_palette = makeDock(QStringLiteral("Palette"), ScreenEdge::bottom,
            {makeItem(QStringLiteral("P1"), DockItemKind::separator),
                makeItem(QStringLiteral("P2"), DockItemKind::clipping)});
        // Must be set before the store is built from these values.
        m_palette.isPalette = true;
        makeStoreWith(settingsWith({m_work, m_other, m_palette}));
    }

    // Reads the titles from the list's model, so comparing them with the stored titles shows
    // whether the view followed the store. An editor must have been made first.
    QStringList listedTitles() const
    {
        QStringList titles;
        for (const DockItem& item : m_editor->itemList()->listModel()->items())
            titles.append(item.title);
        return titles;
    }

    // A drop of the running internal drag onto a row (or the list's end when `row` is none).
    bool dropDragged(const std::optional<QUuid>& row, bool option)
    {
        // A drag must be under way: the dragged id is read without a check. Only that id goes into
        // the data, and what else is carried comes from the record.
        const InternalItemDragRecord& record = m_drag.record;
        std::unique_ptr<QMimeData> data = makeInternalItemDragMimeData({*record.draggedItemID});
        // The first flag says that the drag started in this process, which the row and end targets
        // require.
        const EditorDropInfo info = EditorDropInfo::of(*data, true, option);
        if (row) {
            // A row hands its own id to the callback as the item to insert before. The end target
            // below has no such item and passes none, which means append.
            EditorItemDropDelegate target(
                *row, *m_editor, [this](const QUuid& dragged, const QUuid& before, bool held) {
                    m_editor->transferDraggedItemsIntoEditor(dragged, before, held);
                });
            // A refused drop is not performed, so false may mean that either step declined.
            return target.validateDrop(info) && target.performDrop(info);
        }
        EditorListAppendDropDelegate end(*m_editor, [this](const QUuid& dragged, bool held) {
            m_editor->transferDraggedItemsIntoEditor(dragged, std::nullopt, held);
        });
        return end.validateDrop(info) && end.performDrop(info);
    }

    // Sends the events directly, without a running QDrag. The enter event goes first, as in a real
    // drag, so that the target can prepare for the drop. The data stays with the caller.
    void sendDrop(QWidget* target, QMimeData* data)
    {
        const QPoint point = target->rect().center();
        QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(point), Qt::CopyAction, data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }

    DockItem m_a, m_b, m_folder, m_c;
    LumarelConfig m_work, m_other, m_palette;
};

TEST_F(EditorItemListTest, RowsShowEveryKindWithItsText)
{
    struct Case
    {
        DockItem item;
        QString subtitle;
    };
    // A folder's text depends on more than its kind. The automation mode gives "Lumarel Auto
    // Folder" and the BBEdit opener gives "BBEdit Project Folder"; without either, a folder with a
    // path is a "Finder Folder" and one without a path a "Lumarel Folder".
    DockItem autoFolder = makeItem(QStringLiteral("Auto"), DockItemKind::folder, QStringLiteral("/tmp"));
    autoFolder.folderDisplayMode = DockItemFolderDisplayMode::automationMenu;
    DockItem bbedit = makeItem(QStringLiteral("Project"), DockItemKind::folder, QStringLiteral("/tmp"));
    bbedit.openWith = DockItemOpenWith::bbedit;
    DockItem video = makeItem(QStringLiteral("Clip"), DockItemKind::media, QStringLiteral("/tmp/clip.mp4"));
    video.mediaContentKind = MediaContentKind::video;
    DockItem song
        = makeItem(QStringLiteral("Song"), DockItemKind::media, QStringLiteral("https://music.example/song"));
    // A song reference shows its address, where other media show "Audio" or "Video".
    song.mediaReferenceKind = MediaReferenceKind::appleMusicSong;
    const QList<Case> cases {
        {makeItem(QStringLiteral("App"), DockItemKind::application,
             QStringLiteral("/usr/share/applications/x.desktop")),
            QStringLiteral("Application")},
        {makeItem(QStringLiteral("File"), DockItemKind::file, QStringLiteral("/tmp/f")),
            QStringLiteral("File")},
        {autoFolder, QStringLiteral("Lumarel Auto Folder")},
        {bbedit, QStringLiteral("BBEdit Project Folder")},
        {makeItem(QStringLiteral("Items"), DockItemKind::folder), QStringLiteral("Lumarel Folder")},
        {makeItem(QStringLiteral("Finder"), DockItemKind::folder, QStringLiteral("/tmp")),
            QStringLiteral("Finder Folder")},
        {makeItem(QStringLiteral("Site"), DockItemKind::url, QStringLiteral("https://site.example/page")),
            QStringLiteral("https://site.example/page")},
        {makeItem(QString(), DockItemKind::separator), QStringLiteral("Separator")},
        {makeItem(QStringLiteral("Script"), DockItemKind::appleScript), QStringLiteral("AppleScript")},
        {makeItem(QStringLiteral("Shell"), DockItemKind::shellScript), QStringLiteral("Shell Script")},
        {makeItem(QStringLiteral("Find"), DockItemKind::grepSearch), QStringLiteral("Lumarel Search")},
        {makeItem(QStringLiteral("Flow"), DockItemKind::automatorWorkflow),
            QStringLiteral("Automator Workflow")},
        {makeItem(QStringLiteral("Tune"), DockItemKind::media, QStringLiteral("/tmp/t.mp3")),
            QStringLiteral("Audio")},
        {video, QStringLiteral("Video")},
        {song, QStringLiteral("https://music.example/song")},
        {makeItem(QStringLiteral("Snippet"), DockItemKind::clipping), QStringLiteral("Text Clipping")},
        {makeItem(QStringLiteral("Odd"), DockItemKind::unsupported), QStringLiteral("Unsupported")},
    };
    QList<DockItem> items;
    for (const Case& c : cases)
        items.append(c.item);
    m_store->setItems(m_work.id, items);
    DockEditorView& editor = makeEditor(m_work.id);
    EditorItemListModel* model = editor.itemList()->listModel();
    // Rows and cases are paired by index below, so a different count has to stop the test here.
    ASSERT_EQ(model->rowCount(), cases.size());
    for (int row = 0; row < cases.size(); ++row) {
        const QModelIndex index = model->index(row);
        EXPECT_EQ(index.data(EditorItemListModel::SubtitleRole).toString(), cases[row].subtitle) << row;
        // A row without a title (a separator) is read by its kind.
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(),
            cases[row].item.title.isEmpty() ? cases[row].subtitle : cases[row].item.title)
            << row;
    }
    // Rows paint without touching anything they should not (icons of every kind, badges, buttons).
    QPixmap canvas(editor.itemList()->viewport()->size());
    editor.itemList()->viewport()->render(&canvas);
}

TEST_F(EditorItemListTest, BookmarkMarkerAndFolderModeButton)
{
    // The folder button depends on what is on disk, so the paths have to be real folders.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("plain"));
    QDir(dir.path()).mkpath(QStringLiteral("Tool.app"));
    DockItem marked
        = makeItem(QStringLiteral("Marked"), DockItemKind::file, dir.path() + QStringLiteral("/plain"));
    // Having bookmark data is enough to add the marker to the row's description.
    marked.bookmarkDataBase64 = QStringLiteral("Ym9va21hcms=");
    const DockItem bundle = makeItem(
        QStringLiteral("Tool"), DockItemKind::application, dir.path() + QStringLiteral("/Tool.app"));
    DockItem folder = makeItem(QStringLiteral("Folder"), DockItemKind::folder);
    // The opener alone does not make this a BBEdit folder: it has no path, so its title is still
    // "Lumarel Folder". The toggle below must clear both opener fields.
    folder.openWith = DockItemOpenWith::bbedit;
    folder.openWithApplicationPath = QStringLiteral("/opt/bbedit");
    m_store->setItems(m_work.id, {marked, bundle, folder});
    DockEditorView& editor = makeEditor(m_work.id);
    EditorItemListModel* model = editor.itemList()->listModel();
    EditorItemRowDelegate* delegate = editor.itemList()->rowDelegate();
    EXPECT_EQ(
        model->index(0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("File · Bookmark"));
    // A file whose path is a folder gets the switch though its kind text stays "File"; a bundle does not.
    EXPECT_TRUE(delegate->hasFolderButton(marked));
    EXPECT_FALSE(delegate->hasFolderButton(bundle));
    EXPECT_EQ(EditorItemRowDelegate::folderButtonTitle(folder), QStringLiteral("Lumarel Folder"));
    EXPECT_EQ(EditorItemRowDelegate::folderButtonSymbol(folder), QStringLiteral("folder"));
    EXPECT_EQ(EditorItemRowDelegate::folderButtonHelp(folder), QStringLiteral("Use as Lumarel Auto Folder"));

    // Clicking the painted switch makes an Auto Folder without an opener; clicking again undoes it.
    const QRect rowRect = editor.itemList()->rowRect(folder.id);
    // The button is painted, not a widget, so its place comes from the same geometry the delegate
    // computes for the row.
    const QRect button = delegate->geometry(rowRect, folder).folderButton;
    ASSERT_FALSE(button.isEmpty());
    QTest::mouseClick(editor.itemList()->viewport(), Qt::LeftButton, {}, button.center());
    const DockItem toggled = storedDock(m_work.id).items[2];
    EXPECT_EQ(toggled.folderDisplayMode, DockItemFolderDisplayMode::automationMenu);
    EXPECT_FALSE(toggled.openWith.has_value());
    EXPECT_FALSE(toggled.openWithApplicationPath.has_value());
    EXPECT_EQ(itemSubtitle(toggled), QStringLiteral("Lumarel Auto Folder"));
    EXPECT_EQ(
        EditorItemRowDelegate::folderButtonSymbol(toggled), QStringLiteral("folder.badge.gearshape.fill"));
    EXPECT_EQ(EditorItemRowDelegate::folderButtonHelp(toggled), QStringLiteral("Use as Lumarel Folder"));
    // Takes the toggled item, since the older copy still has the mode from before the click.
    // Switching back stores the flyout mode explicitly instead of clearing the field.
    editor.toggleAutoFolderMode(toggled);
    EXPECT_EQ(storedDock(m_work.id).items[2].folderDisplayMode, DockItemFolderDisplayMode::flyout);
    // Not a folder target: nothing.
    editor.toggleAutoFolderMode(bundle);
    EXPECT_FALSE(storedDock(m_work.id).items[1].folderDisplayMode.has_value());
}

TEST_F(EditorItemListTest, InlineRenameCommitsTrimmedTitlesOnlyOnReturnTabOrBacktab)
{
    DockEditorView& editor = makeEditor(m_work.id);
    EditorItemListView* list = editor.itemList();
    const QRect rowRect = list->rowRect(m_b.id);
    const QRect title = list->rowDelegate()->geometry(rowRect, m_b).title;
    // The kind text does not start a rename; the title line does.
    QTest::mouseDClick(
        list->viewport(), Qt::LeftButton, {}, list->rowDelegate()->geometry(rowRect, m_b).detail.center());
    EXPECT_FALSE(editor.editingItemID().has_value());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, title.center());
    ASSERT_EQ(editor.editingItemID(), m_b.id);
    InlineRenameTextField* field = list->renameField();
    // The field selects its text only after it is shown. Typing before that would add to "B"
    // instead of replacing it.
    ASSERT_TRUE(
        waitUntil([&] { return field->isVisible() && field->selectedText() == QStringLiteral("B"); }));

    // Meanwhile the item's favicon arrives: the rename writes only the title onto the current item.
    DockItem withIcon = storedDock(m_work.id).items[1];
    // The store now has an icon that the editor's copy lacks. If the rename wrote the editor's
    // whole item back, the icon would be lost.
    withIcon.faviconDataBase64 = QStringLiteral("aWNvbg==");
    m_store->updateItem(m_work.id, withIcon);
    EXPECT_FALSE(editor.editableDock().items[1].faviconDataBase64.has_value()); // no reload while renaming

    QTest::keyClicks(field, QStringLiteral("  Bee  "));
    // Clicking elsewhere leaves the field open with its text.
    field->clearFocus();
    // Losing the focus neither commits nor cancels; only a key ends the rename.
    EXPECT_EQ(editor.editingItemID(), m_b.id);
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(editor.editingItemID().has_value());
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(storedDock(m_work.id).items[1].title, QStringLiteral("Bee"));
    EXPECT_EQ(storedDock(m_work.id).items[1].faviconDataBase64, QStringLiteral("aWNvbg=="));
    // Ending the rename lets the editor reload, so its copy now has the icon as well.
    EXPECT_EQ(editor.editableDock().items[1].faviconDataBase64, QStringLiteral("aWNvbg=="));

    struct Case
    {
        QString typed;
        Qt::Key key;
        QString stored;
    };
    // The cases build on one another. Spaces trim to nothing and keep "Bee", Escape drops "Gone"
    // and keeps "Bee", and only the last one stores a new title.
    for (const Case& c : {Case {QStringLiteral("   "), Qt::Key_Return, QStringLiteral("Bee")},
             Case {QStringLiteral("Gone"), Qt::Key_Escape, QStringLiteral("Bee")},
             Case {QStringLiteral("Back"), Qt::Key_Backtab, QStringLiteral("Back")}}) {
        // The item is read from the store each time, so the rename starts from the title the
        // previous case left.
        editor.beginInlineRename(storedDock(m_work.id).items[1]);
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        // Backtab is what Qt reports for Shift+Tab, so the modifier goes with it.
        QTest::keyClick(field, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_FALSE(editor.editingItemID().has_value()) << c.typed.toStdString();
        EXPECT_EQ(storedDock(m_work.id).items[1].title, c.stored) << c.typed.toStdString();
    }
}

// The same rename through a screen reader: the row's action starts it, the title is set whole through the
// field's editable text and Return commits it.
TEST_F(EditorItemListTest, ARowsActionStartsItsRenameAndATitleSetWholeIsCommitted)
{
    DockEditorView& editor = makeEditor(m_work.id);
    EditorItemListView* list = editor.itemList();
    // Child 1 is the row of B. A row offers only the press action, and pressing it stands for the
    // double-click on the title.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(1);
    ASSERT_TRUE(row && row->actionInterface());
    EXPECT_EQ(row->actionInterface()->actionNames(), QStringList {QAccessibleActionInterface::pressAction()});
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(editor.editingItemID(), m_b.id);
    InlineRenameTextField* field = list->renameField();
    ASSERT_TRUE(waitUntil([&] { return field->isVisible(); }));
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(text && text->editableTextInterface());
    // Replaces everything from position 0 to the end without any key event. The editor's title
    // must follow the change of text itself, or Return would commit the old one.
    text->editableTextInterface()->replaceText(0, int(field->text().size()), QStringLiteral("Bee"));
    EXPECT_EQ(editor.editingItemTitle(), QStringLiteral("Bee"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(editor.editingItemID().has_value());
    EXPECT_EQ(storedDock(m_work.id).items[1].title, QStringLiteral("Bee"));
}

TEST_F(EditorItemListTest, RowDragsReorderTheList)
{
    DockEditorView& editor = makeEditor(m_work.id);
    struct Case
    {
        QString dragged;
        std::optional<QString> ontoRow; // none: below the last row
        bool option;
        QStringList order;
    };
    // Each case starts from the order the previous one left. A dropped before C turns A, B,
    // Folder, C into B, Folder, A, C. Dropping C below the last row keeps that order but still
    // counts as accepted. Within the same Mini-Dock a drop moves the item, with or without the
    // option key.
    const QList<Case> cases {
        {QStringLiteral("A"), QStringLiteral("C"), false, {"B", "Folder", "A", "C"}},
        {QStringLiteral("C"), std::nullopt, false, {"B", "Folder", "A", "C"}},
        {QStringLiteral("B"), std::nullopt, true, {"Folder", "A", "C", "B"}},
        // Onto a folder row: before it, at the top level; the folder keeps its children.
        {QStringLiteral("B"), QStringLiteral("Folder"), false, {"B", "Folder", "A", "C"}},
    };
    for (const Case& c : cases) {
        const QList<DockItem> items = storedDock(m_work.id).items;
        const auto idOf = [&](const QString& title) {
            for (const DockItem& item : items)
                if (item.title == title)
                    return item.id;
            return QUuid();
        };
        // Starting the drag fills the record that dropDragged reads; the data returned here is
        // only checked for its format.
        std::unique_ptr<QMimeData> data = editor.beginEditorRowDrag(idOf(c.dragged));
        EXPECT_EQ(editor.draggedEditorItemID(), idOf(c.dragged));
        // The id travels as upper-case text without braces.
        EXPECT_EQ(data->data(internalDragTypeIdentifier),
            idOf(c.dragged).toString(QUuid::WithoutBraces).toUpper().toUtf8());
        EXPECT_TRUE(dropDragged(c.ontoRow ? std::optional(idOf(*c.ontoRow)) : std::nullopt, c.option));
        EXPECT_EQ(storedTitles(m_work.id), c.order) << c.dragged.toStdString();
        EXPECT_EQ(listedTitles(), c.order);
        // The drop has to clear the dragged row, the highlight and the shared record, or the next
        // drop would find the old drag.
        EXPECT_FALSE(editor.draggedEditorItemID().has_value());
        EXPECT_FALSE(editor.dropTargetEditorItemID().has_value());
        EXPECT_FALSE(m_drag.record.draggedItemID.has_value());
        EXPECT_FALSE(m_drag.record.optionHeldAtDrop);
    }
    // After the four moves Folder is at index 1 again, still with its child, and nothing was
    // duplicated.
    EXPECT_EQ(storedDock(m_work.id).items[1].childItems->size(), 1);
    EXPECT_EQ(storedDock(m_work.id).items.size(), 4);
}

TEST_F(EditorItemListTest, RowTargetsHighlightAndOptionOntoItselfChangesNothing)
{
    DockEditorView& editor = makeEditor(m_work.id);
    std::unique_ptr<QMimeData> data = editor.beginEditorRowDrag(m_a.id);
    const EditorDropInfo plain = EditorDropInfo::of(*data, true, false);
    const EditorDropInfo option = EditorDropInfo::of(*data, true, true);
    // The callback fails the test if it runs: a row dropped onto itself must not reach the
    // transfer.
    EditorItemDropDelegate own(m_a.id, editor, [](const QUuid&, const QUuid&, bool) { ADD_FAILURE(); });
    // These two rows get no callback, because no accepted drop is performed on them.
    EditorItemDropDelegate rowB(m_b.id, editor, {});
    EditorItemDropDelegate rowC(m_c.id, editor, {});
    // The dragged row does not light up as its own target.
    own.dropEntered(plain);
    EXPECT_FALSE(editor.dropTargetEditorItemID().has_value());
    rowB.dropEntered(plain);
    rowC.dropEntered(plain);
    rowB.dropExited(); // arrives after C's enter
    // Leaving a row may clear the highlight only while it is still that row's. Clearing it
    // regardless would remove C's highlight here, because B's exit comes late.
    EXPECT_EQ(editor.dropTargetEditorItemID(), m_c.id);
    // The action offered follows the option key alone: copy without it, move with it.
    EXPECT_EQ(rowC.dropUpdated(plain), Qt::CopyAction);
    EXPECT_EQ(rowC.dropUpdated(option), Qt::MoveAction);
    // Accepted although nothing moves, so that the drag ends and its state is cleared.
    EXPECT_TRUE(own.performDrop(option));
    EXPECT_EQ(storedTitles(m_work.id), (QStringList {"A", "B", "Folder", "C"}));
    EXPECT_FALSE(editor.draggedEditorItemID().has_value());
    EXPECT_FALSE(m_drag.record.draggedItemID.has_value());
    // Nothing known any more: refused.
    EXPECT_FALSE(rowC.validateDrop(plain));
    // With the record cleared, the same data no longer names a known drag, so there is no action
    // to offer.
    EXPECT_FALSE(rowC.dropUpdated(plain).has_value());
    EXPECT_FALSE(rowC.performDrop(plain));
}

TEST_F(EditorItemListTest, ItemsFromAnotherMiniDockAreCopiedOrMovedWithAlt)
{
    makeEditor(m_work.id);
    // A copy, since the store's own item goes away when it is moved below.
    const DockItem x = m_other.items[0];
    // Plain drop from another Mini-Dock's panel: a copy with a fresh id before the target row.
    beginInternalItemDrag(m_drag.record, x.id, m_other.id, {});
    EXPECT_TRUE(dropDragged(m_b.id, false));
    EXPECT_EQ(storedTitles(m_work.id), (QStringList {"A", "X", "B", "Folder", "C"}));
    // The copy needs its own id, because the original stays in the other Mini-Dock with the old
    // one.
    EXPECT_NE(storedDock(m_work.id).items[1].id, x.id);
    EXPECT_EQ(storedTitles(m_other.id), (QStringList {"X", "Y"}));
    // With Alt held at the drop: moved.
    beginInternalItemDrag(m_drag.record, x.id, m_other.id, {});
    EXPECT_TRUE(dropDragged(std::nullopt, true));
    // A move keeps the id. Work now holds both the earlier copy and the original, told apart by
    // their ids.
    EXPECT_EQ(storedDock(m_work.id).items.last().id, x.id);
    EXPECT_EQ(storedTitles(m_other.id), (QStringList {"Y"}));
}

TEST_F(EditorItemListTest, APaletteAlwaysGivesCopiesOfAllItsItems)
{
    DockEditorView& editor = makeEditor(m_work.id);
    // The drag starts on P2 but carries both items, and they arrive in the palette's order.
    const QList<QUuid> carried {m_palette.items[0].id, m_palette.items[1].id};
    for (const bool option : {false, true}) {
        beginInternalItemDrag(m_drag.record, m_palette.items[1].id, m_palette.id, carried);
        EXPECT_TRUE(dropDragged(m_a.id, option));
        EXPECT_EQ(storedTitles(m_palette.id), (QStringList {"P1", "P2"}));
    }
    // Both rounds insert before A, so the second pair lands between the first pair and A. The
    // option key of the second round does not turn the copy into a move.
    EXPECT_EQ(storedTitles(m_work.id), (QStringList {"P1", "P2", "P1", "P2", "A", "B", "Folder", "C"}));
    // The drop zone takes the same drag at the end.
    beginInternalItemDrag(m_drag.record, m_palette.items[0].id, m_palette.id, carried);
    std::unique_ptr<QMimeData> data = makeInternalItemDragMimeData({m_palette.items[0].id});
    EXPECT_TRUE(editor.handleEditorDrop(*data, EditorDropInfo::of(*data, true, true)));
    // Eight titles were there before this drop, so the new pair starts at index 8.
    EXPECT_EQ(storedTitles(m_work.id).mid(8), (QStringList {"P1", "P2"}));
    EXPECT_EQ(storedTitles(m_palette.id), (QStringList {"P1", "P2"}));
    EXPECT_FALSE(m_drag.record.sourceDockID.has_value());
}

TEST_F(EditorItemListTest, AStaleDragRecordNeverTurnsAFileDropIntoAMove)
{
    DockEditorView& editor = makeEditor(m_work.id);
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/report.txt");
    QFile(file).open(QIODevice::WriteOnly);
    // A drag that ended without clearing its record, or one from another process carrying our type.
    beginInternalItemDrag(m_drag.record, m_other.items[0].id, m_other.id, {});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // The data names an item that the record also knows, so only the flag for the process tells
    // this drop from a real internal drag.
    data.setData(
        internalDragTypeIdentifier, m_other.items[0].id.toString(QUuid::WithoutBraces).toUpper().toUtf8());
    // The row and end targets refuse it: it did not start in this process.
    EXPECT_FALSE(
        EditorListAppendDropDelegate(editor, {}).validateDrop(EditorDropInfo::of(data, false, false)));
    // The option flag is set, yet nothing moves: the data is taken as a dropped file and appended.
    EXPECT_TRUE(editor.handleEditorDrop(data, EditorDropInfo::of(data, false, true)));
    EXPECT_EQ(storedTitles(m_other.id), (QStringList {"X", "Y"}));
    EXPECT_EQ(storedTitles(m_work.id).last(), QStringLiteral("report.txt"));
    // The drop clears the stale record too, so it cannot affect a later one.
    EXPECT_FALSE(m_drag.record.draggedItemID.has_value());
    // In this process, but a drag of something else: the record is not trusted either.
    beginInternalItemDrag(m_drag.record, m_other.items[0].id, m_other.id, {});
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    m_textDropAnswer = QStringLiteral("Hello");
    // The flag now says this process, but the data lacks the internal type. Both are needed before
    // the record counts.
    EXPECT_TRUE(editor.handleEditorDrop(text, EditorDropInfo::of(text, true, false)));
    // The question for the name is asked on a later turn, so it has not been recorded yet when the
    // call returns.
    drainEvents();
    EXPECT_EQ(m_droppedTexts, QStringList {QStringLiteral("hello")});
    EXPECT_EQ(storedTitles(m_other.id), (QStringList {"X", "Y"}));
}

TEST_F(EditorItemListTest, DropsOfFilesLinksAndTextOnTheDropZoneAndTheList)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/notes.md");
    QFile(file).open(QIODevice::WriteOnly);
    const QString folder = dir.path() + QStringLiteral("/Projects");
    QDir().mkpath(folder);
    const QString app = dir.path() + QStringLiteral("/editor.desktop");
    {
        // The inner block closes the file, so its contents are on disk before the drop reads them.
        QFile entry(app);
        entry.open(QIODevice::WriteOnly);
        entry.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=true\n");
    }
    DockEditorView& editor = makeEditor(m_work.id);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(folder), QUrl::fromLocalFile(app)});
    sendDrop(editor.editorDropZone(), &files);
    // Four items were there, and three dropped files make seven. They are appended in the order of
    // the URLs.
    EXPECT_TRUE(waitUntil([&] { return storedDock(m_work.id).items.size() == 7; }));
    const QList<DockItem> items = storedDock(m_work.id).items;
    EXPECT_EQ(items[4].kind, DockItemKind::file);
    EXPECT_EQ(items[5].kind, DockItemKind::folder);
    EXPECT_EQ(items[6].kind, DockItemKind::application);
    // The drop asked for a scroll to the end, and the change in the number of items has used that
    // request up.
    EXPECT_FALSE(editor.scrollToBottomAfterNextItemAdd()); // taken by the change of the count

    struct Case
    {
        QString name;
        std::function<void(QMimeData&)> fill;
        QString expectedText;
    };
    // A web link takes the same way as text: its address is handed to the question, and the answer
    // becomes the title.
    const QList<Case> cases {
        {QStringLiteral("link"),
            [](QMimeData& data) { data.setUrls({QUrl(QStringLiteral("https://example.org/page"))}); },
            QStringLiteral("https://example.org/page")},
        {QStringLiteral("text"), [](QMimeData& data) { data.setText(QStringLiteral("Some words")); },
            QStringLiteral("Some words")},
    };
    for (const Case& c : cases) {
        m_droppedTexts.clear();
        m_textDropAnswer = c.name;
        QMimeData data;
        c.fill(data);
        // On the list area this time: the rows only take Dock Items, the list takes the rest.
        sendDrop(editor.itemList()->viewport(), &data);
        EXPECT_TRUE(waitUntil([&] { return storedTitles(m_work.id).last() == c.name; }))
            << c.name.toStdString();
        EXPECT_EQ(m_droppedTexts, QStringList {c.expectedText});
    }
    // Cancelling the question adds nothing.
    m_textDropAnswer.reset();
    // With no answer set, the question counts as cancelled.
    QMimeData cancelled;
    cancelled.setText(QStringLiteral("never mind"));
    sendDrop(editor.editorDropZone(), &cancelled);
    // Asked on a later turn; an item would be added as the answer comes.
    EXPECT_TRUE(waitUntil([&] { return m_droppedTexts.contains(QStringLiteral("never mind")); }));
    // Seven after the files, plus the link and the text.
    EXPECT_EQ(storedDock(m_work.id).items.size(), 9);
    // Nothing usable: refused.
    QMimeData empty;
    EXPECT_FALSE(editor.handleEditorDrop(empty, EditorDropInfo::of(empty, false, false)));
}

// The name of a dropped text is asked without holding the program: the item goes to the Mini-Dock it was
// dropped on once answered, and nowhere if that Mini-Dock or the editor has gone meanwhile.
TEST_F(EditorItemListTest, DroppedTextIsAddedOnceNamedAndOnlyWhereItWasDropped)
{
    // Questions now stay open until answerOpen is called, which lets the test change things in
    // between.
    m_textDropAnswers.keepOpen();
    const auto drop = [&](DockEditorView& editor) {
        QMimeData text;
        text.setText(QStringLiteral("Some words"));
        // The count is taken before the drop, so the wait ends with this drop's own question.
        const qsizetype open = m_textDropAnswers.openCount();
        sendDrop(editor.editorDropZone(), &text);
        EXPECT_TRUE(waitUntil([&] { return m_textDropAnswers.openCount() == open + 1; }));
    };
    const qsizetype count = storedDock(m_work.id).items.size();

    drop(makeEditor(m_work.id));
    // Gives a wrongly early add the chance to happen before the count is checked.
    drainEvents();
    EXPECT_EQ(storedDock(m_work.id).items.size(), count) << "nothing is added before the answer";
    m_textDropAnswers.answerOpen(QStringLiteral("Words"));
    EXPECT_EQ(storedTitles(m_work.id).last(), QStringLiteral("Words"));

    // The editor goes while the question is open (another Mini-Dock was selected): the answer still goes to
    // the Mini-Dock the text was dropped on.
    drop(makeEditor(m_work.id));
    // The pending question must not depend on the editor: it has to keep the target Mini-Dock's id
    // and reach the store without the view.
    m_editor.reset();
    m_textDropAnswers.answerOpen(QStringLiteral("After the editor"));
    EXPECT_EQ(storedTitles(m_work.id).last(), QStringLiteral("After the editor"));
    EXPECT_TRUE(m_alerts.alerts().isEmpty());

    // The Mini-Dock goes while the question is open (and its editor with it): the user is told.
    drop(makeEditor(m_other.id));
    // The target is deleted while the question is open, so the answer has nowhere to go. It must
    // not land in another Mini-Dock, which the loop below checks, and one alert reports it.
    m_store->deleteMiniDock(m_other.id);
    m_editor.reset();
    m_textDropAnswers.answerOpen(QStringLiteral("After the Mini-Dock"));
    drainEvents();
    for (const LumarelConfig& dock : m_store->settings().docks) {
        EXPECT_NE(dock.id, m_other.id);
        for (const DockItem& item : dock.items)
            EXPECT_NE(item.title, QStringLiteral("After the Mini-Dock"));
    }
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().at(0).messageText, QStringLiteral("Edit Failed"));
    EXPECT_EQ(m_alerts.alerts().at(0).informativeText, QStringLiteral("The Mini-Dock no longer exists."));
}

TEST_F(EditorItemListTest, ScrollsToTheEndOnlyAfterAnAdd)
{
    QList<DockItem> many;
    // Sixty rows are more than the view can show, which the assertion on the scroll range
    // confirms.
    for (int i = 0; i < 60; ++i)
        many.append(makeItem(QStringLiteral("Item %1").arg(i), DockItemKind::separator));
    m_store->setItems(m_work.id, many);
    DockEditorView& editor = makeEditor(m_work.id);
    QScrollBar* bar = editor.itemList()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    // The number of items changes here too, but no scroll was requested, so the list stays at the
    // top.
    m_store->removeItem(m_work.id, many[0].id);
    drainEvents(); // a scroll would be queued by now
    EXPECT_EQ(bar->value(), 0);
    // An add that the store does not take leaves the request standing for the next change.
    editor.setScrollToBottomAfterNextItemAdd(true);
    // No Mini-Dock has this new id, so the store takes nothing and the number of listed items does
    // not change.
    m_store->appendItem(QUuid::createUuid(), makeItem(QStringLiteral("Nowhere"), DockItemKind::separator));
    EXPECT_TRUE(editor.scrollToBottomAfterNextItemAdd());
    // Added straight to the store: the editor notices the new count, uses up the request and
    // scrolls a little later.
    m_store->appendItem(m_work.id, makeItem(QStringLiteral("Last"), DockItemKind::separator));
    EXPECT_FALSE(editor.scrollToBottomAfterNextItemAdd());
    EXPECT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }));
}

TEST_F(EditorItemListTest, TheFirstLayoutKeepsEveryRowButtonBesideTheScrollBar)
{
    QList<DockItem> many;
    for (int i = 0; i < 60; ++i)
        many.append(makeItem(QStringLiteral("Item %1").arg(i), DockItemKind::file, QStringLiteral("/tmp/f")));
    m_store->setItems(m_work.id, many);
    DockEditorView& editor = makeEditor(m_work.id);
    EditorItemListView* list = editor.itemList();
    // The scroll bar narrows the viewport, so rows laid out before it appeared would be too wide.
    ASSERT_TRUE(waitUntil([&] { return list->verticalScrollBar()->isVisible(); }));
    // The delayed layout after the scroll bar came puts every row's menu button inside the viewport.
    const auto buttonsInside = [&] {
        // Only rows near the top are checked, since these are in view without scrolling.
        for (int row : {0, 1, 5}) {
            const QRect rowRect = list->visualRect(list->listModel()->index(row));
            if (!list->viewport()->rect().contains(
                    list->rowDelegate()->geometry(rowRect, many[row]).menuButton))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(buttonsInside));
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

TEST_F(EditorItemListTest, AFolderMadeLaterGetsItsFolderButtonAtTheNextChange)
{
    QTemporaryDir dir;
    const QString later = dir.path() + QStringLiteral("/later");
    // Nothing exists at this path yet, so the row starts without the button although the path will
    // later be a folder.
    const DockItem item = makeItem(QStringLiteral("Later"), DockItemKind::file, later);
    m_store->setItems(m_work.id, {item, m_a});
    DockEditorView& editor = makeEditor(m_work.id);
    EditorItemRowDelegate* delegate = editor.itemList()->rowDelegate();
    EXPECT_FALSE(delegate->hasFolderButton(item));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("later")));
    DockItem renamed = m_a;
    renamed.title = QStringLiteral("A again");
    // The update concerns the other item. It still has to make the list look at the disk again,
    // because creating the folder changed nothing in the store.
    m_store->updateItem(m_work.id, renamed);
    EXPECT_TRUE(waitUntil([&] { return delegate->hasFolderButton(item); }));
}

TEST_F(EditorItemListTest, ScreenReadersGetEachRowsPaintedButtons)
{
    QTemporaryDir dir;
    // The kind is file but the path is a folder, so this row has two painted buttons, while the
    // link's row has only the menu button.
    DockItem folder = makeItem(QStringLiteral("Projects"), DockItemKind::file, dir.path());
    m_store->setItems(m_work.id, {m_b, folder});
    DockEditorView& editor = makeEditor(m_work.id);
    QList<QUuid> menuRequests;
    QObject::connect(&editor, &DockEditorView::rowMenuRequested,
        [&](const QUuid& id, const QPoint&) { menuRequests.append(id); });

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(editor.itemList());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->childCount(), 2);
    // Painted buttons appear as children of their row, with the folder button before the menu
    // button.
    const auto buttonNames = [](QAccessibleInterface* row) {
        QStringList names;
        for (int i = 0; i < row->childCount(); ++i)
            names.append(row->child(i)->text(QAccessible::Name));
        return names;
    };
    QAccessibleInterface* link = list->child(0);
    QAccessibleInterface* projects = list->child(1);
    EXPECT_EQ(link->role(), QAccessible::ListItem);
    EXPECT_EQ(buttonNames(link), QStringList {QStringLiteral("Item Actions")});
    EXPECT_EQ(buttonNames(projects),
        (QStringList {QStringLiteral("Finder Folder"), QStringLiteral("Item Actions")}));
    EXPECT_EQ(
        projects->child(0)->text(QAccessible::Description), QStringLiteral("Use as Lumarel Auto Folder"));
    // The button's rectangle has to lie on its row in the same coordinates, or a screen reader
    // would point at the wrong place.
    EXPECT_TRUE(link->child(0)->rect().intersects(link->rect()));

    const QString press = QAccessibleActionInterface::pressAction();
    link->child(0)->actionInterface()->doAction(press);
    EXPECT_EQ(menuRequests, QList<QUuid> {m_b.id});
    // Has the same effect as a click on the painted button: the stored item changes its mode.
    projects->child(0)->actionInterface()->doAction(press);
    EXPECT_EQ(storedDock(m_work.id).items[1].folderDisplayMode, DockItemFolderDisplayMode::automationMenu);

    // The keyboard: the menu key opens the current row's menu.
    editor.itemList()->setCurrentIndex(editor.itemList()->listModel()->index(1));
    // A keyboard request carries no useful position, so the row must come from the current index
    // set above, not from the point.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint());
    QApplication::sendEvent(editor.itemList(), &menuKey);
    EXPECT_EQ(menuRequests, (QList<QUuid> {m_b.id, folder.id}));
}

TEST_F(EditorItemListTest, ReportsTheListAndVisibleRowFrames)
{
    DockEditorView& editor = makeEditor(m_work.id);
    // Frames are reported after the layout, so the test waits until all four rows have one.
    ASSERT_TRUE(waitUntil([&] { return !m_listFrames.isEmpty() && m_rowFrames.size() == 4; }));
    EXPECT_GT(m_listFrames.last().height(), 0);
    EXPECT_LT(m_rowFrames.value(m_a.id).top(), m_rowFrames.value(m_b.id).top());
    m_store->removeItem(m_work.id, m_b.id);
    // A removed row must also leave the reported frames, or its old place would still count as a
    // row.
    EXPECT_TRUE(waitUntil([&] { return !m_rowFrames.contains(m_b.id); }));
    editor.hide();
    // Hiding the editor withdraws the row frames, since nothing is on screen any more.
    EXPECT_TRUE(waitUntil([&] { return m_rowFrames.isEmpty(); }));
}

} // namespace

} // namespace lumarel
