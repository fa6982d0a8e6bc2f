/*
 * Exercises the item operations of a settings store: lookups, edits, moves between Mini-Docks,
 * items made from URLs, favicons that arrive late, defaults and reset. A typical test builds
 * Mini-Dock records, opens a store on them with storeWith, calls a store method and compares the
 * resulting tree, written as a short string. How the change is written out is checked separately:
 * publications count assignments, m_posted counts saves made at once, and hasPendingSave shows a
 * save that is only scheduled. Favicon requests go to a fake that holds them until the test
 * answers, so edits can be slipped in between request and arrival; the event loop then has to run
 * before the outcome can be checked. Loops that open several stores expect m_posted to count from
 * zero for each of them.
 */
#include "StoreFixture.h"

#include "model/DockItemTree.h"
#include "model/FactoryDefaults.h"
#include "support/ModelBuilders.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace lumarel;

namespace {

constexpr ScreenEdge L = ScreenEdge::left;
constexpr ScreenEdge R = ScreenEdge::right;

// Stands in for the network: every fetch waits until the test answers it, or is answered at once
// from `answers` when the target is listed there.
class FakeFaviconFetch
{
public:
    // One request as the fake received it. Entries stay in the list after being answered, so an
    // index keeps naming the same request for the whole test.
    struct Call
    {
        QString target;
        // QPromise can be moved but not copied, so it is held through a shared pointer to keep
        // Call copyable for QList. The waiting coroutine holds a second reference to the same
        // promise.
        std::shared_ptr<QPromise<std::optional<QString>>> promise;
        // A promise can be finished only once; this flag lets answer reject a second attempt and
        // answerAll pass over requests already dealt with.
        bool answered = false;
    };

    // The returned function keeps a bare pointer to this fake, and so do the coroutines it starts.
    // The fake must therefore outlive the store and every fetch still waiting, which holds for a
    // fixture member used by stores local to a test body.
    SettingsStore::FaviconFetch function()
    {
        return [this](const QString& target) { return run(target); };
    }

    // Finishes the promise of the request at this index, counted from 0 in the order the requests
    // came in; the index must exist. An empty optional is a real answer meaning that no icon was
    // found. A fetch that is already waiting goes on from the event loop, so callers wait, usually
    // for running() to reach 0, before they look at the store.
    void answer(int index, const std::optional<QString>& favicon)
    {
        Call& call = m_calls[index];
        // ASSERT_FALSE leaves the function by a plain return, which is why answer has to return
        // void. It ends only this function, not the test that called it.
        ASSERT_FALSE(call.answered);
        call.answered = true;
        call.promise->addResult(favicon);
        call.promise->finish();
    }
    // Gives the same answer to the requests present now; one made later waits for its own answer.
    void answerAll(const std::optional<QString>& favicon)
    {
        for (int i = 0; i < m_calls.size(); ++i)
            if (!m_calls[i].answered)
                answer(i, favicon);
    }

    const QList<Call>& calls() const { return m_calls; }
    QStringList targets() const
    {
        QStringList result;
        for (const Call& call : m_calls)
            result.append(call.target);
        return result;
    }
    // Counts fetches whose coroutine has not yet passed its wait. An answered request still counts
    // until the event loop has resumed it, which makes a return to 0 a usable signal that the
    // answers were delivered.
    int running() const { return m_running; }
    // The highest value running() has reached, never lowered again, so that fetches which
    // overlapped can still be noticed after they have ended.
    int mostRunningAtOnce() const { return m_mostRunning; }

    // Canned results by target. An entry must be present before the request is made, since it is
    // looked up only once, when the fetch starts. An entry holding an empty optional answers at
    // once with nothing found, while a target without an entry waits for answer.
    QHash<QString, std::optional<QString>> answers;

private:
    // The coroutine behind each fetch: it records the request, answers it straight away if a
    // canned result exists, then waits on the promise. The target is taken by value because the
    // coroutine outlives the call, and a reference to the caller's string could dangle after the
    // first suspension.
    QCoro::Task<std::optional<QString>> run(QString target)
    {
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        // The request is listed before the canned answer is looked up, because answer finds its
        // promise through the list index.
        m_calls.append({target, promise});
        if (answers.contains(target))
            answer(static_cast<int>(m_calls.size() - 1), answers.value(target));
        // Counted even when the answer is already there, so the peak includes such fetches too;
        // the matching decrement comes after the wait.
        ++m_running;
        m_mostRunning = std::max(m_mostRunning, m_running);
        const std::optional<QString> result = co_await promise->future();
        --m_running;
        co_return result;
    }

    QList<Call> m_calls;
    int m_running = 0;
    int m_mostRunning = 0;
};

// Adds tree building, tree printing and the favicon fake to the store fixture. Each test gets its
// own instance, so requests and canned answers do not carry over between tests, but they do add up
// across the stores opened within one test.
class SettingsStoreItemsTest : public StoreFixture
{
protected:
    static DockItem folder(const QString& title, QList<DockItem> children)
    {
        return makeFolder(title, std::move(children), QStringLiteral("/home/user/") + title);
    }

    static DockItem file(const QString& title)
    {
        return item(title, DockItemKind::file, QStringLiteral("/home/user/") + title);
    }

    // "A,F[B,C]": titles, folders with their children; a folder without a list shows "F[-]".
    static QString tree(const QList<DockItem>& items)
    {
        // Calls itself for each folder, so nesting shows as nested brackets. A folder with an
        // empty list prints as "F[]", which keeps it apart from "F[-]", where the list itself is
        // absent. Only folders print their children; ids, targets and icons do not appear and need
        // checks of their own.
        QStringList parts;
        for (const DockItem& it : items) {
            QString part = it.title;
            if (it.kind == DockItemKind::folder)
                part += it.childItems ? QLatin1Char('[') + tree(*it.childItems) + QLatin1Char(']')
                                      : QStringLiteral("[-]");
            parts.append(part);
        }
        return parts.join(QLatin1Char(','));
    }

    // Gives a pointer into the store's own settings, or null if no Mini-Dock has the name. Use it
    // before the next edit, which may replace the records it points into. With two equal names the
    // first one is found.
    const LumarelConfig* dockNamed(const SettingsStore& store, const QString& name) const
    {
        for (const LumarelConfig& d : store.settings().docks)
            if (d.name == name)
                return &d;
        return nullptr;
    }
    QString treeOf(const SettingsStore& store, const QString& name) const
    {
        const LumarelConfig* d = dockNamed(store, name);
        // A missing Mini-Dock yields a text that no expected tree contains, so the comparison
        // fails with a readable message instead of a null dereference.
        return d ? tree(d->items) : QStringLiteral("<no Mini-Dock>");
    }

    // Title -> id over the whole tree.
    static QHash<QString, QUuid> idsByTitle(const QList<DockItem>& items)
    {
        QHash<QString, QUuid> ids;
        // Inserting a title twice keeps only the id visited last, so the trees compared through
        // this map need unique titles.
        DockItemTree::forEach(items, [&ids](const DockItem& it) { ids.insert(it.title, it.id); });
        return ids;
    }

    // Appends the item's own title first and then those of its descendants at every depth. For
    // F[N1,G[N2]] the list gains F, N1, G and N2. The list is not cleared beforehand.
    static void collectSubtreeTitles(const DockItem& it, QStringList& titles)
    {
        titles.append(it.title);
        if (it.childItems)
            DockItemTree::forEach(
                *it.childItems, [&titles](const DockItem& child) { titles.append(child.title); });
    }

    // Waits for a store task to finish and tells whether it did. The task is taken by reference,
    // as it has to stay alive in the test while it runs.
    template <typename T> static bool await(QCoro::Task<T>& task)
    {
        return waitUntil([&] { return task.isReady(); }, 10000);
    }

    FakeFaviconFetch m_favicons;
};

} // namespace

// ---- Lookups

TEST_F(SettingsStoreItemsTest, MiniDockContainingItemTakesTheFirstInListOrder)
{
    // The same item, id included, sits two folders deep in the first Mini-Dock and at the top
    // level of the second. The first still wins, so list order counts for more than depth. An id
    // found nowhere gives an empty result.
    DockItem deep = item(QStringLiteral("deep"));
    LumarelConfig first = dock(QStringLiteral("First"), L);
    first.items = {folder(QStringLiteral("F"), {folder(QStringLiteral("G"), {deep})})};
    LumarelConfig second = dock(QStringLiteral("Second"), R);
    second.items = {deep};
    auto store = storeWith(settingsOf({first, second}));

    EXPECT_EQ(store->miniDockContainingItem(deep.id), first.id);
    EXPECT_EQ(store->miniDockContainingItem(second.items[0].id), first.id);
    EXPECT_FALSE(store->miniDockContainingItem(QUuid::createUuid()));
}

// ---- Inserting, updating, removing

