/*
 * Checks DockHierarchyTree's static functions: flattening a tree of dock items into rows,
 * collecting IDs, inserting, renaming, transferring items, and building keys and captions. Most
 * tests build their own NestedTree, run a table of named cases through one function and compare
 * the result as compact text, so a failure shows the whole shape of the tree. Rows are rendered by
 * the local rowsText, item lists by the fixture's outline, where brackets hold a folder's
 * children. The tests share no state and can run in any order.
 */
#include "editor/DockHierarchyTree.h"
#include "editor/HierarchyFixture.h"
#include "model/SettingsCoding.h"

#include <gtest/gtest.h>

using namespace lumarel;
using namespace lumarel::hierarchy_test;

namespace {

// Renders each row as title@depth/parent, so Link inside Inner at depth 2 becomes "Link@2/Inner"
// and a top-level row ends in "/-". A parent ID absent from names gives an empty parent name
// instead of failing, so callers must name each folder that can appear as a parent. Titles must
// not contain markers such as %2, because the chained arg calls would substitute into them.
QString rowsText(const QList<DockHierarchyRow>& rows, const QHash<QUuid, QString>& names)
{
    QStringList parts;
    for (const DockHierarchyRow& row : rows)
        parts.append(QStringLiteral("%1@%2/%3")
                         .arg(row.item.title)
                         .arg(row.depth)
                         .arg(row.parentID ? names.value(*row.parentID) : QStringLiteral("-")));
    return parts.join(QStringLiteral(" "));
}

} // namespace

