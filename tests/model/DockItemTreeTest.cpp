/*
 * Pins down how the DockItemTree functions search, walk, change and copy nested lists of dock
 * items. The fixture's tree holds one id twice, in a nested file and in a later top-level folder,
 * so a result tells whether a search went down into folders first or finished a level first.
 * Outcomes are mostly compared as short outline strings. The tests that remove, replace or insert
 * work on copies of the fixture's list, so their cases do not affect one another.
 */
#include "model/DockItemTree.h"

#include "support/ModelBuilders.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

using DockItemTree::Walk;

// Titles in outline order; a folder's children in brackets, "[-]" for a folder without a child list.
QString tree(const QList<DockItem>& items)
{
    QStringList parts;
    for (const DockItem& item : items) {
        QString part = item.title;
        // Brackets depend on the kind, so children held by an item that is not a folder do not
        // show up in the outline.
        if (item.kind == DockItemKind::folder)
            part += item.childItems ? QLatin1Char('[') + tree(*item.childItems) + QLatin1Char(']')
                                    : QStringLiteral("[-]");
        parts.append(part);
    }
    return parts.join(QLatin1Char(','));
}

// `copy` has the shape and fields of `source`; ids are ignored and an absent child list counts as
// empty.
void expectSameApartFromIds(const DockItem& source, const DockItem& copy)
{
    // Ids and child lists are levelled on local copies so that the equality below covers the
    // remaining fields of this one item. The children are compared by the recursion.
    DockItem a = source;
    DockItem b = copy;
    a.id = b.id = QUuid();
    a.childItems.reset();
    b.childItems.reset();
    EXPECT_EQ(a, b);
    const QList<DockItem> sourceChildren = source.childItems.value_or(QList<DockItem> {});
    ASSERT_TRUE(copy.childItems);
    // Must come before the loop, which indexes both lists with the same i. A failed ASSERT returns
    // from this call alone, so the caller carries on with the next sibling.
    ASSERT_EQ(sourceChildren.size(), copy.childItems->size());
    for (qsizetype i = 0; i < sourceChildren.size(); ++i)
        expectSameApartFromIds(sourceChildren[i], (*copy.childItems)[i]);
}

// a,F[b,G[deep],twinN],twinT[],E[-]: the nested file "twinN" and the later top-level folder "twinT" share
// one id, so pre-order and level-first searches part ways; E has no child list at all.
class DockItemTreeTest : public testing::Test
{
protected:
    DockItemTreeTest()
    {
        // The members are adjusted before they go into the list, because the list holds copies: a
        // change to deep or twinTop after that would not reach the tree.
        deep.websiteChangeMonitoringEnabled = true;
        deep.faviconDataBase64 = QStringLiteral("iVBORw0KGgo=");
        twinTop.id = twinNested.id;
        bare.childItems.reset();
        items = {makeItem(DockItemKind::url, QStringLiteral("a")),
            makeFolder(QStringLiteral("F"), {b, makeFolder(QStringLiteral("G"), {deep}), twinNested}),
            twinTop, bare};
        folderF = items[1].id;
        folderG = (*items[1].childItems)[1].id;
    }

    // Outline of the untouched tree, expected where a call finds nothing to do; it has to follow a
    // change to the constructor.
    static constexpr const char* original = "a,F[b,G[deep],twinN],twinT[],E[-]";

    DockItem b = makeItem(DockItemKind::file, QStringLiteral("b"), QStringLiteral("/tmp/b"));
    DockItem deep
        = makeItem(DockItemKind::url, QStringLiteral("deep"), QStringLiteral("https://deep.example"));
    DockItem twinNested = makeItem(DockItemKind::file, QStringLiteral("twinN"));
    DockItem twinTop = makeFolder(QStringLiteral("twinT"), {});
    DockItem bare = makeFolder(QStringLiteral("E"), {});
    QList<DockItem> items;
    QUuid folderF;
    QUuid folderG;
    const QUuid absent = QUuid::createUuid();
};

} // namespace

TEST_F(DockItemTreeTest, FindTakesTheFirstMatchInPreOrder)
{
    // For the shared id the walk goes a, F, b, G, deep, twinN and ends there, before it gets to
    // twinT.
    const struct
    {
        const char* name;
        QUuid id;
        const char* found; // null: none
    } cases[] = {
        {"at depth", deep.id, "deep"},
        {"a folder", folderG, "G"},
        {"shared id: the nested one comes first", twinTop.id, "twinN"},
        {"absent", absent, nullptr},
    };
    for (const auto& c : cases) {
        const DockItem* found = DockItemTree::find(c.id, std::as_const(items));
        EXPECT_EQ(DockItemTree::contains(c.id, items), c.found != nullptr) << c.name;
        // The null title is dealt with here because the comparison further down cannot take a null
        // pointer.
        if (!c.found) {
            EXPECT_FALSE(found) << c.name;
            continue;
        }
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->title.toStdString(), c.found) << c.name;
    }

    // The changeable lookup hands out the item inside the tree.
    DockItemTree::find(deep.id, items)->title = QStringLiteral("changed");
    EXPECT_EQ(tree(items), QStringLiteral("a,F[b,G[changed],twinN],twinT[],E[-]"));
}