TEST_F(SettingsStoreItemsTest, InsertClampsTheIndexAndOnlySchedulesTheSave)
{
    // With three items the valid positions run from 0 to 3, so -5 becomes 0 and 99 becomes 3.
    const struct
    {
        int index;
        const char* tree;
    } cases[] = {
        {-5, "new,A,B,C"},
        {0, "new,A,B,C"},
        {1, "A,new,B,C"},
        {3, "A,B,C,new"},
        {99, "A,B,C,new"},
    };
    for (const auto& c : cases) {
        LumarelConfig d = dock(QStringLiteral("D"), L);
        d.items = {item(QStringLiteral("A")), item(QStringLiteral("B")), item(QStringLiteral("C"))};
        auto store = storeWith(settingsOf({d}));
        Publications published(*store);
        const DockItem added = item(QStringLiteral("new"));

        store->insertItem(added, d.id, c.index);
        // Converted to std::string so that the comparison with the const char* from the table is
        // one of text, and a failure prints both trees legibly.
        EXPECT_EQ(treeOf(*store, QStringLiteral("D")).toStdString(), c.tree) << c.index;
        EXPECT_EQ(idsByTitle(store->settings().docks[0].items).value(QStringLiteral("new")), added.id);
        EXPECT_EQ(published.count(), 1);
        // Nothing is posted although the new tree is already published: insertItem changes the
        // settings in memory and leaves the file to the scheduled save.
        EXPECT_EQ(m_posted, 0);
        EXPECT_TRUE(store->hasPendingSave());

        // An unknown Mini-Dock id must not even publish, hence the count stays at the 1 left by
        // the insertion above.
        store->insertItem(added, QUuid::createUuid(), 0);
        EXPECT_EQ(published.count(), 1) << "unknown Mini-Dock";
    }
}

// Ids are used to find items across Mini-Docks, so adding a copy of something already stored must
// replace the clashing ids, nested ones included. The check covers insertItem and appendItem
// alike.
TEST_F(SettingsStoreItemsTest, AddedItemsWithIdsInUseGetFreshOnes)
{
    DockItem child = item(QStringLiteral("child"));
    DockItem existing = folder(QStringLiteral("F"), {child});
    LumarelConfig a = dock(QStringLiteral("A"), L);
    a.items = {existing};
    LumarelConfig b = dock(QStringLiteral("B"), R);
    auto store = storeWith(settingsOf({a, b}));
    store->setFaviconFetch(m_favicons.function());

    // The same folder again, once inserted and once appended, into another Mini-Dock.
    store->insertItem(existing, b.id, 0);
    store->appendItem(b.id, existing);
    // An item whose only clash is a nested id.
    DockItem wrapper = folder(QStringLiteral("W"), {child});
    store->appendItem(b.id, wrapper);

    // A reference into the store, taken after the three additions and used only until the next
    // one; the final check reads the settings afresh.
    const QList<DockItem>& added = store->settings().docks[1].items;
    ASSERT_EQ(tree(added), QStringLiteral("F[child],F[child],W[child]"));
    // Starts with the ids in use beforehand and grows with each id seen, so the loop proves that
    // the added items differ from the originals and also from one another.
    QSet<QUuid> ids {existing.id, child.id};
    for (const DockItem& it : added) {
        EXPECT_FALSE(ids.contains(it.id));
        ids.insert(it.id);
        EXPECT_FALSE(ids.contains(it.childItems->at(0).id));
        ids.insert(it.childItems->at(0).id);
    }
    // An item with a new id keeps it.
    const DockItem fresh = item(QStringLiteral("fresh"), DockItemKind::file);
    // The counterpart to the clashes above: replacing an id without need would break callers that
    // go on using the id they passed in.
    store->appendItem(b.id, fresh);
    EXPECT_EQ(store->settings().docks[1].items.last().id, fresh.id);
}

// The item to change is found by id at any depth and then takes over the whole record passed in.
// Without a timing argument the update saves at once, so the file can be compared directly after
// the call.
TEST_F(SettingsStoreItemsTest, UpdateFindsTheItemAnywhereAndSavesAtOnce)
{
    DockItem deep = item(QStringLiteral("deep"));
    LumarelConfig d = dock(QStringLiteral("D"), L);
    d.items = {item(QStringLiteral("A")), folder(QStringLiteral("F"), {folder(QStringLiteral("G"), {deep})})};
    auto store = storeWith(settingsOf({d}));
    Publications published(*store);

    // The copy keeps the id of the stored item, and that id alone links the two; title and target
    // are free to differ.
    DockItem changed = deep;
    changed.title = QStringLiteral("renamed");
    changed.target = QStringLiteral("https://example.net/");
    store->updateItem(d.id, changed);
    EXPECT_EQ(treeOf(*store, QStringLiteral("D")), QStringLiteral("A,F[G[renamed]]"));
    const DockItem* stored = DockItemTree::find(deep.id, store->settings().docks[0].items);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, changed);
    EXPECT_EQ(m_posted, 1);
    EXPECT_EQ(settingsOnDisk(), store->settings());

    DockItem stranger = item(QStringLiteral("stranger"));
    // Neither an unknown item nor an unknown Mini-Dock may cause a publication or a save, so both
    // counters keep the values from the one good update.
    store->updateItem(d.id, stranger);
    store->updateItem(QUuid::createUuid(), changed);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(m_posted, 1);
}

TEST_F(SettingsStoreItemsTest, RemoveTakesTheItemFromTheWholeTree)
{
    const DockItem a = item(QStringLiteral("A"));
    const DockItem b = item(QStringLiteral("B"));
    const DockItem c = item(QStringLiteral("C"));
    const DockItem g = folder(QStringLiteral("G"), {c});
    const DockItem f = folder(QStringLiteral("F"), {b, g});
    const struct
    {
        // Inside the loop this table's entry is called c and hides the item c declared above,
        // whose id has already been copied into the table.
        const char* name;
        QUuid itemID;
        const char* tree;
    } cases[] = {
        {"top level", a.id, "F[B,G[C]]"},
        {"in a folder", b.id, "A,F[G[C]]"},
        {"two folders deep", c.id, "A,F[B,G[]]"},
        {"a folder with its contents", f.id, "A"},
        {"unknown id still saves", QUuid::createUuid(), "A,F[B,G[C]]"},
    };
    for (const auto& c : cases) {
        LumarelConfig d = dock(QStringLiteral("D"), L);
        d.items = {a, f};
        auto store = storeWith(settingsOf({d}));

        // Without a timing argument the removal saves at once even when the id matches nothing, as
        // the last row expects: the tree is unchanged and m_posted is still 1.
        store->removeItem(d.id, c.itemID);
        EXPECT_EQ(treeOf(*store, QStringLiteral("D")).toStdString(), c.tree) << c.name;
        EXPECT_EQ(m_posted, 1) << c.name;
        EXPECT_EQ(settingsOnDisk(), store->settings()) << c.name;

        // An unknown Mini-Dock is treated differently from an unknown item: it causes no save,
        // although the id of A is a real one.
        store->removeItem(QUuid::createUuid(), a.id);
        EXPECT_EQ(m_posted, 1) << "unknown Mini-Dock";
    }
}

// The store accepts a tree in which an id occurs twice. Removal does not stop at the first match:
// both the top-level twin and the one in F go, leaving F in place with an empty list.
TEST_F(SettingsStoreItemsTest, RemoveTakesEveryCopyOfADuplicatedId)
{
    DockItem twin = item(QStringLiteral("twin"));
    LumarelConfig d = dock(QStringLiteral("D"), L);
    d.items = {twin, folder(QStringLiteral("F"), {twin}), item(QStringLiteral("other"))};
    auto store = storeWith(settingsOf({d}));
    store->removeItem(d.id, twin.id);
    EXPECT_EQ(treeOf(*store, QStringLiteral("D")), QStringLiteral("F[],other"));
}

// Edits made in a panel are shown by the dock manager at once; the file follows with the debounced save.
TEST_F(SettingsStoreItemsTest, PanelTimingOnlySchedulesTheSave)
{
    const DockItem deep = item(QStringLiteral("deep"));
    LumarelConfig d = dock(QStringLiteral("D"), L);
    d.items = {item(QStringLiteral("A")), folder(QStringLiteral("F"), {deep})};
    auto store = storeWith(settingsOf({d}));
    // Taken before any edit, so that the comparison at the end can show that the file was not
    // touched, not merely that nothing was counted.
    const QByteArray before = settingsFileBytes();
    using T = SettingsStore::SaveTiming;

    DockItem renamed = deep;
    renamed.title = QStringLiteral("renamed");
    // The return value tells whether the item was found, which the caller needs because a
    // scheduled edit leaves no other immediate sign of a miss.
    EXPECT_TRUE(store->updateItem(d.id, renamed, T::scheduled));
    EXPECT_FALSE(store->updateItem(d.id, item(QStringLiteral("stranger")), T::scheduled));
    // The id comes from the local record, which still describes the Mini-Dock as it was when the
    // store was opened; the store's own copy has changed since.
    EXPECT_TRUE(store->removeItem(d.id, d.items[0].id, T::scheduled));
    EXPECT_FALSE(store->removeItem(d.id, QUuid::createUuid(), T::scheduled));
    EXPECT_EQ(treeOf(*store, QStringLiteral("D")), QStringLiteral("F[renamed]"));
    EXPECT_EQ(m_posted, 0);
    EXPECT_EQ(settingsFileBytes(), before);
    EXPECT_TRUE(store->hasPendingSave());
    // A scheduled save and a pending backup are separate states: item edits made with this timing
    // set only the first.
    EXPECT_FALSE(store->hasPendingBackup());
}