TEST(DockHierarchyTreeTest, RowsFollowExpansionInPreOrder)
{
    const NestedTree tree;
    // Only Folder and Inner have children in this tree, so they are the only parents a row can
    // refer to. Empty needs no entry.
    const QHash<QUuid, QString> names {{tree.outer.id, "Folder"}, {tree.inner.id, "Inner"}};
    const QSet<QUuid> all {tree.outer.id, tree.inner.id, tree.empty.id};
    struct Case
    {
        const char* name;
        QSet<QUuid> expanded;
        const char* rows;
    };
    // In the second case Inner is still in the expanded set, yet Inner and Link both disappear: a
    // row shows only when all the folders above it are expanded. Expanding Empty adds no rows, and
    // a collapsed folder keeps its own row.
    const Case cases[] = {
        {"all expanded", all,
            "App@0/- Folder@0/- Doc@1/Folder Inner@1/Folder Link@2/Inner Sep@0/- Empty@0/- Last@0/-"},
        {"outer collapsed hides the subtree", {tree.inner.id, tree.empty.id},
            "App@0/- Folder@0/- Sep@0/- Empty@0/- Last@0/-"},
        {"inner collapsed", {tree.outer.id},
            "App@0/- Folder@0/- Doc@1/Folder Inner@1/Folder Sep@0/- Empty@0/- Last@0/-"},
        {"nothing expanded", {}, "App@0/- Folder@0/- Sep@0/- Empty@0/- Last@0/-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            rowsText(DockHierarchyTree::makeRows(tree.items(), c.expanded), names), QString::fromUtf8(c.rows))
            << c.name;
}

// Both items are passed as expanded, so the expansion set cannot be what hides the children. App
// must be held back by its kind, and Bare must cope with having no list at all.
TEST(DockHierarchyTreeTest, OnlyFoldersShowChildrenAndAbsentChildListsCountAsEmpty)
{
    DockItem app = item(QStringLiteral("App"), DockItemKind::application);
    app.childItems = QList<DockItem> {item(QStringLiteral("Hidden"))};
    DockItem bare = item(QStringLiteral("Bare"), DockItemKind::folder);
    // Leaves the optional without a value, which is a different state from an engaged but empty
    // list.
    bare.childItems.reset();
    const QList<DockHierarchyRow> rows = DockHierarchyTree::makeRows({app, bare}, {app.id, bare.id});
    // Must be an ASSERT, since the lines below index both rows and would read out of range on a
    // shorter list.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].item.title, "App");
    EXPECT_EQ(rows[1].item.title, "Bare");
}

// Folder IDs are expected in pre-order, nested and empty folders included. The selection arrives
// as a set, which has no order, so the order of the collected IDs has to come from walking the
// tree.
TEST(DockHierarchyTreeTest, FolderIDsAndTopmostSelection)
{
    const NestedTree tree;
    EXPECT_EQ(DockHierarchyTree::allFolderIDs(tree.items()),
        (QList<QUuid> {tree.outer.id, tree.inner.id, tree.empty.id}));

    struct Case
    {
        const char* name;
        QSet<QUuid> selected;
        QList<QUuid> expected;
    };
    // Link sits two levels below Folder, so the first case shows that a selected folder covers
    // deeper descendants as well as direct children. In the third case Doc and Link are both kept,
    // because neither Folder nor Inner is selected.
    const Case cases[] = {
        {"folder covers its child", {tree.link.id, tree.outer.id}, {tree.outer.id}},
        {"siblings in tree order", {tree.last.id, tree.app.id}, {tree.app.id, tree.last.id}},
        {"nested and top level", {tree.last.id, tree.link.id, tree.doc.id},
            {tree.doc.id, tree.link.id, tree.last.id}},
        {"unknown ids are not collected", {QUuid::createUuid()}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DockHierarchyTree::collectTopmostSelectedIDs(tree.items(), c.selected), c.expected)
            << c.name;
}

TEST(DockHierarchyTreeTest, InsertItemsAtEveryKindOfLocation)
{
    const NestedTree tree;
    const DockItem x = item(QStringLiteral("X"));
    DockItem bare = folder(QStringLiteral("Bare"), {});
    // Gives one case a folder with no child list, so that insertion has to create the list before
    // it can add X.
    bare.childItems.reset();
    struct Case
    {
        const char* name;
        std::optional<QUuid> parent;
        std::optional<QUuid> before;
        bool inserted;
        // Null for the refused insertions, which must leave the list matching the unchanged text.
        const char* outline;
    };
    // Bare is added to the text by hand because the loop appends it to every list. A folder
    // without a child list prints as "Bare[]", the same as an empty one.
    const QString unchanged = outline(tree.items()) + QStringLiteral(", Bare[]");
    // The before ID is looked up only among the children of the chosen parent. Doc lives inside
    // Folder, so with a top-level destination it is not found and X goes to the end. A parent that
    // is missing or not a folder makes the call return false instead of falling back to the top
    // level.
    const Case cases[] = {
        {"top level before an item", std::nullopt, tree.sep.id, true,
            "App, Folder[Doc, Inner[Link]], X, Sep, Empty[], Last, Bare[]"},
        {"top level end", std::nullopt, std::nullopt, true,
            "App, Folder[Doc, Inner[Link]], Sep, Empty[], Last, Bare[], X"},
        {"before id of another level appends", std::nullopt, tree.doc.id, true,
            "App, Folder[Doc, Inner[Link]], Sep, Empty[], Last, Bare[], X"},
        {"into a folder before a child", tree.outer.id, tree.inner.id, true,
            "App, Folder[Doc, X, Inner[Link]], Sep, Empty[], Last, Bare[]"},
        {"into a nested folder's end", tree.inner.id, std::nullopt, true,
            "App, Folder[Doc, Inner[Link, X]], Sep, Empty[], Last, Bare[]"},
        {"into a folder without a child list", bare.id, std::nullopt, true,
            "App, Folder[Doc, Inner[Link]], Sep, Empty[], Last, Bare[X]"},
        {"a parent that is no folder", tree.doc.id, std::nullopt, false, nullptr},
        {"a parent that is gone", QUuid::createUuid(), std::nullopt, false, nullptr},
    };
    for (const Case& c : cases) {
        // insertItems edits the list it is given, so each case starts from a new one; otherwise X
        // would pile up from case to case.
        QList<DockItem> items = tree.items();
        items.append(bare);
        EXPECT_EQ(DockHierarchyTree::insertItems({x}, items, c.parent, c.before), c.inserted) << c.name;
        EXPECT_EQ(outline(items), c.outline ? QString::fromUtf8(c.outline) : unchanged) << c.name;
    }
}

// Link is two levels down, so a search of the top level alone would not find it. An unknown ID is
// reported by returning false.
TEST(DockHierarchyTreeTest, RenameFindsNestedItems)
{
    const NestedTree tree;
    QList<DockItem> items = tree.items();
    EXPECT_TRUE(DockHierarchyTree::renameItem(tree.link.id, items, QStringLiteral("Web")));
    EXPECT_EQ(outline(items), "App, Folder[Doc, Inner[Web]], Sep, Empty[], Last");
    EXPECT_FALSE(DockHierarchyTree::renameItem(QUuid::createUuid(), items, QStringLiteral("Nope")));
}

TEST(DockHierarchyTreeTest, TransfersWithinOneMiniDock)
{
    const NestedTree tree;
    using Outcome = DockHierarchyTransfer::Outcome;
    struct Case
    {
        const char* name;
        QList<QUuid> ids;
        std::optional<QUuid> parent;
        std::optional<QUuid> before;
        Outcome outcome;
        const char* outline; // null: unchanged
    };
    // The before ID names the item that follows the slot: App before Empty lands between Sep and
    // Empty. That item may itself be in the payload, as with Sep and Empty moved before Sep, which
    // yields the same order and so counts as unchanged. When Link and Inner are both listed, only
    // Inner is placed and Link travels inside it, so Link is not pulled out to the top level.
    const Case cases[] = {
        {"before a sibling", {tree.last.id}, std::nullopt, tree.app.id, Outcome::transferred,
            "Last, App, Folder[Doc, Inner[Link]], Sep, Empty[]"},
        {"after an item (the slot in front of the next)", {tree.app.id}, std::nullopt, tree.empty.id,
            Outcome::transferred, "Folder[Doc, Inner[Link]], Sep, App, Empty[], Last"},
        {"to the end", {tree.app.id}, std::nullopt, std::nullopt, Outcome::transferred,
            "Folder[Doc, Inner[Link]], Sep, Empty[], Last, App"},
        {"into a folder row", {tree.last.id}, tree.empty.id, std::nullopt, Outcome::transferred,
            "App, Folder[Doc, Inner[Link]], Sep, Empty[Last]"},
        {"out of a folder", {tree.link.id}, std::nullopt, tree.sep.id, Outcome::transferred,
            "App, Folder[Doc, Inner[]], Link, Sep, Empty[], Last"},
        {"order follows the tree, not the payload", {tree.last.id, tree.app.id}, tree.empty.id, std::nullopt,
            Outcome::transferred, "Folder[Doc, Inner[Link]], Sep, Empty[App, Last]"},
        {"a child in the payload goes with its folder", {tree.link.id, tree.inner.id}, std::nullopt,
            std::nullopt, Outcome::transferred, "App, Folder[Doc], Sep, Empty[], Last, Inner[Link]"},
        {"before itself stays put", {tree.sep.id}, std::nullopt, tree.sep.id, Outcome::unchanged, nullptr},
        {"two items before the first of them stay put", {tree.sep.id, tree.empty.id}, std::nullopt,
            tree.sep.id, Outcome::unchanged, nullptr},
        {"before itself inside a folder stays put", {tree.doc.id}, tree.outer.id, tree.doc.id,
            Outcome::unchanged, nullptr},
        {"before itself when it is last of its level", {tree.last.id}, std::nullopt, tree.last.id,
            Outcome::unchanged, nullptr},
        {"folder onto its own row", {tree.outer.id}, tree.outer.id, std::nullopt, Outcome::folderIntoItself,
            nullptr},
        {"folder into a folder inside it", {tree.outer.id}, tree.inner.id, std::nullopt,
            Outcome::folderIntoItself, nullptr},
        {"into an item that is no folder", {tree.app.id}, tree.doc.id, std::nullopt,
            Outcome::destinationRefused, nullptr},
        {"ids the Mini-Dock does not hold", {QUuid::createUuid()}, std::nullopt, std::nullopt,
            Outcome::unchanged, nullptr},
    };
    for (const Case& c : cases) {
        // Source and target are the same dock here, so the source list is passed empty and the
        // tree goes in as the target. The move flag is false, yet the result must report moved,
        // because a transfer within one dock is always a move, even when its outcome is unchanged
        // or refused.
        const DockHierarchyTransfer result
            = DockHierarchyTree::transferItems(c.ids, {}, tree.items(), true, false, c.parent, c.before);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_TRUE(result.moved) << c.name;
        // A null outline covers refusals as well as no-ops: the returned target must then still
        // equal the starting tree.
        const QString expected = c.outline ? QString::fromUtf8(c.outline) : outline(tree.items());
        EXPECT_EQ(outline(result.targetItems), expected) << c.name;
    }
}

TEST(DockHierarchyTreeTest, TransfersBetweenMiniDocksCopyOrMove)
{
    const NestedTree tree;
    const DockItem other = item(QStringLiteral("Other"));
    struct Case
    {
        const char* name;
        bool move;
        const char* source;
        const char* target;
    };
    // The target is the same either way; only the source differs. Folder takes its whole subtree
    // along, and a copy leaves the source complete.
    const Case cases[] = {
        {"copy", false, "App, Folder[Doc, Inner[Link]], Sep, Empty[], Last",
            "Folder[Doc, Inner[Link]], Other"},
        {"move", true, "App, Sep, Empty[], Last", "Folder[Doc, Inner[Link]], Other"},
    };
    for (const Case& c : cases) {
        const DockHierarchyTransfer result = DockHierarchyTree::transferItems(
            {tree.outer.id}, tree.items(), {other}, false, c.move, std::nullopt, other.id);
        EXPECT_EQ(result.outcome, DockHierarchyTransfer::Outcome::transferred) << c.name;
        EXPECT_EQ(result.moved, c.move) << c.name;
        EXPECT_EQ(outline(result.sourceItems), QString::fromUtf8(c.source)) << c.name;
        EXPECT_EQ(outline(result.targetItems), QString::fromUtf8(c.target)) << c.name;
        // Folder is inserted before Other, so the first target item is the one just placed. Its
        // nested IDs are gathered too, since a copy must renew the IDs of Doc, Inner and Link as
        // well as Folder's own.
        const QList<QUuid> placed = allIDs({result.targetItems.first()});
        const QList<QUuid> original = allIDs({tree.outer});
        for (const QUuid& id : placed)
            EXPECT_EQ(original.contains(id), c.move) << c.name << ": fresh ids only for a copy";
        // Only the top item of the placed subtree is listed, not its descendants.
        EXPECT_EQ(result.insertedIDs, QList<QUuid> {result.targetItems.first().id}) << c.name;
    }

    // A refused destination leaves both lists as they were.
    const DockHierarchyTransfer refused = DockHierarchyTree::transferItems(
        {tree.app.id}, tree.items(), {other}, false, true, other.id, std::nullopt);
    // A move was requested, so this also guards against taking App out of the source before the
    // destination has been accepted, which would lose the item.
    EXPECT_EQ(refused.outcome, DockHierarchyTransfer::Outcome::destinationRefused);
    EXPECT_EQ(outline(refused.sourceItems), outline(tree.items()));
}

TEST(DockHierarchyTreeTest, InsertionKeysAndKindCaptions)
{
    const QUuid folderID = QUuid::createUuid();
    const QUuid itemID = QUuid::createUuid();
    // A key is the parent, a colon and the following item, with "root" for no parent and "end" for
    // no following item.
    EXPECT_EQ(DockHierarchyTree::insertionKey(std::nullopt, std::nullopt), "root:end");
    EXPECT_EQ(DockHierarchyTree::insertionKey(std::nullopt, itemID), "root:" + uuidText(itemID));
    EXPECT_EQ(DockHierarchyTree::insertionKey(folderID, itemID), uuidText(folderID) + ":" + uuidText(itemID));

    const auto folderWith = [](std::optional<DockItemFolderDisplayMode> mode,
                                std::optional<DockItemOpenWith> with, const QString& target) {
        DockItem made = folder(QStringLiteral("F"), {});
        made.folderDisplayMode = mode;
        made.openWith = with;
        made.target = target;
        return made;
    };
    struct Case
    {
        DockItem item;
        const char* caption;
    };
    // The folder rows pin the precedence: automationMenu wins although openWith is bbedit, and the
    // same folder without a display mode gets the BBEdit caption. The last two rows differ in
    // display mode, openWith and target at once.
    const Case cases[] = {
        {item("a", DockItemKind::application), "Application"},
        {item("c", DockItemKind::clipping), "Clipping"},
        {item("g", DockItemKind::grepSearch), "Lumarel Search"},
        {item("u", DockItemKind::unsupported), "Unsupported"},
        {folderWith(DockItemFolderDisplayMode::automationMenu, DockItemOpenWith::bbedit, "/x"),
            "Lumarel Auto Folder"},
        {folderWith(std::nullopt, DockItemOpenWith::bbedit, "/x"), "BBEdit Project Folder"},
        {folderWith(DockItemFolderDisplayMode::flyout, std::nullopt, QString()), "Lumarel Folder"},
        {folderWith(std::nullopt, DockItemOpenWith::finder, "/Users/x"), "Finder or Special Folder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DockHierarchyTree::kindCaption(c.item), QString::fromUtf8(c.caption)) << c.caption;
}