TEST_F(DockItemTreeTest, RemoveAndReplaceLookLevelFirst)
{
    DockItem replacement = makeItem(DockItemKind::file, QStringLiteral("new"));
    // Level by level, the top-level twinT is met before twinN inside F, the reverse of what find
    // does with the same id.
    const struct
    {
        const char* name;
        QUuid id;
        const char* removed; // null: none
        const char* afterRemove;
        const char* afterReplace;
    } cases[] = {
        {"at depth; the emptied folder keeps an empty list", deep.id, "deep", "a,F[b,G[],twinN],twinT[],E[-]",
            "a,F[b,G[new],twinN],twinT[],E[-]"},
        {"shared id: the top-level one first", twinTop.id, "twinT", "a,F[b,G[deep],twinN],E[-]",
            "a,F[b,G[deep],twinN],new,E[-]"},
        {"a folder goes with what it holds", folderF, "F", "a,twinT[],E[-]", "a,new,twinT[],E[-]"},
        {"absent", absent, nullptr, original, original},
    };
    for (const auto& c : cases) {
        QList<DockItem> removed = items;
        const std::optional<DockItem> taken = DockItemTree::remove(c.id, removed);
        EXPECT_EQ(taken ? taken->title.toStdString() : "<none>", c.removed ? c.removed : "<none>") << c.name;
        EXPECT_EQ(tree(removed).toStdString(), c.afterRemove) << c.name;

        QList<DockItem> replaced = items;
        // replace looks for the id of the new item, so the one replacement takes on the id of each
        // case. For the shared id, "new" ends up in twinT's place between F and E, and twinN
        // stays.
        replacement.id = c.id;
        EXPECT_EQ(DockItemTree::replace(replacement, replaced), c.removed != nullptr) << c.name;
        EXPECT_EQ(tree(replaced).toStdString(), c.afterReplace) << c.name;
    }

    // Removing the shared id again reaches the nested item, then nothing is left to remove.
    QList<DockItem> twice = items;
    DockItemTree::remove(twinTop.id, twice);
    EXPECT_EQ(DockItemTree::remove(twinTop.id, twice)->title, QStringLiteral("twinN"));
    EXPECT_FALSE(DockItemTree::remove(twinTop.id, twice));
    EXPECT_EQ(tree(twice), QStringLiteral("a,F[b,G[deep]],E[-]"));
}

TEST_F(DockItemTreeTest, RemoveAllTakesEveryMatch)
{
    // The shared id counts 2 because twinN inside F and twinT at the top both go, where a single
    // remove would take twinT alone.
    const struct
    {
        const char* name;
        QUuid id;
        int count;
        const char* tree;
    } cases[] = {
        {"shared id at two depths", twinTop.id, 2, "a,F[b,G[deep]],E[-]"},
        {"at depth", deep.id, 1, "a,F[b,G[],twinN],twinT[],E[-]"},
        {"absent", absent, 0, original},
    };
    for (const auto& c : cases) {
        QList<DockItem> changed = items;
        EXPECT_EQ(DockItemTree::removeAll(c.id, changed), c.count) << c.name;
        EXPECT_EQ(tree(changed).toStdString(), c.tree) << c.name;
    }
}

TEST_F(DockItemTreeTest, InsertIntoFolder)
{
    // The folder is looked up in pre-order, as find does: the shared id leads to the file twinN
    // first, and the insert is refused although twinT, with the same id, is a folder. A refused
    // insert leaves the tree as it was.
    const struct
    {
        const char* name;
        QUuid folderID;
        bool succeeds;
        const char* tree;
    } cases[] = {
        {"nested folder, at its end", folderG, true, "a,F[b,G[deep,x],twinN],twinT[],E[-]"},
        {"top-level folder, at its end", folderF, true, "a,F[b,G[deep],twinN,x],twinT[],E[-]"},
        {"folder without a list gets one", bare.id, true, "a,F[b,G[deep],twinN],twinT[],E[x]"},
        {"not a folder", b.id, false, original},
        {"first match is not a folder", twinTop.id, false, original},
        {"no such item", absent, false, original},
    };
    for (const auto& c : cases) {
        QList<DockItem> changed = items;
        EXPECT_EQ(DockItemTree::insertIntoFolder(
                      makeItem(DockItemKind::file, QStringLiteral("x")), c.folderID, changed),
            c.succeeds)
            << c.name;
        EXPECT_EQ(tree(changed).toStdString(), c.tree) << c.name;
    }
}