TEST_F(SettingsStoreItemsTest, InsertItemsIntoAFolderAnywhereInOneAssignment)
{
    // Shared by all rows, so its id is known when the table is built. The outer folder F is made
    // anew in each pass and has no id yet at that point.
    const DockItem inner = folder(QStringLiteral("G"), {});
    const DockItem plain = file(QStringLiteral("plain"));
    const struct
    {
        const char* name;
        // A null id stands for the top-level folder F and is replaced in the loop by the id F has
        // in that pass.
        QUuid folderID;
        const char* tree; // empty: nothing assigned
    } cases[] = {
        {"top-level folder", QUuid(), "F[G[],x,y],plain"},
        {"nested folder", inner.id, "F[G[x,y]],plain"},
        {"not a folder", plain.id, ""},
        {"unknown id", QUuid::createUuid(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LumarelConfig d = dock(QStringLiteral("D"), L);
        d.items = {folder(QStringLiteral("F"), {inner}), plain};
        auto store = storeWith(settingsOf({d}));
        Publications published(*store);
        const QUuid folderID = c.folderID.isNull() ? d.items[0].id : c.folderID;
        const bool inserted = store->insertItemsIntoFolder(
            {file(QStringLiteral("x")), file(QStringLiteral("y"))}, folderID, d.id);
        EXPECT_EQ(inserted, *c.tree != 0);
        // Two items go in, yet only one publication is expected: the whole list is added in a
        // single assignment, after the folder's existing children and in the order given.
        EXPECT_EQ(published.count(), inserted ? 1 : 0);
        EXPECT_EQ(store->hasPendingSave(), inserted);
        EXPECT_EQ(m_posted, 0);
        if (inserted) {
            EXPECT_EQ(treeOf(*store, QStringLiteral("D")).toStdString(), c.tree);
        }
    }
}

// Replaces the whole item list of one Mini-Dock, nested folders included, and writes the file
// before returning. An unknown Mini-Dock id leaves the save count as it was.
TEST_F(SettingsStoreItemsTest, SetItemsReplacesTheListAndSavesAtOnce)
{
    LumarelConfig d = dock(QStringLiteral("D"), L);
    d.items = {item(QStringLiteral("A"))};
    auto store = storeWith(settingsOf({d}));
    store->setItems(
        d.id, {item(QStringLiteral("X")), folder(QStringLiteral("Y"), {item(QStringLiteral("Z"))})});
    EXPECT_EQ(treeOf(*store, QStringLiteral("D")), QStringLiteral("X,Y[Z]"));
    EXPECT_EQ(m_posted, 1);
    EXPECT_EQ(settingsOnDisk(), store->settings());
    store->setItems(QUuid::createUuid(), {});
    EXPECT_EQ(m_posted, 1);
}

// The index refers to the list as it stands once the moved item has been taken out. Moving A to 1
// leaves B,C,D,E, and position 1 there gives B,A,C,D,E; counting with A still in place would have
// left it where it was. Five items thus allow positions 0 to 4, and -3 and 10 are clamped to these
// ends.
TEST_F(SettingsStoreItemsTest, MoveWithinMiniDockCountsWithoutTheItem)
{
    const struct
    {
        const char* title;
        int index;
        const char* tree;
    } cases[] = {
        {"C", 0, "C,A,B,D,E"},
        {"C", 10, "A,B,D,E,C"},
        {"C", -3, "C,A,B,D,E"},
        {"A", 1, "B,A,C,D,E"},
        {"E", 4, "A,B,C,D,E"},
        {"A", 4, "B,C,D,E,A"},
    };
    for (const auto& c : cases) {
        LumarelConfig d = dock(QStringLiteral("D"), L);
        for (const char* title : {"A", "B", "C", "D", "E"})
            d.items.append(item(QString::fromUtf8(title)));
        auto store = storeWith(settingsOf({d}));
        const QUuid id = idsByTitle(d.items).value(QString::fromUtf8(c.title));

        store->moveItemWithinMiniDock(id, d.id, c.index);
        EXPECT_EQ(treeOf(*store, QStringLiteral("D")).toStdString(), c.tree) << c.title << " to " << c.index;
        EXPECT_EQ(m_posted, 0);
        // Holds for the row that puts E at 4 as well, where the order does not change: the move
        // schedules a save all the same.
        EXPECT_TRUE(store->hasPendingSave());
    }

    LumarelConfig d = dock(QStringLiteral("D"), L);
    DockItem nested = item(QStringLiteral("nested"));
    d.items = {item(QStringLiteral("A")), folder(QStringLiteral("F"), {nested})};
    auto store = storeWith(settingsOf({d}));
    Publications published(*store);
    // Only top-level items can be moved this way. A nested id is not found and, like an unknown
    // Mini-Dock, publishes nothing.
    store->moveItemWithinMiniDock(nested.id, d.id, 0);
    store->moveItemWithinMiniDock(d.items[0].id, QUuid::createUuid(), 1);
    EXPECT_EQ(published.count(), 0);
}

// ---- The move and copy rule

namespace {

// What should have become of the ids in the target after a move. The distinction matters because a
// moved item must still be found by its old id, while a copy must not share ids with the original
// that stays behind.
enum class Ids
{
    unchanged, // the item and its subtree keep their ids
    fresh, // a copy: every id of the subtree is new
    none, // nothing was inserted
};

// One row of the move table, filled by position, so the order of the fields must match the rows.
// Items, folders and Mini-Docks are named by title because their ids exist only once the test body
// has built them.
struct MoveCase
{
    const char* name;
    const char* item; // a title; "?" for an id nobody has
    const char* source; // "S" or "T"; "?" for a Mini-Dock nobody has
    const char* target;
    const char* before; // nullptr: none
    const char* folder; // nullptr: none
    // The flag passed to moveItem. It matters only between different Mini-Docks, where true moves
    // and false copies; within one Mini-Dock the item moves either way.
    bool move;
    // Success as reported by moveItem, which is not the same as a change: dropping an item before
    // itself succeeds without storing anything.
    bool result;
    const char* sourceTree;
    const char* targetTree;
    Ids ids;
    // Expects exactly one publication and one immediate save when true, and neither when false.
    bool stores; // assigns and saves
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MoveCase. Failures then show the row's name instead of a dump of its bytes.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

// The starting trees of S and T as tree() prints them, used in rows that leave a side untouched.
// They must be kept in step with the lists built in the test body.
const char* const S0 = "A,B,F[N1,G[N2]],C";
const char* const T0 = "X,Y,H[Z],K";

class MoveItemTest : public SettingsStoreItemsTest, public ::testing::WithParamInterface<MoveCase>
{ };

} // namespace

TEST_P(MoveItemTest, FollowsTheRule)
{
    const MoveCase& c = GetParam();
    LumarelConfig s = dock(QStringLiteral("S"), L);
    s.items = {item(QStringLiteral("A")), item(QStringLiteral("B")),
        folder(QStringLiteral("F"),
            {item(QStringLiteral("N1")), folder(QStringLiteral("G"), {item(QStringLiteral("N2"))})}),
        item(QStringLiteral("C"))};
    LumarelConfig t = dock(QStringLiteral("T"), R);
    t.items = {item(QStringLiteral("X")), item(QStringLiteral("Y")),
        folder(QStringLiteral("H"), {item(QStringLiteral("Z"))}), file(QStringLiteral("K"))};
    auto store = storeWith(settingsOf({s, t}));
    Publications published(*store);

    // Both trees share one map from title to id, which works only because no title occurs in both
    // S and T.
    QHash<QString, QUuid> ids = idsByTitle(s.items);
    ids.insert(idsByTitle(t.items));
    const QHash<QString, QUuid> docks {{QStringLiteral("S"), s.id}, {QStringLiteral("T"), t.id}};
    // A title that is in neither tree, such as "?", falls back to a newly made id that matches
    // nothing. The fallback is made again at each call, so two lookups of "?" give different ids.
    const auto idOf
        = [&](const char* title) { return ids.value(QString::fromUtf8(title), QUuid::createUuid()); };
    const auto dockOf
        = [&](const char* name) { return docks.value(QString::fromUtf8(name), QUuid::createUuid()); };
    // An absent name must reach moveItem as an empty optional, while "?" must arrive as an id that
    // is set but unknown. These are different cases: one asks for no position, the other for a
    // position that cannot be found.
    const std::optional<QUuid> before = c.before ? std::optional(idOf(c.before)) : std::nullopt;
    const std::optional<QUuid> folderID = c.folder ? std::optional(idOf(c.folder)) : std::nullopt;

    // Items, source, target and folder are resolved from the records built above, never from the
    // store, so the ids passed are those from before the move.
    EXPECT_EQ(store->moveItem(idOf(c.item), dockOf(c.source), dockOf(c.target), before, folderID, c.move),
        c.result);
    EXPECT_EQ(treeOf(*store, QStringLiteral("S")).toStdString(), c.sourceTree);
    EXPECT_EQ(treeOf(*store, QStringLiteral("T")).toStdString(), c.targetTree);
    EXPECT_EQ(published.count(), c.stores ? 1 : 0);
    EXPECT_EQ(m_posted, c.stores ? 1 : 0);
    if (c.stores) {
        EXPECT_EQ(settingsOnDisk(), store->settings());
    }

    if (c.ids == Ids::none)
        return;
    // Compare the ids of the inserted subtree with the originals.
    const QUuid targetID = dockOf(c.target);
    // S was passed to the store first and T second, so index 0 is S and index 1 is T. Rows with an
    // unknown target have returned by now.
    const LumarelConfig& target = store->settings().docks[targetID == s.id ? 0 : 1];
    const QHash<QString, QUuid> after = idsByTitle(target.items);
    const QList<DockItem> both = s.items + t.items;
    // Looked up in the local records, which still hold the subtree as it was before the move.
    const DockItem* original = DockItemTree::find(idOf(c.item), both);
    ASSERT_TRUE(original);
    QStringList titles;
    collectSubtreeTitles(*original, titles);
    // Checks every id in the subtree, not just the top one. For the copied folder F the titles are
    // F, N1, G and N2, and each has to be present in the target with an id other than its
    // original.
    for (const QString& title : titles) {
        ASSERT_TRUE(after.contains(title)) << title.toStdString();
        if (c.ids == Ids::unchanged)
            EXPECT_EQ(after.value(title), ids.value(title)) << title.toStdString();
        else
            EXPECT_NE(after.value(title), ids.value(title)) << title.toStdString();
    }
}

// Traced for a drop into a folder: A goes to H with X given as the item to stand before, the
// folder takes precedence and A ends up last in it, giving H[Z,A]. An item named as the position
// counts only at the top level of the target; with nested Z or an unknown id the drop goes to the
// end. The row names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MoveItemTest,
    ::testing::Values(
        // Within one Mini-Dock the item always moves, with or without the flag.
        MoveCase {"SameDockBefore", "A", "S", "S", "C", nullptr, false, true, "B,F[N1,G[N2]],A,C", T0,
            Ids::unchanged, true},
        MoveCase {"SameDockBeforeWithFlag", "A", "S", "S", "C", nullptr, true, true, "B,F[N1,G[N2]],A,C", T0,
            Ids::unchanged, true},
        MoveCase {"SameDockToFront", "C", "S", "S", "A", nullptr, false, true, "C,A,B,F[N1,G[N2]]", T0,
            Ids::unchanged, true},
        MoveCase {"SameDockToEnd", "A", "S", "S", nullptr, nullptr, false, true, "B,F[N1,G[N2]],C,A", T0,
            Ids::unchanged, true},
        MoveCase {"SameDockBeforeItself", "A", "S", "S", "A", nullptr, true, true, S0, T0, Ids::none, false},
        MoveCase {"SameDockIntoFolder", "A", "S", "S", nullptr, "G", false, true, "B,F[N1,G[N2,A]],C", T0,
            Ids::unchanged, true},
        MoveCase {"SameDockOutOfFolder", "N2", "S", "S", "A", nullptr, false, true, "N2,A,B,F[N1,G[]],C", T0,
            Ids::unchanged, true},
        // Onto another Mini-Dock: a plain drop copies with fresh ids, the flag moves.
        MoveCase {"OtherDockCopies", "F", "S", "T", "Y", nullptr, false, true, S0, "X,F[N1,G[N2]],Y,H[Z],K",
            Ids::fresh, true},
        MoveCase {"OtherDockMoves", "F", "S", "T", "Y", nullptr, true, true, "A,B,C",
            "X,F[N1,G[N2]],Y,H[Z],K", Ids::unchanged, true},
        MoveCase {"OtherDockMovesOutOfAFolder", "N1", "S", "T", nullptr, nullptr, true, true,
            "A,B,F[G[N2]],C", "X,Y,H[Z],K,N1", Ids::unchanged, true},
        MoveCase {"OtherDockCopiesANestedItem", "N2", "S", "T", "X", nullptr, false, true, S0,
            "N2,X,Y,H[Z],K", Ids::fresh, true},
        MoveCase {"IntoFolderIgnoresBefore", "A", "S", "T", "X", "H", false, true, S0, "X,Y,H[Z,A],K",
            Ids::fresh, true},
        MoveCase {"BeforeANestedItemGoesToTheEnd", "A", "S", "T", "Z", nullptr, false, true, S0,
            "X,Y,H[Z],K,A", Ids::fresh, true},
        MoveCase {"UnknownBeforeGoesToTheEnd", "B", "S", "T", "?", nullptr, true, true, "A,F[N1,G[N2]],C",
            "X,Y,H[Z],K,B", Ids::unchanged, true},
        // Failures change nothing.
        MoveCase {"FolderIntoItself", "F", "S", "S", nullptr, "F", true, false, S0, T0, Ids::none, false},
        MoveCase {
            "FolderIntoItsOwnSubfolder", "F", "S", "S", nullptr, "G", false, false, S0, T0, Ids::none, false},
        MoveCase {"TargetFolderIsAFile", "A", "S", "T", nullptr, "K", true, false, S0, T0, Ids::none, false},
        MoveCase {
            "TargetFolderIsAFileCopy", "A", "S", "T", nullptr, "K", false, false, S0, T0, Ids::none, false},
        MoveCase {
            "TargetFolderInTheOtherDock", "A", "S", "T", nullptr, "G", true, false, S0, T0, Ids::none, false},
        MoveCase {"ItemNotInSource", "X", "S", "T", nullptr, nullptr, true, false, S0, T0, Ids::none, false},
        MoveCase {"UnknownItem", "?", "S", "T", nullptr, nullptr, true, false, S0, T0, Ids::none, false},
        MoveCase {"UnknownSource", "A", "?", "T", nullptr, nullptr, true, false, S0, T0, Ids::none, false},
        MoveCase {"UnknownTarget", "A", "S", "?", nullptr, nullptr, false, false, S0, T0, Ids::none, false}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreItemsTest, PaletteDragCopiesEveryTopLevelItemInOrder)
{
    // The palette mark is set on the source only. The folder p2 is there to show that a palette
    // item is copied with its contents.
    LumarelConfig palette = dock(QStringLiteral("P"), L);
    palette.isPalette = true;
    palette.items = {item(QStringLiteral("p1")), folder(QStringLiteral("p2"), {item(QStringLiteral("p2a"))}),
        item(QStringLiteral("p3"))};
    LumarelConfig other = dock(QStringLiteral("O"), R);
    other.items = {item(QStringLiteral("X")), item(QStringLiteral("Y"))};

    // A drop onto another Mini-Dock, with or without Option, asks for each palette item in order
    // without the move flag, all before the same item.
    {
        // The inner block closes this store before a second one is opened on the same starting
        // records.
        auto store = storeWith(settingsOf({palette, other}));
        // Each copy is placed directly before Y, so it lands after the ones already dropped:
        // X,p1,Y, then X,p1,p2,Y, then X,p1,p2,p3,Y. Going through the palette in its own order
        // therefore keeps that order.
        for (const DockItem& it : palette.items)
            EXPECT_TRUE(store->moveItem(it.id, palette.id, other.id, other.items[1].id, std::nullopt, false));
        EXPECT_EQ(treeOf(*store, QStringLiteral("P")), QStringLiteral("p1,p2[p2a],p3"));
        EXPECT_EQ(treeOf(*store, QStringLiteral("O")), QStringLiteral("X,p1,p2[p2a],p3,Y"));
        const QHash<QString, QUuid> before = idsByTitle(palette.items);
        const QHash<QString, QUuid> after = idsByTitle(store->settings().docks[1].items);
        for (const QString& title : before.keys())
            EXPECT_NE(after.value(title), before.value(title)) << title.toStdString();
        // One save for each of the three top-level items; the nested p2a travels with p2.
        EXPECT_EQ(m_posted, 3);
    }

    // Within the palette only the dragged item moves.
    auto store = storeWith(settingsOf({palette, other}));
    // Source and target are the same Mini-Dock here, so this is a move and p1 and p2 merely shift
    // back by one.
    EXPECT_TRUE(store->moveItem(
        palette.items[2].id, palette.id, palette.id, palette.items[0].id, std::nullopt, true));
    EXPECT_EQ(treeOf(*store, QStringLiteral("P")), QStringLiteral("p3,p1,p2[p2a]"));
    EXPECT_EQ(treeOf(*store, QStringLiteral("O")), QStringLiteral("X,Y"));
}

// ---- Items from URLs

TEST_F(SettingsStoreItemsTest, ItemsFromURLsOfEveryKind)
{
    // The kinds depend partly on what is on disk: a plain directory becomes a folder and a missing
    // path gets no bookmark. The entries are therefore really created, in a directory that is
    // deleted with this object.
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QDir dir(files.path());
    // All four are directories, yet only Projects should become a folder item: the .app names are
    // applications and Archive.bundle counts as a file.
    for (const char* folderName : {"Tool.app", "Projects", "Archive.bundle", "My.Tool.app"})
        ASSERT_TRUE(dir.mkpath(QString::fromUtf8(folderName)));
    for (const char* fileName : {"Report.pdf", "backup.tar.gz", "script.scpt", "editor.desktop"}) {
        QFile f(dir.filePath(QString::fromUtf8(fileName)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    const struct
    {
        // An application's title loses only its last suffix, so "My.Tool.app" becomes "My.Tool",
        // while files and scripts keep the full name. A URL with a host is titled by that host
        // without port or path, and one without a host, like the mailto link, by its whole text.
        // The target keeps the URL's query, fragment and percent-encoding, but a local path loses
        // its trailing slash.
        QUrl url;
        DockItemKind kind;
        QString title;
        QString target;
        bool bookmark;
    } cases[] = {
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("Report.pdf"))), DockItemKind::file,
            QStringLiteral("Report.pdf"), dir.filePath(QStringLiteral("Report.pdf")), true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("backup.tar.gz"))), DockItemKind::file,
            QStringLiteral("backup.tar.gz"), dir.filePath(QStringLiteral("backup.tar.gz")), true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("Tool.app")) + QLatin1Char('/')),
            DockItemKind::application, QStringLiteral("Tool"), dir.filePath(QStringLiteral("Tool.app")),
            true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("My.Tool.app"))), DockItemKind::application,
            QStringLiteral("My.Tool"), dir.filePath(QStringLiteral("My.Tool.app")), true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("editor.desktop"))), DockItemKind::application,
            QStringLiteral("editor"), dir.filePath(QStringLiteral("editor.desktop")), true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("Projects"))), DockItemKind::folder,
            QStringLiteral("Projects"), dir.filePath(QStringLiteral("Projects")), true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("Archive.bundle"))), DockItemKind::file,
            QStringLiteral("Archive.bundle"), dir.filePath(QStringLiteral("Archive.bundle")), true},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("script.scpt"))), DockItemKind::appleScript,
            QStringLiteral("script.scpt"), dir.filePath(QStringLiteral("script.scpt")), true},
        // A file that is not there is still added, without a bookmark.
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("Gone.txt"))), DockItemKind::file,
            QStringLiteral("Gone.txt"), dir.filePath(QStringLiteral("Gone.txt")), false},
        {QUrl(QStringLiteral("https://www.example.com/path/page.html?x=1#top")), DockItemKind::url,
            QStringLiteral("www.example.com"),
            QStringLiteral("https://www.example.com/path/page.html?x=1#top"), false},
        {QUrl(QStringLiteral("http://localhost:8080/a%20b")), DockItemKind::url, QStringLiteral("localhost"),
            QStringLiteral("http://localhost:8080/a%20b"), false},
        {QUrl(QStringLiteral("mailto:someone@example.com")), DockItemKind::url,
            QStringLiteral("mailto:someone@example.com"), QStringLiteral("mailto:someone@example.com"),
            false},
    };
    for (const auto& c : cases) {
        const DockItem made = SettingsStore::makeItemFromURL(c.url);
        const std::string label = c.url.toString().toStdString();
        EXPECT_FALSE(made.id.isNull()) << label;
        EXPECT_EQ(made.kind, c.kind) << label;
        EXPECT_EQ(made.title, c.title) << label;
        EXPECT_EQ(made.target, c.target) << label;
        EXPECT_EQ(made.bookmarkDataBase64.has_value(), c.bookmark) << label;
        // The child list must be present and empty for every kind, not just for folders, which is
        // a different value from an absent list.
        ASSERT_TRUE(made.childItems.has_value()) << label;
        EXPECT_TRUE(made.childItems->isEmpty()) << label;
        DockItem bare = made;
        // Only the presence of a bookmark is predictable here, and it was checked above, so its
        // content is taken out before the comparison of whole items.
        bare.bookmarkDataBase64.reset();
        // Starts from a default item and copies just these four fields. Any further field that
        // makeItemFromURL filled in would make the two unequal. The child list is not copied, so a
        // default item must have an empty one as well.
        DockItem expected;
        expected.id = made.id;
        expected.title = made.title;
        expected.kind = made.kind;
        expected.target = made.target;
        EXPECT_EQ(bare, expected) << label << ": no other field is set";
    }
    // The same URL dropped twice must give two separate items, so the id cannot be derived from
    // the URL.
    EXPECT_NE(
        SettingsStore::makeItemFromURL(cases[0].url).id, SettingsStore::makeItemFromURL(cases[0].url).id);
}

TEST_F(SettingsStoreItemsTest, AddItemsFromURLsAppendsInOneAssignmentAndFetchesWebIcons)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    // The URL below runs through this directory and back out again, so the directory has to exist
    // for the path to resolve.
    QDir(files.path()).mkpath(QStringLiteral("sub"));
    QFile doc(files.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));

    LumarelConfig d = dock(QStringLiteral("D"), L);
    d.items = {item(QStringLiteral("first"))};
    auto store = storeWith(settingsOf({d}));
    store->setFaviconFetch(m_favicons.function());
    Publications published(*store);

    const QList<QUrl> urls {QUrl::fromLocalFile(files.path() + QStringLiteral("/sub/../notes.txt")),
        QUrl(QStringLiteral("https://news.example.org/today")),
        QUrl(QStringLiteral("mailto:me@example.org"))};
    // The fetches are already under way when this returns: the targets are checked below without
    // running the event loop first.
    store->addItemsFromURLs(urls, d.id);

    EXPECT_EQ(treeOf(*store, QStringLiteral("D")),
        QStringLiteral("first,notes.txt,news.example.org,mailto:me@example.org"));
    // The stored target is the cleaned path, without the "sub/.." detour of the URL.
    EXPECT_EQ(store->settings().docks[0].items[1].target, files.filePath(QStringLiteral("notes.txt")));
    EXPECT_EQ(published.count(), 1) << "one assignment for the whole drop";
    EXPECT_EQ(m_posted, 0);
    EXPECT_TRUE(store->hasPendingSave());
    // Favicon fetches for the web items, the mail link being a `url` item too.
    EXPECT_EQ(m_favicons.targets(),
        QStringList(
            {QStringLiteral("https://news.example.org/today"), QStringLiteral("mailto:me@example.org")}));

    // Request 0 belongs to the news page and request 1 to the mail link. In the Mini-Dock these
    // sit at positions 2 and 3, after the item that was there before and the text file.
    m_favicons.answer(0, QStringLiteral("TkVXUw=="));
    m_favicons.answer(1, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return m_favicons.running() == 0; }));
    EXPECT_EQ(store->settings().docks[0].items[2].faviconDataBase64, QStringLiteral("TkVXUw=="));
    EXPECT_FALSE(store->settings().docks[0].items[3].faviconDataBase64);
    EXPECT_EQ(m_posted, 1) << "a stored favicon saves at once; nothing found stores nothing";

    const int before = published.count();
    // With an unknown Mini-Dock the whole drop is ignored, without a publication.
    store->addItemsFromURLs(urls, QUuid::createUuid());
    EXPECT_EQ(published.count(), before);
}