TEST_F(DockItemTreeTest, ForEachWalksInPreOrderAndObeysTheVisitor)
{
    // Returns the titles visited, with " (stopped)" added when forEach returns false. The title is
    // recorded before the decision, so an item that answers over or stop is still listed itself.
    const auto titles = [this](auto decide) {
        QStringList seen;
        const bool finished = DockItemTree::forEach(std::as_const(items), [&](const DockItem& item) {
            seen.append(item.title);
            return decide(item);
        });
        return seen.join(QLatin1Char(',')) + (finished ? QString() : QStringLiteral(" (stopped)"));
    };
    EXPECT_EQ(
        titles([](const DockItem&) { return Walk::into; }), QStringLiteral("a,F,b,G,deep,twinN,twinT,E"));
    EXPECT_EQ(titles([](const DockItem& item) {
        return item.title == QLatin1String("F") ? Walk::over : Walk::into;
    }),
        QStringLiteral("a,F,twinT,E"));
    // stop ends the whole walk and not just the current folder: twinN, twinT and E come after deep
    // and are not visited.
    EXPECT_EQ(titles([](const DockItem& item) {
        return item.title == QLatin1String("deep") ? Walk::stop : Walk::into;
    }),
        QStringLiteral("a,F,b,G,deep (stopped)"));

    // A changing visitor reaches every level.
    DockItemTree::forEach(items, [](DockItem& item) { item.title = item.title.toUpper(); });
    EXPECT_EQ(tree(items), QStringLiteral("A,F[B,G[DEEP],TWINN],TWINT[],E[-]"));

    // Lists level first: the whole top level, then the lists inside, item by item (items made in code
    // hold an empty list; E holds none).
    QList<qsizetype> sizes;
    DockItemTree::forEachList(
        std::as_const(items), [&](const QList<DockItem>& list) { sizes.append(list.size()); });
    // In order: 4 for the top level, 0 for a, 3 for F, then inside F 0 for b, 1 for G, 0 for deep
    // and 0 for twinN, and last 0 for twinT.
    EXPECT_EQ(sizes, (QList<qsizetype> {4, 0, 3, 0, 1, 0, 0, 0}));
}

TEST_F(DockItemTreeTest, CollectIDsTakesTheItemAndAllDescendants)
{
    const QSet<QUuid> ofF = DockItemTree::collectIDs(items[1]);
    EXPECT_EQ(ofF, (QSet<QUuid> {folderF, b.id, folderG, deep.id, twinNested.id}));
    // Starts with an unrelated id to show that this overload adds to the set it is given instead
    // of clearing it.
    QSet<QUuid> all {absent};
    DockItemTree::collectIDs(items, all);
    // twinT needs no entry of its own, as its id is already in the set through twinN.
    EXPECT_EQ(all, ofF + QSet<QUuid>({absent, items[0].id, bare.id}));
}

TEST_F(DockItemTreeTest, CopyWithNewIDsRenewsEveryIdAndKeepsTheRest)
{
    const QList<DockItem> copy = DockItemTree::copyWithNewIDs(items);
    // The shared id of the original turns into two distinct ones.
    QSet<QUuid> copiedIDs;
    DockItemTree::collectIDs(copy, copiedIDs);
    // Eight items give eight ids, while the original tree yields seven because two of its items
    // share one.
    EXPECT_EQ(copiedIDs.size(), 8);
    QSet<QUuid> originalIDs;
    DockItemTree::collectIDs(items, originalIDs);
    EXPECT_FALSE(copiedIDs.intersects(originalIDs));
    // An absent child list becomes an empty one.
    EXPECT_EQ(tree(copy), QStringLiteral("a,F[b,G[deep],twinN],twinT[],E[]"));
    ASSERT_EQ(copy.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        expectSameApartFromIds(items[i], copy[i]);

    // The overload for a single item renews its descendants too: F, b, G, deep and twinN make 5.
    const DockItem one = DockItemTree::copyWithNewIDs(items[1]);
    const QSet<QUuid> oneIDs = DockItemTree::collectIDs(one);
    EXPECT_EQ(oneIDs.size(), 5);
    EXPECT_FALSE(oneIDs.intersects(originalIDs));
    expectSameApartFromIds(items[1], one);
}