TEST_F(SettingsStoreItemsTest, AppendFetchesTheFaviconOfWebItemsOnly)
{
    LumarelConfig d = dock(QStringLiteral("D"), L);
    auto store = storeWith(settingsOf({d}));
    store->setFaviconFetch(m_favicons.function());

    // Three appends, one request: a file needs no web icon, and the item meant for an unknown
    // Mini-Dock is not stored and so not looked up either.
    store->appendItem(d.id, file(QStringLiteral("doc")));
    store->appendItem(
        d.id, item(QStringLiteral("site"), DockItemKind::url, QStringLiteral("https://site.example/")));
    store->appendItem(QUuid::createUuid(), item(QStringLiteral("lost")));
    EXPECT_EQ(treeOf(*store, QStringLiteral("D")), QStringLiteral("doc,site"));
    EXPECT_EQ(m_favicons.targets(), QStringList {QStringLiteral("https://site.example/")});
    // Appending only schedules a save. The immediate save that follows comes from the icon's
    // arrival and writes the appended items along with it.
    EXPECT_EQ(m_posted, 0);
    m_favicons.answerAll(QStringLiteral("SUNPTg=="));
    ASSERT_TRUE(waitUntil([&] { return m_posted == 1; }));
    EXPECT_EQ(store->settings().docks[0].items[1].faviconDataBase64, QStringLiteral("SUNPTg=="));
    EXPECT_EQ(settingsOnDisk(), store->settings());
}

// ---- Favicons applied to the record current when they arrive

namespace {

// One way the settings can change while a favicon is on its way, and whether the icon may still be
// stored afterwards.
struct ArrivalCase
{
    const char* name;
    // Runs after the request was made and before it is answered. Only request 0 is answered by the
    // test, so a step that started another fetch would keep running() from returning to 0.
    std::function<void(SettingsStore&, const QUuid& dockID, const QUuid& otherDockID, const DockItem& site)>
        meanwhile;
    std::optional<QString> fetched;
    bool stored; // the favicon lands in the item and the file is saved
};

// Needed for readable failures, as the row holds a function that has no useful text form.
void PrintTo(const ArrivalCase& c, std::ostream* os)
{
    *os << c.name;
}

class FaviconArrivalTest : public SettingsStoreItemsTest, public ::testing::WithParamInterface<ArrivalCase>
{ };

} // namespace

TEST_P(FaviconArrivalTest, AppliesByIdOrIsDropped)
{
    const ArrivalCase& c = GetParam();
    DockItem site = item(QStringLiteral("site"), DockItemKind::url, QStringLiteral("https://site.example/"));
    // The site starts out with an icon, so that a result of nothing found can be seen to leave it
    // alone rather than clear it.
    site.faviconDataBase64 = QStringLiteral("T0xE");
    LumarelConfig d = dock(QStringLiteral("D"), L);
    // The folder has to stay last, because the row that moves the site into a folder picks the
    // last item as its destination.
    d.items = {item(QStringLiteral("A")), site, folder(QStringLiteral("F"), {})};
    LumarelConfig other = dock(QStringLiteral("O"), R);
    auto store = storeWith(settingsOf({d, other}));
    store->setFaviconFetch(m_favicons.function());

    store->refreshFavicon(site.id, d.id);
    ASSERT_EQ(m_favicons.targets(), QStringList {site.target});
    c.meanwhile(*store, d.id, other.id, site);
    // A copy, not a reference, taken after the interfering step. The later comparison thus covers
    // only what the arrival itself changes.
    const AppSettings beforeArrival = store->settings();
    const int postedBefore = m_posted;
    // Created after the interfering step, so that the publications of that step are not counted.
    Publications published(*store);

    m_favicons.answer(0, c.fetched);
    ASSERT_TRUE(waitUntil([&] { return m_favicons.running() == 0; }));
    // The fake being idle shows only that the answer was handed over. Remaining events are worked
    // off too, so a late write or publication would be noticed in the rows that expect none.
    drainEvents();

    if (!c.stored) {
        EXPECT_EQ(store->settings(), beforeArrival);
        EXPECT_EQ(published.count(), 0);
        EXPECT_EQ(m_posted, postedBefore);
        return;
    }
    AppSettings expected = beforeArrival;
    // Only the top level of the first Mini-Dock is searched, and by id, so the expected change is
    // found even where the site has been shifted to another position.
    for (DockItem& it : expected.docks[0].items)
        if (it.id == site.id)
            it.faviconDataBase64 = c.fetched;
    EXPECT_EQ(store->settings(), expected) << "edits made meanwhile survive";
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(m_posted, postedBefore + 1);
    EXPECT_EQ(settingsOnDisk(), store->settings());
}

// The icon is stored only if the site is still at the top level of the Mini-Dock the request was
// made for. A move to the other Mini-Dock or into a folder keeps the item's id, yet the result is
// dropped, just as it is after a deletion.
INSTANTIATE_TEST_SUITE_P(Cases, FaviconArrivalTest,
    ::testing::Values(
        ArrivalCase {"Unchanged", [](SettingsStore&, const QUuid&, const QUuid&, const DockItem&) {},
            QStringLiteral("TkVX"), true},
        ArrivalCase {"RenamedAndShifted",
            [](SettingsStore& store, const QUuid& dockID, const QUuid&, const DockItem& site) {
                DockItem renamed = site;
                renamed.title = QStringLiteral("Renamed");
                // The rename replaces the record and the insertion at 0 shifts the site from
                // position 1 to 2. A result applied by position or from a saved copy would hit the
                // wrong item or undo the new title.
                store.updateItem(dockID, renamed);
                DockItem extra;
                extra.id = QUuid::createUuid();
                extra.title = QStringLiteral("extra");
                extra.kind = DockItemKind::separator;
                store.insertItem(extra, dockID, 0);
            },
            QStringLiteral("TkVX"), true},
        ArrivalCase {"NothingFoundKeepsTheOldIcon",
            [](SettingsStore&, const QUuid&, const QUuid&, const DockItem&) {}, std::nullopt, false},
        ArrivalCase {"Deleted",
            [](SettingsStore& store, const QUuid& dockID, const QUuid&, const DockItem& site) {
                store.removeItem(dockID, site.id);
            },
            QStringLiteral("TkVX"), false},
        ArrivalCase {"MovedToAnotherMiniDock",
            [](SettingsStore& store, const QUuid& dockID, const QUuid& otherID, const DockItem& site) {
                store.moveItem(site.id, dockID, otherID, std::nullopt, std::nullopt, true);
            },
            QStringLiteral("TkVX"), false},
        ArrivalCase {"MovedIntoAFolder",
            [](SettingsStore& store, const QUuid& dockID, const QUuid&, const DockItem& site) {
                // The folder's id is not passed to the row, so it is read from the store: the
                // folder is the last item of the first Mini-Dock.
                const QUuid folderID = store.settings().docks[0].items.last().id;
                store.moveItem(site.id, dockID, dockID, std::nullopt, folderID, false);
            },
            QStringLiteral("TkVX"), false},
        ArrivalCase {"MiniDockDeleted",
            [](SettingsStore& store, const QUuid& dockID, const QUuid&, const DockItem&) {
                store.deleteMiniDock(dockID);
            },
            QStringLiteral("TkVX"), false}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreItemsTest, RefreshOnlyForTopLevelWebItems)
{
    DockItem nested = item(QStringLiteral("nested"));
    LumarelConfig d = dock(QStringLiteral("D"), L);
    d.items = {file(QStringLiteral("doc")), folder(QStringLiteral("F"), {nested})};
    auto store = storeWith(settingsOf({d}));
    store->setFaviconFetch(m_favicons.function());

    // Three requests that must come to nothing: a file, an item inside a folder, and an item in a
    // Mini-Dock that does not exist.
    store->refreshFavicon(d.items[0].id, d.id);
    store->refreshFavicon(nested.id, d.id);
    store->refreshFavicon(nested.id, QUuid::createUuid());
    EXPECT_TRUE(m_favicons.calls().isEmpty());
}

TEST_F(SettingsStoreItemsTest, FaviconArrivingAfterTheStoreIsGoneIsDropped)
{
    LumarelConfig d = dock(QStringLiteral("D"), L);
    d.items = {item(QStringLiteral("site"))};
    auto store = storeWith(settingsOf({d}));
    store->setFaviconFetch(m_favicons.function());
    store->refreshFavicon(d.items[0].id, d.id);
    // The store goes away while its request is still open. The fake still holds the promise and
    // its coroutine, so the answer can be delivered afterwards; it must then reach the end without
    // touching the destroyed store.
    store.reset();
    m_favicons.answer(0, QStringLiteral("TkVX"));
    EXPECT_TRUE(waitUntil([&] { return m_favicons.running() == 0; }));
}

TEST_F(SettingsStoreItemsTest, RefreshAllVisitsTopLevelWebItemsOneAtATime)
{
    DockItem u1 = item(QStringLiteral("u1"));
    DockItem u2 = item(QStringLiteral("u2"));
    // This icon exists from the start, to check that a fetch which finds nothing does not erase
    // it.
    u2.faviconDataBase64 = QStringLiteral("S0VFUA==");
    DockItem u3 = item(QStringLiteral("u3"));
    DockItem u4 = item(QStringLiteral("u4"));
    LumarelConfig first = dock(QStringLiteral("First"), L);
    first.items
        = {u1, file(QStringLiteral("doc")), folder(QStringLiteral("F"), {item(QStringLiteral("nested"))})};
    LumarelConfig second = dock(QStringLiteral("Second"), R);
    second.items = {u2, u3, u4};
    auto store = storeWith(settingsOf({first, second}));
    store->setFaviconFetch(m_favicons.function());

    QCoro::Task<> task = store->refreshAllFavicons();
    // The first request is made before refreshAllFavicons returns, and it is the only one: the
    // second must wait for the first answer. The file, the folder and its nested item produce
    // none.
    ASSERT_EQ(m_favicons.targets(), QStringList {u1.target});

    m_favicons.answer(0, QStringLiteral("T05F"));
    // The second request shows that the first answer has been processed, so the stored icon and
    // the save can be checked right after it.
    ASSERT_TRUE(waitUntil([&] { return m_favicons.calls().size() == 2; }));
    EXPECT_EQ(m_favicons.calls()[1].target, u2.target);
    EXPECT_EQ(store->settings().docks[0].items[0].faviconDataBase64, QStringLiteral("T05F"));
    EXPECT_EQ(m_posted, 1);

    // While u2 is fetched, u3 is deleted and u4 turned into a file item: both are skipped.
    store->removeItem(second.id, u3.id);
    DockItem changed = u4;
    changed.kind = DockItemKind::file;
    store->updateItem(second.id, changed);
    // Removing u3 and updating u4 have each saved by now, so the count is taken again to isolate
    // what the last answer does.
    const int postedBefore = m_posted;
    m_favicons.answer(1, std::nullopt);

    ASSERT_TRUE(await(task));
    // Still the same two targets, which means that each item is checked against the current
    // settings when its turn comes, not against a list made at the start.
    EXPECT_EQ(m_favicons.targets(), QStringList({u1.target, u2.target}));
    EXPECT_EQ(m_favicons.mostRunningAtOnce(), 1);
    EXPECT_EQ(store->settings().docks[1].items[0].faviconDataBase64, QStringLiteral("S0VFUA=="))
        << "nothing found keeps the stored icon";
    EXPECT_EQ(m_posted, postedBefore);
}

// ---- Defaults and reset

TEST_F(SettingsStoreItemsTest, UserDefaultMiniDock)
{
    // Setting a default saves at once, as does clearing it with an empty optional. An id that no
    // Mini-Dock has changes nothing and does not save, so the count goes 1, 1, 2.
    LumarelConfig a = dock(QStringLiteral("A"), L);
    LumarelConfig b = dock(QStringLiteral("B"), R);
    auto store = storeWith(settingsOf({a, b}));

    store->setUserDefaultMiniDock(a.id);
    EXPECT_TRUE(store->isUserDefaultMiniDock(a.id));
    EXPECT_FALSE(store->isUserDefaultMiniDock(b.id));
    EXPECT_EQ(m_posted, 1);

    store->setUserDefaultMiniDock(QUuid::createUuid());
    EXPECT_EQ(store->settings().userDefaultMiniDockID, a.id) << "an unknown id keeps the previous default";
    EXPECT_EQ(m_posted, 1);

    store->setUserDefaultMiniDock(std::nullopt);
    EXPECT_FALSE(store->settings().userDefaultMiniDockID);
    EXPECT_EQ(m_posted, 2);
    EXPECT_EQ(settingsOnDisk(), store->settings());
}

TEST_F(SettingsStoreItemsTest, MiniDockSettingsAsDefaultsComeFromTheRecordGiven)
{
    LumarelConfig a = dock(QStringLiteral("A"), L);
    auto store = storeWith(settingsOf({a}));

    // An edited copy with the id of a stored Mini-Dock, like one whose changes have not been
    // stored yet. The defaults are to come from its values, not from those in the store.
    LumarelConfig edited = a;
    edited.iconSize = 64.0;
    edited.autoHideDelay = 1.5;
    edited.showDockWhileEditing = false;
    store->useMiniDockSettingsAsDefaults(edited);
    EXPECT_EQ(
        store->settings().newMiniDockSettingsDefaults, MiniDockSettingsDefaults::makeFromConfig(edited));
    EXPECT_EQ(store->settings().docks[0].iconSize, 48.0) << "the Mini-Dock itself is not changed";
    EXPECT_EQ(m_posted, 1);

    LumarelConfig stranger = dock(QStringLiteral("Stranger"), R);
    // The record's id must belong to a stored Mini-Dock; otherwise its values are not taken over
    // and nothing is saved.
    store->useMiniDockSettingsAsDefaults(stranger);
    EXPECT_EQ(m_posted, 1);
}

TEST_F(SettingsStoreItemsTest, ApplyMyDefaultItemsCopiesWithFreshIds)
{
    LumarelConfig mine = dock(QStringLiteral("Mine"), L);
    mine.items = {item(QStringLiteral("m1")), folder(QStringLiteral("mf"), {item(QStringLiteral("m2"))})};
    LumarelConfig target = dock(QStringLiteral("Target"), R);
    target.items = {item(QStringLiteral("old"))};
    // Recorded from the source before any copying, nested m2 included, as the measure for whether
    // the copied ids are new.
    const QHash<QString, QUuid> originalIDs = idsByTitle(mine.items);

    // No default, or one that was deleted: nothing happens.
    for (const std::optional<QUuid>& defaultID :
        {std::optional<QUuid>(), std::optional(QUuid::createUuid())}) {
        AppSettings settings = settingsOf({mine, target});
        // Set directly in the starting settings, because setUserDefaultMiniDock refuses an unknown
        // id and could not produce the second case.
        settings.userDefaultMiniDockID = defaultID;
        auto store = storeWith(settings);
        Publications published(*store);
        store->applyMyDefaultItems(target.id);
        EXPECT_EQ(published.count(), 0);
        EXPECT_EQ(m_posted, 0);
    }

    // The second pass applies the default Mini-Dock's items to itself. The tree looks the same
    // afterwards, but its ids must still be new ones.
    for (const QUuid& targetID : {target.id, mine.id}) {
        AppSettings settings = settingsOf({mine, target});
        settings.userDefaultMiniDockID = mine.id;
        auto store = storeWith(settings);
        store->applyMyDefaultItems(targetID);
        // The records were passed as mine, then target, so index 0 is the source itself and index
        // 1 the other Mini-Dock.
        const LumarelConfig& changed = store->settings().docks[targetID == mine.id ? 0 : 1];
        EXPECT_EQ(tree(changed.items), QStringLiteral("m1,mf[m2]"));
        const QHash<QString, QUuid> copiedIDs = idsByTitle(changed.items);
        for (const QString& title : originalIDs.keys())
            EXPECT_NE(copiedIDs.value(title), originalIDs.value(title)) << title.toStdString();
        EXPECT_EQ(m_posted, 1);
        EXPECT_EQ(settingsOnDisk(), store->settings());
    }
}

TEST_F(SettingsStoreItemsTest, ApplyFactoryDefaultItems)
{
    LumarelConfig a = dock(QStringLiteral("A"), L);
    a.items = {item(QStringLiteral("gone"))};
    auto store = storeWith(settingsOf({a}));
    store->applyFactoryDefaultItems(a.id);
    // Compares titles and nesting only. The item list is replaced completely, while the
    // Mini-Dock's name stays.
    EXPECT_EQ(tree(store->settings().docks[0].items), tree(BuiltInContent::makeDefaultMiniDockItems()));
    EXPECT_EQ(store->settings().docks[0].name, QStringLiteral("A"));
    EXPECT_EQ(m_posted, 1);
    store->applyFactoryDefaultItems(QUuid::createUuid());
    EXPECT_EQ(m_posted, 1);
}

TEST_F(SettingsStoreItemsTest, ResetAllSettingsReplacesEverything)
{
    LumarelConfig a = dock(QStringLiteral("Mine"), L);
    AppSettings settings = settingsOf({a});
    // Both optional settings are filled in beforehand so that the reset has something to clear.
    settings.userDefaultMiniDockID = a.id;
    settings.newMiniDockSettingsDefaults = MiniDockSettingsDefaults {};
    auto store = storeWith(settings);

    store->resetAllSettings();
    const AppSettings factory = defaultAppSettings();
    QStringList names;
    for (const LumarelConfig& d : store->settings().docks)
        names.append(d.name);
    QStringList factoryNames;
    for (const LumarelConfig& d : factory.docks)
        factoryNames.append(d.name);
    // Mini-Docks are compared by name and order with a newly made factory state, not as whole
    // records.
    EXPECT_EQ(names, factoryNames);
    EXPECT_FALSE(store->settings().userDefaultMiniDockID);
    EXPECT_FALSE(store->settings().newMiniDockSettingsDefaults);
    EXPECT_EQ(m_posted, 1);
    EXPECT_EQ(settingsOnDisk(), store->settings());
}

// Every item edit, from a panel, the editor or a script, is carried out here on the item as stored: the
// sender's copy names the item, and what changed in the store since it was taken stays.
TEST_F(SettingsStoreItemsTest, ItemEditsActOnTheStoredItem)
{
    // The tree is W, F[B[]], C, M, so the checks below find the link at 0, the folder at 1, the
    // clipping at 2 and the media clip at 3.
    DockItem web = item(QStringLiteral("W"));
    DockItem nested = folder(QStringLiteral("B"), {});
    DockItem box = folder(QStringLiteral("F"), {nested});
    DockItem clipping = item(QStringLiteral("C"), DockItemKind::clipping, QStringLiteral("old text"));
    // Its 1–3 s clip was exported over its own file, which is now that clip.
    DockItem clip = item(QStringLiteral("M"), DockItemKind::media, QStringLiteral("/media/song.wav"));
    clip.mediaStartTime = 1;
    clip.mediaEndTime = 3;
    clip.mediaVolume = 0.5;
    // Same id as the clip but another file. It stands for an edit meant for a file that the stored
    // item does not point to.
    DockItem relinked = clip;
    relinked.target = QStringLiteral("/media/other.wav");
    LumarelConfig a = dock(QStringLiteral("A"), L);
    a.items = {web, box, clipping, clip};
    // Taken before the store gave the link its icon.
    const DockItem seen = web;
    web.customIconDataBase64 = QStringLiteral("STORED");
    // The list holds its own copy of the link, so the icon set on the variable has to be put into
    // the list as well.
    a.items[0] = web;
    // Canned answers let the fetches started by some edits finish without a step in the loop. The
    // empty one for the link's own target means nothing found.
    m_favicons.answers.insert(QStringLiteral("https://example.org/new"), QStringLiteral("NEWICON"));
    m_favicons.answers.insert(web.target, std::nullopt);

    using K = ItemEdit::Kind;
    // Builds an edit for Mini-Dock A. Fields not set by fill keep their defaults, and some rows
    // rely on that: an icon edit without an icon removes the custom icon, and a separator goes
    // above the item unless below is set.
    const auto edit = [&a](K kind, const DockItem& target, const std::function<void(ItemEdit&)>& fill = {}) {
        ItemEdit made {kind, a.id, target};
        if (fill)
            fill(made);
        return made;
    };
    // Differs from the stored link in title and icon. Replacing takes the record whole, so the
    // stored icon must go, whereas a rename leaves it alone.
    DockItem replaced = web;
    replaced.title = QStringLiteral("Replaced");
    replaced.customIconDataBase64.reset();
    const struct
    {
        const char* name;
        ItemEdit edit;
        bool applied;
        // Left empty in rows that must be refused; for those the loop compares the complete
        // settings instead.
        std::function<void(const QList<DockItem>&)> check;
    } cases[] = {
        {"rename keeps the other fields",
            edit(K::rename, seen, [](ItemEdit& e) { e.title = QStringLiteral("New"); }), true,
            [](const QList<DockItem>& items) {
                EXPECT_EQ(items[0].title, QStringLiteral("New"));
                // The sender's copy was taken without this icon. Its survival shows that the
                // rename changed the stored item and did not write the copy back.
                EXPECT_EQ(items[0].customIconDataBase64, QStringLiteral("STORED"));
            }},
        {"custom icon, nested",
            edit(
                K::setCustomIcon, nested, [](ItemEdit& e) { e.customIconPNGBase64 = QStringLiteral("PNG"); }),
            true,
            [](const QList<DockItem>& items) {
                EXPECT_EQ(items[1].childItems->at(0).customIconDataBase64, QStringLiteral("PNG"));
            }},
        {"icon restored", edit(K::setCustomIcon, seen), true,
            [](const QList<DockItem>& items) { EXPECT_FALSE(items[0].customIconDataBase64); }},
        {"clipping text",
            edit(K::setClippingText, clipping, [](ItemEdit& e) { e.text = QStringLiteral("new"); }), true,
            [](const QList<DockItem>& items) { EXPECT_EQ(items[2].target, QStringLiteral("new")); }},
        {"clipping text on a link",
            edit(K::setClippingText, seen, [](ItemEdit& e) { e.text = QStringLiteral("x"); }), false, {}},
        {"Auto Folder", edit(K::toggleAutomationFolder, box), true,
            [](const QList<DockItem>& items) {
                EXPECT_EQ(items[1].folderDisplayMode, DockItemFolderDisplayMode::automationMenu);
                EXPECT_EQ(tree(items), QStringLiteral("W,F[B[]],C,M")) << "the children stay";
            }},
        {"BBEdit folder", edit(K::toggleBBEditProjectFolder, box), true,
            [](const QList<DockItem>& items) { EXPECT_EQ(items[1].openWith, DockItemOpenWith::bbedit); }},
        {"Auto Folder of a link", edit(K::toggleAutomationFolder, seen), false, {}},
        {"Auto Folder inside a folder", edit(K::toggleAutomationFolder, nested), false, {}},
        {"new link",
            edit(K::setLink, seen,
                [](ItemEdit& e) {
                    e.title = QStringLiteral("N");
                    e.text = QStringLiteral("https://example.org/new");
                }),
            true,
            [this](const QList<DockItem>& items) {
                EXPECT_EQ(items[0].title, QStringLiteral("N"));
                EXPECT_EQ(items[0].target, QStringLiteral("https://example.org/new"));
                // Changing the link also asks for the icon of the new address.
                EXPECT_TRUE(m_favicons.targets().contains(QStringLiteral("https://example.org/new")));
            }},
        {"separator below", edit(K::insertSeparator, seen, [](ItemEdit& e) { e.below = true; }), true,
            [](const QList<DockItem>& items) {
                ASSERT_EQ(items.size(), 5);
                // Placed below the link at 0, the separator takes position 1 and the rest moves
                // back by one.
                EXPECT_EQ(items[1].kind, DockItemKind::separator);
            }},
        {"separator above", edit(K::insertSeparator, clipping), true,
            [](const QList<DockItem>& items) {
                ASSERT_EQ(items.size(), 5);
                // Placed above the clipping, the separator takes over its position 2 and the
                // clipping moves to 3.
                EXPECT_EQ(items[2].kind, DockItemKind::separator);
            }},
        {"separator next to a nested item", edit(K::insertSeparator, nested), false, {}},
        {"remove, nested", edit(K::remove, nested), true,
            [](const QList<DockItem>& items) { EXPECT_EQ(tree(items), QStringLiteral("W,F[],C,M")); }},
        {"remove what is gone", edit(K::remove, item(QStringLiteral("Gone"))), false, {}},
        {"replace", edit(K::replace, replaced), true,
            [&replaced](const QList<DockItem>& items) { EXPECT_EQ(items[0], replaced); }},
        {"refresh a link's icon", edit(K::refreshFavicon, seen), true,
            [this, &web](const QList<DockItem>&) { EXPECT_TRUE(m_favicons.targets().contains(web.target)); }},
        {"refresh a clipping's icon", edit(K::refreshFavicon, clipping), false, {}},
        {"whole media file", edit(K::wholeMediaFile, clip), true,
            [&clip](const QList<DockItem>& items) {
                // Expected result: the stored clip without its start and end. The refused row with
                // the relinked copy shows that the target must match too, so a range is not
                // removed from an item that points to a different file.
                DockItem whole = clip;
                whole.mediaStartTime.reset();
                whole.mediaEndTime.reset();
                EXPECT_EQ(items[3], whole) << "the range goes, the volume stays";
            }},
        {"whole media file of another file", edit(K::wholeMediaFile, relinked), false, {}},
        {"whole media file of a link", edit(K::wholeMediaFile, seen), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same records in a new store, so edits do not build on each
        // other. The favicon fake is shared, and its list of requests grows from row to row.
        auto store = storeWith(settingsOf({a}));
        store->setFaviconFetch(m_favicons.function());
        const AppSettings before = store->settings();
        EXPECT_EQ(store->applyItemEdit(c.edit), c.applied);
        if (c.check)
            c.check(store->settings().docks[0].items);
        // A refused edit must leave the entire settings as they were, not just the item it names.
        if (!c.applied)
            EXPECT_EQ(store->settings(), before);
        // Lets favicon fetches started by the edit finish while their store still exists, before
        // the next row opens another.
        drainEvents();
    }

    // A Mini-Dock that is gone: nothing.
    auto store = storeWith(settingsOf({a}));
    ItemEdit elsewhere = edit(K::rename, seen, [](ItemEdit& e) { e.title = QStringLiteral("X"); });
    // Only the Mini-Dock id is wrong; the item id is valid and present in A. The edit must not
    // fall back to searching other Mini-Docks.
    elsewhere.dockID = QUuid::createUuid();
    EXPECT_FALSE(store->applyItemEdit(elsewhere));
    EXPECT_EQ(m_posted, 0);
}
