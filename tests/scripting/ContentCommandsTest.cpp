/*
 * Sends scripting commands over D-Bus and checks three things about what comes back: the reply or
 * its numbered error, the settings left in the store, and the newest history entry. SetUp() fills
 * the store with two Mini-Docks, and the small helpers turn those items into references by id,
 * name, position, range or test, then read titles back out of the store. A test calls startBus()
 * before its first command. Many tests are tables of rows run in a loop; a loop either loads the
 * same settings again for each row or relies on its rows changing nothing, so a new row has to fit
 * the scheme of its loop.
 */
#include "model/DockItemTree.h"
#include "scripting/ScriptingFixture.h"
#include "support/HeldWorkerPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace lumarel {

namespace {

// Two Mini-Docks: Work (folder Tools holding Safari and Notes, then Report, Site and a separator) and Home.
class ContentCommandsTest : public ScriptingFixture
{
protected:
    // Builds from the inside out: the two children first, then the folder that takes them, then
    // the Mini-Dock that takes the folder. The positions that result are relied on throughout: in
    // Work, Tools is 1, Report 2, Site 3 and the separator 4; in Tools, Notes is 2. Adding or
    // reordering an item here shifts the expected lists and indexes of nearly the whole suite.
    void SetUp() override
    {
        // The base set-up has to run before useSettings() below, which works on state this class
        // inherits.
        ScriptingFixture::SetUp();
        safari = makeItem(
            DockItemKind::application, QStringLiteral("Safari"), QStringLiteral("/opt/Safari.app"));
        notes = makeItem(DockItemKind::file, QStringLiteral("Notes"), QStringLiteral("/tmp/notes.txt"));
        tools = makeFolder(QStringLiteral("Tools"), {safari, notes});
        report = makeItem(DockItemKind::file, QStringLiteral("Report"), QStringLiteral("/tmp/report.pdf"));
        site = makeItem(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://example.org"));
        // The separator is given no title, so it reads back as an empty string. That is the
        // QString() at the end of the expected title lists.
        separator = makeItem(DockItemKind::separator);
        work = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {tools, report, site, separator});
        // Home has no items. Index 1 is therefore already out of range there, and a copy sent to
        // it becomes its single item.
        home = makeMiniDock(QStringLiteral("Home"), ScreenEdge::right);
        // The store now holds items with the same ids as the members, which is what lets work.id
        // or tools.id address them later. Changing a member afterwards does nothing to the store
        // until useSettings() is called again.
        useSettings(makeSettings({work, home}));
    }

    // Refers by id, so the reference survives a rename or a reorder. After the Mini-Dock is
    // deleted it still names that one id and goes stale instead of sliding to a neighbour, which
    // several tests use to send a reference to something gone.
    ScriptValue workRef() const { return miniDockWithID(work.id); }
    // Wraps the item's id in Work's reference, so it fits top-level items of Work. For a child of
    // Tools use nested(), which adds the folder as a further container.
    ScriptValue ref(const DockItem& item) const { return itemWithID(item.id, workRef()); }
    // Gives a chain of three: the child, inside Tools, inside Work. The command sees the folder as
    // the direct container.
    ScriptValue nested(const DockItem& item) const { return itemWithID(item.id, ref(tools)); }
    // The container may be an empty value. The reference then names no Mini-Dock, and the command
    // has to take it from elsewhere, such as its "to" argument.
    static ScriptValue itemNamed(const QString& name, const ScriptValue& container)
    {
        return element(ObjectReference::Form::name, QStringLiteral("dockItems"), text(name), container);
    }
    // Counts the way scripts do, from 1, and -1 is the last item. Position 2 of Work is Report,
    // which is items.at(1) in the store.
    static ScriptValue itemAt(qint64 index, const ScriptValue& container)
    {
        return element(ObjectReference::Form::index, QStringLiteral("dockItems"),
            ScriptValue::fromInteger(index), container);
    }
    // The argument is a position in the store's list, counted from 0: titles(1) reads the
    // Mini-Dock that miniDockAt(2) refers to. Only the top level is listed, so children of Tools
    // don't appear here. The dock must exist, because at() doesn't accept an index past the end.
    QStringList titles(int dock = 0) const
    {
        QStringList list;
        for (const DockItem& item : store->settings().docks.at(dock).items)
            list.append(item.title);
        return list;
    }
    // The two ends are passed on exactly as given, without sorting or clamping, so that backwards
    // ranges and ranges past the end reach the command.
    static ScriptValue range(qint64 first, qint64 last, const ScriptValue& container)
    {
        return element(ObjectReference::Form::range, QStringLiteral("dockItems"),
            ScriptValue::fromList({ScriptValue::fromInteger(first), ScriptValue::fromInteger(last)}),
            container);
    }
    // This form needs no key, hence the empty value in the place where the others carry a name, an
    // index or a list.
    static ScriptValue every(const ScriptValue& container)
    {
        return element(ObjectReference::Form::every, QStringLiteral("dockItems"), {}, container);
    }
    // The items of `container` whose name passes `op` against `value`.
    static ScriptValue whose(const char* op, const char* value, const ScriptValue& container)
    {
        // A test travels as a record of three texts: which property to look at, how to compare,
        // and what to compare with. The property is fixed to the name here, so whose("=", "Ex",
        // work) asks for the items called Ex.
        ScriptValue test;
        test.type = ScriptValue::Type::record;
        test.record = {{QStringLiteral("operator"), text(QString::fromLatin1(op))},
            {QStringLiteral("property"), text(QStringLiteral("name"))},
            {QStringLiteral("value"), text(QString::fromLatin1(value))}};
        return element(ObjectReference::Form::filter, QStringLiteral("dockItems"), test, container);
    }
    // The titles in the folder Tools, wherever it is; empty when it is gone.
    QStringList childTitles() const
    {
        // Searches the first Mini-Dock in the store, at whatever depth Tools lies there. An empty
        // list can mean that the folder is gone or that it has no children; a test that must tell
        // these apart also looks at titles().
        QStringList list;
        // Kept in a local because find() hands back a pointer to an item in the list it searched,
        // and the loop below still reads through that pointer.
        const QList<DockItem> items = store->settings().docks.at(0).items;
        if (const DockItem* folder = DockItemTree::find(tools.id, items))
            for (const DockItem& child : folder->childItems.value_or(QList<DockItem> {}))
                list.append(child.title);
        return list;
    }
    // Lists the Mini-Docks in stored order, so it shows both which ones exist and how a reposition
    // left them.
    QStringList dockNames() const
    {
        QStringList names;
        for (const LumarelConfig& dock : store->settings().docks)
            names.append(dock.name);
        return names;
    }
    // Spells out the pair type so that a row can write its arguments as a plain braced list.
    static QPair<QString, ScriptValue> arg(const QString& key, const ScriptValue& value)
    {
        return {key, value};
    }

    // These members record what SetUp() built, above all the ids. They don't follow the store:
    // after a command has renamed, moved or removed something, read the store for the present
    // state and use the members only to address it.
    DockItem safari, notes, tools, report, site, separator;
    LumarelConfig work, home;
};

TEST_F(ContentCommandsTest, DeleteFindsOneKindOfTargetAndReportsWhatItCouldNotResolve)
{
    startBus();
    // Every Mini-Dock at once, and the last one, name no single Mini-Dock and so nothing is deleted.
    const QDBusMessage every = command(
        QStringLiteral("delete"), element(ObjectReference::Form::every, QStringLiteral("miniDocks"), {}));
    EXPECT_EQ(every.errorName(), ScriptingBus::errorName(1304));
    // Position -1 is refused here although there is a last Mini-Dock. For items the same index is
    // accepted by the removal by position, so the two must not be merged carelessly.
    EXPECT_EQ(command(QStringLiteral("delete"), miniDockAt(-1)).errorName(), ScriptingBus::errorName(1304));
    const QDBusMessage unknown = command(QStringLiteral("delete"), miniDockNamed(QStringLiteral("Nowhere")));
    EXPECT_EQ(unknown.errorName(), ScriptingBus::errorName(1304));
    const QStringList lines = unknown.errorMessage().split(QLatin1Char('\n'));
    // Stops the test when the message has another shape, since the lines are indexed directly
    // below. The fourth line is counted but its text is left open.
    ASSERT_EQ(lines.size(), 4) << unknown.errorMessage().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Delete failed because the target mini dock could not be resolved."));
    // Sent to the application, which is what the receivers evaluate to.
    EXPECT_EQ(lines[1], QStringLiteral("evaluatedReceivers => Application [value=Lumarel]"));
    EXPECT_EQ(lines[2], QStringLiteral("directParameter => NameSpecifier [key=miniDocks; name=Nowhere]"));
    // Three refused commands later both Mini-Docks are still there, in their old order.
    EXPECT_EQ(dockNames(), (QStringList {QStringLiteral("Work"), QStringLiteral("Home")}));

    // Items: top level only, by name or index; a folder is no container.
    const QDBusMessage nestedName
        = command(QStringLiteral("delete"), itemNamed(QStringLiteral("Notes"), workRef()));
    // Notes does exist, but inside Tools. The search by name covers Work's own level, so it finds
    // nothing and the item error 1305 comes back.
    EXPECT_EQ(nestedName.errorName(), ScriptingBus::errorName(1305));
    EXPECT_TRUE(nestedName.errorMessage().startsWith(
        QStringLiteral("Delete failed because the target could not be resolved to a dock item.\n")));
    // The Mini-Dock the item was looked for in, by its id and name.
    EXPECT_EQ(nestedName.errorMessage().split(QLatin1Char('\n')).value(1),
        QStringLiteral("evaluatedReceivers => ScriptableMiniDock [dockID=")
            + work.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(", name=Work]"));
    // Work has four items, so 5 is the first position past the end. The container was found, which
    // makes this the item error 1305 and not 1304.
    EXPECT_EQ(
        command(QStringLiteral("delete"), itemAt(5, workRef())).errorName(), ScriptingBus::errorName(1305));
    // The same number as for an unknown Mini-Dock: the container is a folder, so no Mini-Dock
    // could be made out of it, although the folder does have a first child.
    EXPECT_EQ(
        command(QStringLiteral("delete"), itemAt(1, ref(tools))).errorName(), ScriptingBus::errorName(1304));
    // The list mixes a name and a position, and position 3 has to mean Site, as it did before
    // anything was removed. If Report went first and the position were looked up afterwards, 3
    // would hit the separator and leave Tools and Site behind.
    EXPECT_EQ(
        command(QStringLiteral("delete"),
            ScriptValue::fromList({itemNamed(QStringLiteral("Report"), workRef()), itemAt(3, workRef())}))
            .type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(titles(), (QStringList {QStringLiteral("Tools"), QString()}));
    // Entry 0 is the newest one. Using value(0) instead of an index gives a default entry when the
    // history is empty, so the check fails with a message and doesn't crash.
    EXPECT_EQ(
        entries().value(0).result, QStringLiteral("Removed dock item \"Report\" from mini dock \"Work\"."))
        << "the record tells of the first target in the list";

    // The same Mini-Dock named twice: the later entry deletes it, the earlier one then finds it gone, and
    // the reply is that failure although the Mini-Dock is gone.
    const QDBusMessage twice = command(QStringLiteral("delete"),
        ScriptValue::fromList({miniDockAt(2), miniDockNamed(QStringLiteral("Home"))}));
    EXPECT_EQ(twice.errorName(), ScriptingBus::errorName(1306));
    EXPECT_EQ(twice.errorMessage(),
        QStringLiteral("Delete mini dock failed because the target mini dock no longer exists."));
    // Home is gone even though the reply was an error, so a failed reply to a list doesn't mean
    // that nothing was changed.
    EXPECT_EQ(dockNames(), QStringList {QStringLiteral("Work")});
    EXPECT_EQ(entries().value(0).success, std::optional<bool>(false));
}

// Runs one table through two entrances, the delete command and the bus's Remove method, and
// expects the same stored result and the same kind of history entry from both. The rows show how a
// Mini-Dock and a folder differ: a Mini-Dock refuses a position it doesn't have, a folder passes
// over it.
TEST_F(ContentCommandsTest, ItemsAreRemovedByPositionFromAMiniDockOrAFolder)
{
    startBus();
    // The first placeholder takes the offending index and the second the Mini-Dock's name. For the
    // range 3 to 9 the index reported is 9, the end that lies outside.
    const QString outOfRange
        = QStringLiteral("Delete failed because dock item index %1 is out of range for mini dock \"%2\".");
    // The untouched state, which a failing row must leave behind. all.mid(0, 3) is the same list
    // without the separator, the result of removing position -1.
    const QStringList all {
        QStringLiteral("Tools"), QStringLiteral("Report"), QStringLiteral("Site"), QString()};
    const QStringList both {QStringLiteral("Safari"), QStringLiteral("Notes")};
    struct Case
    {
        const char* what;
        bool byDelete; // the delete command, else the bus's removal by position
        ScriptValue spec;
        int number; // 0: succeeds
        QString message;
        QStringList left; // Work's top level afterwards
        QStringList children; // the folder's afterwards
    };
    // Worked rows: range 2 to 3 takes Report and Site and leaves Tools and the separator. Range 3
    // to 9 fails as a whole, so Site stays too. Range 2 to 4 in Tools takes Notes, then skips 3
    // and 4, because the folder has two children. "contains e" matches Report and Site, while
    // Notes isn't looked at inside its folder. "starts with n" matches Notes, so letter case
    // doesn't count.
    const Case cases[] = {
        {"one index", false, itemAt(2, workRef()), 0, {},
            {QStringLiteral("Tools"), QStringLiteral("Site"), QString()}, both},
        {"the last", false, itemAt(-1, workRef()), 0, {}, all.mid(0, 3), both},
        {"past the end", false, itemAt(5, workRef()), 1205, outOfRange.arg(5).arg(QStringLiteral("Work")),
            all, both},
        {"index 0", false, itemAt(0, workRef()), 1205, outOfRange.arg(0).arg(QStringLiteral("Work")), all,
            both},
        {"an empty Mini-Dock", false, itemAt(1, miniDockNamed(QStringLiteral("Home"))), 1205,
            outOfRange.arg(1).arg(QStringLiteral("Home")), all, both},
        {"a range", true, range(2, 3, workRef()), 0, {}, {QStringLiteral("Tools"), QString()}, both},
        {"a range backwards", false, range(3, 2, workRef()), 0, {}, {QStringLiteral("Tools"), QString()},
            both},
        {"a range past the end removes nothing", true, range(3, 9, workRef()), 1207,
            outOfRange.arg(9).arg(QStringLiteral("Work")), all, both},
        {"every item", true, every(workRef()), 0, {}, {}, {}},
        {"every item of an empty Mini-Dock", true, every(miniDockNamed(QStringLiteral("Home"))), 0, {}, all,
            both},
        {"one child", false, itemAt(2, ref(tools)), 0, {}, all, {QStringLiteral("Safari")}},
        {"a child past the end is passed over", false, itemAt(7, ref(tools)), 0, {}, all, both},
        {"every child", true, every(ref(tools)), 0, {}, all, {}},
        {"children partly past the end", false, range(2, 4, ref(tools)), 0, {}, all,
            {QStringLiteral("Safari")}},
        {"those that pass a test", true, whose("contains", "e", workRef()), 0, {},
            {QStringLiteral("Tools"), QString()}, both},
        {"a test that nothing passes", true, whose("=", "Gone", workRef()), 0, {}, all, both},
        {"a test looks at the top level only", true, whose("=", "Notes", workRef()), 0, {}, all, both},
        {"children that pass a test", false, whose("starts with", "n", ref(tools)), 0, {}, all,
            {QStringLiteral("Safari")}},
        {"an item that is no folder", false, itemAt(1, ref(report)), -1728,
            QStringLiteral("Can’t get the mini dock or folder that holds the items."), all, both},
    };
    for (const Case& c : cases) {
        // Starts each row from the same state. The references in the table were built once, before
        // the loop, and still fit because the reloaded items keep their ids.
        useSettings(makeSettings({work, home}));
        // The command goes through the general Command call, the other entrance through the method
        // Remove, which takes the encoded reference as its one argument.
        const QDBusMessage reply = c.byDelete
            ? command(QStringLiteral("delete"), c.spec)
            : callAndWait(methodCall(QStringLiteral("Remove"), {wire(c.spec)}));
        if (c.number == 0) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << c.what << ": " << reply.errorMessage().toStdString();
        } else {
            EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(c.number)) << c.what;
            EXPECT_EQ(reply.errorMessage(), c.message) << c.what;
        }
        // Checked after failures as well as successes: for a failing row the expected lists are
        // the full ones, which proves that nothing was removed before the error.
        EXPECT_EQ(titles(), c.left) << c.what;
        EXPECT_EQ(childTitles(), c.children) << c.what;
        // entries()[0] is used without a bounds check below, so an empty history has to end the
        // test here.
        ASSERT_FALSE(entries().isEmpty());
        // Both entrances are recorded under the same name. Someone reading the history can't tell
        // from it which one was used.
        EXPECT_EQ(entries()[0].command, QStringLiteral("delete")) << c.what;
        EXPECT_EQ(entries()[0].success, std::optional<bool>(c.number == 0)) << c.what;
        // A failure is recorded with the very sentence that was sent back. For a success this loop
        // checks the flag and leaves the sentence to the check after it.
        if (c.number != 0)
            EXPECT_EQ(entries()[0].result, c.message) << c.what;
    }
    // After removing several, the record tells of the first of them.
    useSettings(makeSettings({work, home}));
    // Positions 2 and 3 are Report and Site, and the record below speaks of Report, the one that
    // comes first in the Mini-Dock.
    EXPECT_EQ(command(QStringLiteral("delete"), range(2, 3, workRef())).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(
        entries().value(0).result, QStringLiteral("Removed dock item \"Report\" from mini dock \"Work\"."));
}

// Another writer takes an item away while one delete removes several: the removal that finds its item
// gone fails with the back end's reason, and the removals before it stay done.
TEST_F(ContentCommandsTest, ARemovalThatFailsPartWayKeepsWhatWentBefore)
{
    startBus();
    // One sentence for the three rows, although the number differs: 1208 when items of a Mini-Dock
    // are removed and 1743 when it is children of a folder.
    const QString gone = QStringLiteral(
        "Remove failed because the target dock item UUID no longer exists in SettingsStore.");
    struct Case
    {
        const char* what;
        ScriptValue spec;
        QUuid takenAway; // by the other writer, right after the first removal
        int number;
        QStringList left;
        QStringList children;
    };
    // The lists left over show that removal runs from the end. In the second row Report and Site
    // pass the test; Site goes first, the other writer takes Report, and Report's own removal then
    // fails. In the third row Notes goes first and Safari is taken, so the folder ends up empty
    // while Work's top level is complete.
    const Case cases[] = {
        // From the last position to the first: Report goes, then Tools is found gone.
        {"two positions of a Mini-Dock", range(1, 2, workRef()), tools.id, 1208,
            {QStringLiteral("Site"), QString()}, {}},
        {"items that pass a test", whose("contains", "e", workRef()), report.id, 1208,
            {QStringLiteral("Tools"), QString()}, {QStringLiteral("Safari"), QStringLiteral("Notes")}},
        {"the children of a folder", every(ref(tools)), safari.id, 1743,
            {QStringLiteral("Tools"), QStringLiteral("Report"), QStringLiteral("Site"), QString()}, {}},
    };
    for (const Case& c : cases) {
        // Loaded before the writer below is connected. The other way round, the change signal from
        // loading could use up the writer's single turn before the delete had begun.
        useSettings(makeSettings({work, home}));
        bool takenAway = false;
        // Stands in for another program part that edits the settings. It reacts to the change
        // signal of the first removal, which puts its own removal between the first and the second
        // step of the same delete.
        const QMetaObject::Connection writer
            = QObject::connect(store.get(), &SettingsStore::settingsChanged, [&] {
                  // exchange() sets the flag and returns its old value in one step. The first
                  // signal finds false and goes on; later ones find true and return. The flag is
                  // set before removeItem() is called, so a signal caused by that very call can't
                  // start another round.
                  if (std::exchange(takenAway, true))
                      return;
                  store->removeItem(work.id, c.takenAway, SettingsStore::SaveTiming::scheduled);
              });
        const QDBusMessage reply = command(QStringLiteral("delete"), c.spec);
        // The lambda holds references to c and takenAway, which belong to this pass of the loop.
        // It must be disconnected before they go, or the next useSettings() could call it with
        // dead references.
        QObject::disconnect(writer);
        // Shows that the writer really stepped in. Without this check a delete that never sent the
        // signal would be hard to tell from a wrong error.
        EXPECT_TRUE(takenAway) << c.what;
        EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(c.number)) << c.what;
        EXPECT_EQ(reply.errorMessage(), gone) << c.what;
        EXPECT_EQ(titles(), c.left) << c.what;
        EXPECT_EQ(childTitles(), c.children) << c.what;
        ASSERT_FALSE(entries().isEmpty());
        EXPECT_EQ(entries()[0].success, std::optional<bool>(false)) << c.what;
        EXPECT_EQ(entries()[0].result, gone) << c.what;
    }
}

// The four commands run in this order for a reason: "my defaults" is tried once before a default
// Mini-Dock is chosen and once after. The factory defaults are applied to Work in between, so what
// Home receives at the end is Work's new content and not the fixture's items.
TEST_F(ContentCommandsTest, DefaultsTakeAMiniDockAndRecordTheirOwnSentence)
{
    startBus();
    // A folder is a valid reference, yet not a Mini-Dock, and the error speaks of the "to"
    // parameter instead of a missing target.
    const QDBusMessage folder
        = command(QStringLiteral("apply factory defaults"), {}, {arg(QStringLiteral("to"), ref(tools))});
    EXPECT_EQ(folder.errorName(), ScriptingBus::errorName(1422));
    EXPECT_EQ(folder.errorMessage(),
        QStringLiteral(
            "Apply factory defaults failed because the 'to' parameter was not a mini dock reference."));

    const QDBusMessage mine
        = command(QStringLiteral("apply my defaults"), {}, {arg(QStringLiteral("to"), workRef())});
    EXPECT_EQ(mine.errorName(), ScriptingBus::errorName(1433));
    EXPECT_EQ(mine.errorMessage(),
        QStringLiteral("Apply my defaults failed because no user default mini dock is set."));

    EXPECT_EQ(
        textOf(command(QStringLiteral("apply factory defaults"), {}, {arg(QStringLiteral("to"), workRef())})),
        QStringLiteral("Factory defaults applied."));
    EXPECT_EQ(entries().value(0).result, QStringLiteral("Factory defaults applied."));
    // Applying defaults replaces the items, it doesn't add to them: Tools from the fixture is no
    // longer there.
    EXPECT_FALSE(titles().contains(QStringLiteral("Tools")));

    // Needed for the next command. Without a chosen default Mini-Dock it would fail with 1433 as
    // above.
    store->setUserDefaultMiniDock(work.id);
    EXPECT_EQ(textOf(command(QStringLiteral("apply my defaults"), {},
                  {arg(QStringLiteral("to"), miniDockNamed(QStringLiteral("Home")))})),
        QStringLiteral("My defaults applied."));
    // Home now shows the same titles in the same order as Work, the chosen default.
    EXPECT_EQ(titles(1), titles(0));
    EXPECT_NE(
        store->settings().docks.at(1).items.value(0).id, store->settings().docks.at(0).items.value(0).id)
        << "copies get ids of their own";
}

// Each row is a call that must be refused with an exact number and sentence. The rows share one
// store that isn't reset between them, and the single check after the loop shows that Work's top
// level came through unchanged, so a row that succeeds doesn't belong in this table.
TEST_F(ContentCommandsTest, AddCommandsCheckTheirInputBeforeChangingAnything)
{
    startBus();
    struct Row
    {
        QString command;
        ScriptValue direct;
        QList<QPair<QString, ScriptValue>> arguments;
        int number;
        QString message;
    };
    // 5 characters of "/tmp/" and 60 of x make 65. The message quotes the first 47 followed by
    // three dots, 50 in all.
    const QString longPath = QStringLiteral("/tmp/") + QString(60, QLatin1Char('x'));
    // The first four rows leave out "to", and each command has its own number for that. Further
    // down, the same faulty "before" gives 1503 for an application and 1512 for a path, with
    // different sentences. A colon path without a volume gives the same sentence for both commands
    // but again 1503 and 1512. Scripts may branch on these numbers, so they are fixed here one by
    // one.
    const QList<Row> rows {
        {QStringLiteral("add application"), text(QStringLiteral("/opt/A.app")), {}, 1502,
            QStringLiteral(
                "Add application failed because the target mini dock or folder could not be resolved.")},
        {QStringLiteral("add path"), text(QStringLiteral("/tmp")), {}, 1511,
            QStringLiteral("Add path failed because the target mini dock or folder could not be resolved.")},
        {QStringLiteral("add url"), text(QStringLiteral("https://a.org")), {}, 1521,
            QStringLiteral("Add url failed because the target mini dock or folder could not be resolved.")},
        {QStringLiteral("add separator"), {}, {}, 1531,
            QStringLiteral(
                "Add separator failed because the target mini dock or folder could not be resolved.")},
        {QStringLiteral("add url"), text(QStringLiteral("ftp://a.org")),
            {arg(QStringLiteral("to"), workRef())}, 1524,
            QStringLiteral("Add url failed because the supplied URL is invalid or missing a supported scheme "
                           "(favorites, file, http, https, shortcuts).")},
        {QStringLiteral("add url"), ScriptValue::fromInteger(3), {arg(QStringLiteral("to"), workRef())}, 1522,
            QStringLiteral("Add url failed because the direct parameter must be a URL string.")},
        {QStringLiteral("add path"), text(longPath), {arg(QStringLiteral("to"), workRef())}, 1513,
            QStringLiteral("Add path failed because the path \"") + longPath.left(47)
                + QStringLiteral("...\" could not be found.")},
        {QStringLiteral("add application"), text(QStringLiteral("/opt/B.APP")),
            {arg(QStringLiteral("to"), workRef()), arg(QStringLiteral("before"), itemAt(9, {}))}, 1503,
            QStringLiteral("Add failed because the referenced dock item index is out of range.")},
        {QStringLiteral("add path"), text(QStringLiteral("/tmp")),
            {arg(QStringLiteral("to"), workRef()), arg(QStringLiteral("before"), itemAt(9, {}))}, 1512,
            QStringLiteral("Add path failed because the path \"/tmp\" could not be resolved.")},
        // Written inside `tell mini dock …`, the reference arrives with that Mini-Dock as its container.
        {QStringLiteral("add application"), text(QStringLiteral("/opt/B.APP")),
            {arg(QStringLiteral("to"), workRef()), arg(QStringLiteral("before"), itemAt(9, workRef()))}, 1503,
            QStringLiteral("Add failed because the referenced dock item index is out of range.")},
        {QStringLiteral("add application"), text(QStringLiteral("/opt/B.APP")),
            {arg(QStringLiteral("to"), workRef()),
                arg(QStringLiteral("before"), itemNamed(QStringLiteral("Gone"), workRef()))},
            1503, QStringLiteral("Add failed because the referenced dock item name could not be resolved.")},
        {QStringLiteral("add separator"), {},
            {arg(QStringLiteral("to"), workRef()), arg(QStringLiteral("before"), ref(report)),
                arg(QStringLiteral("after"), ref(site))},
            1532,
            QStringLiteral("Add failed because both 'before' and 'after' were supplied. Only one insertion "
                           "position may be used.")},
        // A plain folder is executable, but no application.
        {QStringLiteral("add application"), text(m_dir.path()), {arg(QStringLiteral("to"), workRef())}, 1503,
            QStringLiteral(
                "Add application failed because the path does not point to an application bundle.")},
        // A relative path would be taken against whatever folder the program runs in.
        {QStringLiteral("add path"), text(QStringLiteral("relative/path")),
            {arg(QStringLiteral("to"), workRef())}, 1512,
            QStringLiteral("Add path failed because the path is relative; give a full path.\nPath: "
                           "\"relative/path\"")},
        // A colon path names a volume first; one without a volume name is no path. Qt's own resources,
        // whose paths begin with a colon, are never reached.
        {QStringLiteral("add path"), text(QStringLiteral(":/dockview/symbols")),
            {arg(QStringLiteral("to"), workRef())}, 1512,
            QStringLiteral("Add path failed because the supplied Apple path could not be resolved.\nPath: "
                           "\":/dockview/symbols\"")},
        {QStringLiteral("add application"), text(QStringLiteral(":/com.orlendt.lumarel.desktop")),
            {arg(QStringLiteral("to"), workRef())}, 1503,
            QStringLiteral("Add path failed because the supplied Apple path could not be resolved.")},
        {QStringLiteral("add path"), text(QStringLiteral("NoSuchVolume:Projects:")),
            {arg(QStringLiteral("to"), workRef())}, 1513,
            QStringLiteral(
                "Add path failed because the path \"NoSuchVolume:Projects:\" could not be found.")},
        // A value that is no path is quoted as the language writes it.
        {QStringLiteral("add path"), ScriptValue::fromInteger(5), {arg(QStringLiteral("to"), workRef())},
            1512,
            QStringLiteral("Add path failed because the supplied value could not be resolved.\nPath: \"5\"")},
    };
    for (const Row& row : rows) {
        // Names the row in a failure. The message is part of it because several rows use the same
        // command.
        SCOPED_TRACE(row.command.toStdString() + " " + row.message.toStdString());
        const QDBusMessage reply = command(row.command, row.direct, row.arguments);
        EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(row.number));
        EXPECT_EQ(reply.errorMessage(), row.message);
        EXPECT_EQ(entries().value(0).success, std::optional<bool>(false));
    }
    // The separator is still the one QString() at the end, so none of the separator rows added
    // another.
    EXPECT_EQ(titles(),
        (QStringList {QStringLiteral("Tools"), QStringLiteral("Report"), QStringLiteral("Site"), QString()}));
}

// Covers an insertion into a Mini-Dock and one into a folder. In both, "to" names the place and
// "before" the neighbour, and the new item takes the neighbour's position and pushes it down by
// one.
TEST_F(ContentCommandsTest, AddedItemsLandWhereTheReferencesSay)
{
    startBus();
    // Three allowances are tested at once. The URL has blanks around it and its scheme in
    // capitals, and is still accepted. The "before" reference has no container, so Site is looked
    // for in the Mini-Dock given by "to". The empty "named" is kept as an empty title and isn't
    // replaced by one made from the URL.
    const ScriptValue added
        = resultOf(command(QStringLiteral("add url"), text(QStringLiteral(" HTTPS://a.org/x ")),
            {arg(QStringLiteral("to"), workRef()),
                arg(QStringLiteral("before"), itemNamed(QStringLiteral("Site"), {})),
                arg(QStringLiteral("named"), text(QString()))}));
    ASSERT_TRUE(added.isReference());
    // The new item took position 3 and moved Site to 4. Its title is empty like the separator's,
    // which is why the kind is checked as well.
    EXPECT_EQ(titles(),
        (QStringList {QStringLiteral("Tools"), QStringLiteral("Report"), QString(), QStringLiteral("Site"),
            QString()}));
    EXPECT_EQ(store->settings().docks.at(0).items.at(2).kind, DockItemKind::url);

    // Into a folder: before a child; the object comes back inside that folder.
    const QString folderPath = m_dir.filePath(QStringLiteral("Projects"));
    // The directory has to exist on disk, because "add path" refuses a path it can't find.
    ASSERT_TRUE(QDir().mkpath(folderPath));
    const ScriptValue inFolder = resultOf(command(QStringLiteral("add path"), text(folderPath),
        {arg(QStringLiteral("to"), ref(tools)), arg(QStringLiteral("before"), nested(notes))}));
    ASSERT_TRUE(inFolder.isReference());
    // Falls back to an empty reference when there is no container. The comparison then fails and
    // is reported, where following a null container would end the whole run.
    EXPECT_EQ(inFolder.reference->container ? *inFolder.reference->container : ObjectReference {},
        *ref(tools).reference);
    const DockItem* folder = DockItemTree::find(tools.id, store->settings().docks.at(0).items);
    // Both the folder and its optional list of children must be there before the lines below
    // follow them.
    ASSERT_TRUE(folder && folder->childItems);
    ASSERT_EQ(folder->childItems->size(), 3);
    // Index 1 counts from 0: the new folder stands between the first child and Notes, which moved
    // from 1 to 2.
    EXPECT_EQ(folder->childItems->at(1).title, QStringLiteral("Projects"));
    EXPECT_EQ(folder->childItems->at(1).kind, DockItemKind::folder) << "a directory becomes a folder item";
    EXPECT_EQ(textOf(get(propertyOf(QStringLiteral("kind"), inFolder))), QStringLiteral("Folder"));
}

// The kind is read loosely, with other letter case, outer blanks and a missing inner blank
// accepted, while the other arguments are checked strictly. The refused rows leave Work with its
// four items, which is confirmed before the last command adds one.
TEST_F(ContentCommandsTest, MakeNewDockItemReadsKindsAsScriptsWriteThem)
{
    startBus();
    for (const QString& kind :
        {QStringLiteral("Shell Script"), QStringLiteral("shell script"), QStringLiteral(" shellscript ")}) {
        const ScriptValue made = resultOf(command(QStringLiteral("make new dock item"), {},
            {arg(QStringLiteral("kind"), text(kind)),
                arg(QStringLiteral("to"), miniDockNamed(QStringLiteral("Home"))),
                arg(QStringLiteral("target"), text(QStringLiteral("echo hi")))}));
        // Whatever spelling was sent, the kind reads back in the one form with capitals and a
        // blank.
        EXPECT_EQ(textOf(get(propertyOf(QStringLiteral("kind"), made))), QStringLiteral("Shell Script"));
    }
    // No "named" was given, so each of the three items takes its target as its title.
    EXPECT_EQ(titles(1), QStringList(3, QStringLiteral("echo hi")));

    struct Row
    {
        QList<QPair<QString, ScriptValue>> arguments;
        int number;
        QString message;
    };
    const QString requiresBoth
        = QStringLiteral("Make new dock item requires kind and a destination mini dock.");
    // A kind that isn't text counts as a missing kind, and a folder as a missing destination: both
    // give 1921, although "add path" does accept a folder. A target of two blanks counts as no
    // text at all. Position 0 is refused, since positions start at 1.
    const QList<Row> rows {
        {{arg(QStringLiteral("kind"), text(QStringLiteral("Lumarel Search"))),
             arg(QStringLiteral("to"), workRef())},
            1922, QStringLiteral("Unsupported dock item kind \"Lumarel Search\".")},
        {{arg(QStringLiteral("kind"), ScriptValue::fromInteger(2)), arg(QStringLiteral("to"), workRef())},
            1921, requiresBoth},
        {{arg(QStringLiteral("kind"), text(QStringLiteral("file"))), arg(QStringLiteral("to"), ref(tools))},
            1921, requiresBoth},
        {{arg(QStringLiteral("kind"), text(QStringLiteral("url"))), arg(QStringLiteral("to"), workRef()),
             arg(QStringLiteral("position"), ScriptValue::fromInteger(0))},
            1922, QStringLiteral("Position must be 1 or greater.")},
        {{arg(QStringLiteral("kind"), text(QStringLiteral("media"))), arg(QStringLiteral("to"), workRef())},
            1922, QStringLiteral("Target is required for Media.")},
        {{arg(QStringLiteral("kind"), text(QStringLiteral("clipping"))), arg(QStringLiteral("to"), workRef()),
             arg(QStringLiteral("target"), text(QStringLiteral("  ")))},
            1922, QStringLiteral("Text is required for Clipping.")},
        {{arg(QStringLiteral("kind"), text(QStringLiteral("URL"))), arg(QStringLiteral("to"), workRef()),
             arg(QStringLiteral("target"), text(QStringLiteral("no scheme")))},
            1922, QStringLiteral("Target must be a valid URL.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        const QDBusMessage reply = command(QStringLiteral("make new dock item"), {}, row.arguments);
        EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(row.number));
        EXPECT_EQ(reply.errorMessage(), row.message);
    }
    EXPECT_EQ(titles().size(), 4);

    resultOf(command(QStringLiteral("make new dock item"), {},
        {arg(QStringLiteral("kind"), text(QStringLiteral("url"))), arg(QStringLiteral("to"), workRef()),
            arg(QStringLiteral("target"), text(QStringLiteral("https://example.com/page"))),
            arg(QStringLiteral("position"), text(QStringLiteral("top")))}));
    EXPECT_EQ(titles().value(0), QStringLiteral("page"));
}

// The steps build on one another, since nothing resets the store in between. Work's titles grow
// from Tools, Report, Site and the separator by one copy at a time, so the positions expected
// further down depend on the steps above them; insert a new step with care.
TEST_F(ContentCommandsTest, DuplicatesLandAfterTheirSourceOrAtTheEndElsewhere)
{
    startBus();
    resultOf(command(QStringLiteral("duplicate dock item"), ref(site)));
    EXPECT_EQ(titles(),
        (QStringList {QStringLiteral("Tools"), QStringLiteral("Report"), QStringLiteral("Site"),
            QStringLiteral("Site"), QString()}));
    // The copy is the answer; the command's entry stays pending.
    EXPECT_EQ(entries().value(0).command, QStringLiteral("duplicate dock item"));
    // An empty optional means the outcome was not filled in, which differs from false, the mark of
    // a failure.
    EXPECT_FALSE(entries().value(0).success.has_value());
    // Second in its folder: third in the Mini-Dock's top level.
    resultOf(command(QStringLiteral("duplicate dock item"), nested(notes),
        {arg(QStringLiteral("named"), text(QStringLiteral("  ")))}));
    // Notes is child 2 of Tools, so its copy goes to position 3 of Work, between Report and Site.
    // The "named" argument was two blanks, which counts as no name, and the copy keeps the title
    // Notes.
    EXPECT_EQ(titles().value(2), QStringLiteral("Notes"));
    // Mini-Dock 2 is Home, which was empty, so the copy of the folder is its one item.
    resultOf(command(
        QStringLiteral("duplicate dock item"), ref(tools), {arg(QStringLiteral("to"), miniDockAt(2))}));
    ASSERT_EQ(store->settings().docks.at(1).items.size(), 1);
    // This is a reference into the store's own list. Finish reading it before the next command
    // that changes the settings.
    const DockItem& copy = store->settings().docks.at(1).items.at(0);
    EXPECT_NE(copy.id, tools.id);
    ASSERT_TRUE(copy.childItems && copy.childItems->size() == 2);
    EXPECT_NE(copy.childItems->at(0).id, safari.id) << "nested children get fresh ids too";

    // A destination Mini-Dock that does not exist is refused, not swapped for the source's.
    const QDBusMessage nowhere = command(QStringLiteral("duplicate dock item"), ref(site),
        {arg(QStringLiteral("to"), miniDockNamed(QStringLiteral("Nowhere")))});
    EXPECT_EQ(nowhere.errorName(), ScriptingBus::errorName(-1728));
    EXPECT_EQ(nowhere.errorMessage(), QStringLiteral("Can’t get mini dock \"Nowhere\"."));
    // Still the two from the first step: the refused command made no copy in Work either.
    EXPECT_EQ(titles().count(QStringLiteral("Site")), 2);
    // A folder is no destination: the copy goes to the source's own Mini-Dock, right after the source.
    resultOf(
        command(QStringLiteral("duplicate dock item"), ref(report), {arg(QStringLiteral("to"), ref(tools))}));
    // The positions after Tools now hold the original and its copy; mid(1, 2) takes two titles
    // starting at index 1.
    EXPECT_EQ(titles().mid(1, 2), (QStringList {QStringLiteral("Report"), QStringLiteral("Report")}));
    EXPECT_EQ(childTitles(), (QStringList {QStringLiteral("Safari"), QStringLiteral("Notes")}));
    // Positions may carry a sign.
    resultOf(command(QStringLiteral("duplicate dock item"), ref(site),
        {arg(QStringLiteral("position"), text(QStringLiteral("+1")))}));
    // "+1" was read as position 1, so the copy stands before Tools.
    EXPECT_EQ(titles().value(0), QStringLiteral("Site"));

    // An item the script still holds but that was deleted meanwhile.
    const ScriptValue gone = ref(report);
    // A copy titled Report is still in Work at this point. The reference goes by id, so the
    // command reports the missing original and doesn't take the copy for it.
    store->removeItem(work.id, report.id);
    const QDBusMessage missing = command(QStringLiteral("duplicate dock item"), gone);
    EXPECT_EQ(missing.errorName(), ScriptingBus::errorName(1933));
    EXPECT_EQ(missing.errorMessage(), QStringLiteral("The dock item to duplicate no longer exists."));

    const QDBusMessage moved
        = command(QStringLiteral("move dock item"), ref(site), {arg(QStringLiteral("before"), ref(tools))});
    EXPECT_EQ(textOf(moved), QStringLiteral("Dock item moved."));
    EXPECT_EQ(titles().value(0), QStringLiteral("Site"));
    // The history holds the same sentence that the script received.
    EXPECT_EQ(entries().value(0).result, QStringLiteral("Dock item moved."));
}

// Two items with one name: a name reference is the first of them, for every command that takes one.
TEST_F(ContentCommandsTest, ANameReferencePicksTheFirstOfItsNamesakes)
{
    // Only the first Twin has a child. That makes the two folders distinguishable when a command
    // reads or fills one of them.
    DockItem child = makeItem(DockItemKind::file, QStringLiteral("Child"), QStringLiteral("/tmp/child"));
    const DockItem twinA = makeFolder(QStringLiteral("Twin"), {child});
    const DockItem twinB = makeFolder(QStringLiteral("Twin"), {});
    const DockItem exA
        = makeItem(DockItemKind::url, QStringLiteral("Ex"), QStringLiteral("https://a.example"));
    const DockItem exB
        = makeItem(DockItemKind::url, QStringLiteral("Ex"), QStringLiteral("https://b.example"));
    // The positions used in the checks, counted from 0: the two folders at 0 and 1, the two links
    // at 2 and 3. The links share a title and differ in target, so a look at the target tells
    // which one a command acted on.
    const LumarelConfig twins
        = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {twinA, twinB, exA, exB});
    // A second Mini-Dock named Work, after the first.
    const LumarelConfig namesake = makeMiniDock(QStringLiteral("Work"), ScreenEdge::right, {report});
    startBus();
    // This local hides the fixture's member of the same name. It refers to the Mini-Dock by name,
    // so the references built on it are ambiguous twice over: two Mini-Docks are called Work, and
    // two items in the first one share a name.
    const ScriptValue work = miniDockNamed(QStringLiteral("Work"));
    const ScriptValue ex = itemNamed(QStringLiteral("Ex"), work);
    const ScriptValue twin = itemNamed(QStringLiteral("Twin"), work);
    // Returns a copy of the list as it is at the moment of the call, so a check that calls it
    // twice reads the store twice.
    auto items = [this] { return store->settings().docks.at(0).items; };
    auto ids = [&items] {
        QList<QUuid> list;
        for (const DockItem& item : items())
            list.append(item.id);
        return list;
    };
    // The call and its check are stored as functions because they must run inside the loop, after
    // the settings have been loaded afresh. Values computed while the table is built would
    // describe the fixture's state instead.
    struct Row
    {
        const char* what;
        std::function<QDBusMessage()> send;
        std::function<void()> check;
    };
    // The expected effect falls on the first namesake: removing Ex leaves the second link, moving
    // it puts the first link ahead of both folders, and adding to Twin fills the folder that
    // already had a child. Rows with an empty check change nothing worth reading from the store;
    // their answer is in the reply and is examined in the loop.
    const Row rows[] = {
        {"remove dock item", [&] { return command(QStringLiteral("remove dock item"), ex); },
            [&] {
                EXPECT_EQ(ids(), (QList<QUuid> {twinA.id, twinB.id, exB.id}));
            }},
        {"delete", [&] { return command(QStringLiteral("delete"), ex); },
            [&] {
                EXPECT_EQ(ids(), (QList<QUuid> {twinA.id, twinB.id, exB.id}));
            }},
        {"duplicate dock item", [&] { return command(QStringLiteral("duplicate dock item"), ex); },
            [&] {
                // A failed ASSERT leaves just this lambda, and the loop goes on with the next row.
                // It guards the accesses to indexes 3 and 4: the copy at 3 carries the first
                // link's target and the second link has moved to 4.
                ASSERT_EQ(items().size(), 5);
                EXPECT_EQ(items().at(3).target, QStringLiteral("https://a.example"));
                EXPECT_EQ(items().at(4).id, exB.id);
            }},
        {"add url to a folder",
            [&] {
                return command(QStringLiteral("add url"), text(QStringLiteral("https://new.example")),
                    {arg(QStringLiteral("to"), twin)});
            },
            [&] {
                // The child that was there and the new link make two, while the second Twin stays
                // empty.
                EXPECT_EQ(items().at(0).childItems.value_or(QList<DockItem> {}).size(), 2);
                EXPECT_TRUE(items().at(1).childItems.value_or(QList<DockItem> {}).isEmpty());
            }},
        {"add url before",
            [&] {
                return command(QStringLiteral("add url"), text(QStringLiteral("https://new.example")),
                    {arg(QStringLiteral("to"), work), arg(QStringLiteral("before"), ex)});
            },
            [&] { EXPECT_EQ(items().at(2).target, QStringLiteral("https://new.example")); }},
        {"set name",
            [&] { return set(propertyOf(QStringLiteral("name"), ex), text(QStringLiteral("Renamed"))); },
            [&] {
                EXPECT_EQ(items().at(2).title, QStringLiteral("Renamed"));
                EXPECT_EQ(items().at(3).title, QStringLiteral("Ex"));
            }},
        {"move dock item",
            [&] {
                return command(QStringLiteral("move dock item"), ex, {arg(QStringLiteral("before"), twin)});
            },
            [&] {
                EXPECT_EQ(ids(), (QList<QUuid> {exA.id, twinA.id, twinB.id, exB.id}));
            }},
        {"open dock item", [&] { return command(QStringLiteral("open dock item"), ex); },
            [&] {
                ASSERT_EQ(host.opened.size(), 1);
                EXPECT_EQ(host.opened.first().id, exA.id);
            }},
        {"get", [&] { return get(propertyOf(QStringLiteral("target"), ex)); }, [] {}},
        {"count", [&] { return callAndWait(methodCall(QStringLiteral("Count"), {wire(every(work))})); },
            [] {}},
        {"build hierarchy",
            [&] {
                return command(QStringLiteral("build hierarchy"), twin,
                    {arg(QStringLiteral("outputFormat"), text(QStringLiteral("markdown")))});
            },
            [] {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        useSettings(makeSettings({twins, namesake}));
        // The host keeps what was opened across rows, and the check for "open dock item" expects
        // exactly one.
        host.opened.clear();
        const QDBusMessage reply = row.send();
        // Checked before the row's own check, so that a refused command shows its error text
        // instead of a puzzling difference in the lists.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << reply.errorName().toStdString() << ": " << reply.errorMessage().toStdString();
        row.check();
        EXPECT_EQ(store->settings().docks.at(1).items.size(), 1) << "the second Work is never touched";
        const QString what = QString::fromLatin1(row.what);
        if (what == QLatin1String("get")) {
            EXPECT_EQ(resultOf(reply).text, QStringLiteral("https://a.example"));
        } else if (what == QLatin1String("count")) {
            // Four is the top level of the first Work. The child inside Twin and the item in the
            // second Work aren't counted.
            EXPECT_EQ(reply.arguments().value(0).toLongLong(), 4);
        } else if (what == QLatin1String("build hierarchy")) {
            EXPECT_TRUE(resultOf(reply).text.contains(QStringLiteral("Child"))) << "the first Twin holds it";
        }
    }
    // Every one of them stays reachable through a test.
    const QDBusMessage all = get(propertyOf(QStringLiteral("target"), whose("=", "Ex", work)));
    // Uses the settings the last row left, and "build hierarchy" only reads. Were a row that
    // removes or adds a link named Ex placed last, this number would change.
    EXPECT_EQ(resultOf(all).list.size(), 2);
}

// A move picks its item through the whole reference and fails when it cannot do what it was asked.
TEST_F(ContentCommandsTest, MoveTakesTheItemItsWholeReferenceNames)
{
    startBus();
    // Home is empty at first and gets one item below, so that a reference to its first item can be
    // resolved.
    const ScriptValue homeRef = miniDockWithID(home.id);
    // The receivers are part of the row because a move can take its Mini-Dock from them. An empty
    // value means that the command isn't addressed to a Mini-Dock.
    struct Row
    {
        const char* what;
        ScriptValue direct;
        QList<QPair<QString, ScriptValue>> arguments;
        ScriptValue receivers;
        int number;
        QString message;
    };
    // Report exists at the top level of Work, but the second row asks for it inside Tools, and the
    // move fails instead of falling back to the outer one. The last two rows show two different
    // lacks: without an item and arguments the error is 1813, and with an item but no Mini-Dock it
    // is 1814.
    const QList<Row> rows {
        {"an item inside a folder", itemAt(1, ref(tools)),
            {arg(QStringLiteral("after"), itemAt(3, workRef()))}, {}, 1815,
            QStringLiteral(
                "Move failed because the source dock item no longer exists in the target mini dock.")},
        {"a name inside a folder that has none", itemNamed(QStringLiteral("Report"), ref(tools)),
            {arg(QStringLiteral("after"), itemAt(3, workRef()))}, {}, 1815,
            QStringLiteral("Move failed because the source dock item name could not be resolved.")},
        {"neither before nor after", itemAt(2, workRef()), {}, workRef(), 1815,
            QStringLiteral("Move failed because neither 'before' nor 'after' was supplied.")},
        {"nothing at all", {}, {}, workRef(), 1813,
            QStringLiteral("Move failed because the command arguments could not be resolved.")},
        {"neither, with no Mini-Dock to move in", text(QStringLiteral("Report")), {}, {}, 1814,
            QStringLiteral("Move failed because the target mini dock could not be resolved.")},
    };
    // The title becomes the whole URL, as there is no path to take a name from. It is the title
    // expected in Home further down.
    resultOf(command(QStringLiteral("add url"), text(QStringLiteral("https://home.example")),
        {arg(QStringLiteral("to"), homeRef)}));
    const QStringList before = titles();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QDBusMessage reply
            = command(QStringLiteral("move dock item"), row.direct, row.arguments, row.receivers);
        EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(row.number));
        EXPECT_EQ(reply.errorMessage(), row.message);
        // Both levels are compared after each row, because a wrong move could also pull an item
        // out of the folder.
        EXPECT_EQ(titles(), before);
        EXPECT_EQ(childTitles(), (QStringList {QStringLiteral("Safari"), QStringLiteral("Notes")}));
    }
    // Work's second item before Home's first: the item is Work's, the reference Home's.
    const QDBusMessage across = command(QStringLiteral("move dock item"), itemAt(2, workRef()),
        {arg(QStringLiteral("before"), itemAt(1, homeRef))});
    // Both references can be resolved, each in its own Mini-Dock. The move is refused because it
    // doesn't carry items from one Mini-Dock to another.
    EXPECT_EQ(across.errorName(), ScriptingBus::errorName(1815));
    EXPECT_EQ(across.errorMessage(),
        QStringLiteral("Move failed because the reference dock item does not belong to the same mini dock."));
    EXPECT_EQ(titles(), before);
    EXPECT_EQ(titles(1), (QStringList {QStringLiteral("https://home.example")}));

    // A nested reference written through its Mini-Dock moves exactly that top-level item.
    EXPECT_EQ(textOf(command(QStringLiteral("move dock item"), itemNamed(QStringLiteral("Site"), workRef()),
                  {arg(QStringLiteral("after"), itemNamed(QStringLiteral("Tools"), workRef()))})),
        QStringLiteral("Dock item moved."));
    // Site went from position 3 to the place right after Tools, and Report moved down by one.
    EXPECT_EQ(titles(),
        (QStringList {QStringLiteral("Tools"), QStringLiteral("Site"), QStringLiteral("Report"), QString()}));
}

// Exports Work, deletes it, then tries to export it again under the same file name. The bytes read
// after the first export are the measure: the failed second export must leave them as they were,
// and the import afterwards depends on that file.
TEST_F(ContentCommandsTest, ExportsNeverOverwriteAGoodFileWithAnEmptyPackage)
{
    startBus();
    // The "as" argument is required; the command doesn't make up a file name from the Mini-Dock's.
    EXPECT_EQ(
        command(QStringLiteral("export mini dock"), workRef()).errorName(), ScriptingBus::errorName(2402));
    EXPECT_EQ(textOf(command(QStringLiteral("export mini dock"), workRef(),
                  {arg(QStringLiteral("as"), text(QStringLiteral("Work")))})),
        QStringLiteral("Exported mini dock \"Work\" to Work.json."));
    // The name "Work" was given without an ending, and the file gets .json.
    const QString path = dataFolder() + QStringLiteral("/Exports/Work.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    // Closed so that the same object can be opened again after the second export. Opening by path
    // again also reads whatever file stands there by then.
    file.close();
    EXPECT_TRUE(good.contains("Report"));

    const ScriptValue stale = workRef();
    // The reference taken just before goes by id and now leads to nothing, while the file name
    // passed along is still valid.
    store->deleteMiniDock(work.id);
    const QDBusMessage gone = command(
        QStringLiteral("export mini dock"), stale, {arg(QStringLiteral("as"), text(QStringLiteral("Work")))});
    EXPECT_EQ(gone.errorName(), ScriptingBus::errorName(2404));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the full content, so an emptied, shortened or rewritten file would be noticed.
    EXPECT_EQ(file.readAll(), good);
    file.close();

    // The export comes back in.
    EXPECT_EQ(textOf(command(QStringLiteral("import mini docks"), {},
                  {arg(QStringLiteral("from"), text(QStringLiteral("Work")))})),
        QStringLiteral("Imported 1 mini dock(s)."));
    // A number is no file name and is refused before any file is looked for under it.
    EXPECT_EQ(command(QStringLiteral("import mini docks"), {},
                  {arg(QStringLiteral("from"), ScriptValue::fromInteger(1))})
                  .errorName(),
        ScriptingBus::errorName(2501));
    EXPECT_EQ(textOf(command(QStringLiteral("reveal exports folder"))),
        QStringLiteral("Opened Lumarel Exports folder."));
    // The host of the fixture notes the folder it was asked to show, so no real file manager is
    // involved.
    EXPECT_EQ(host.revealed, QStringList {dataFolder() + QStringLiteral("/Exports")});
    // A desktop with nothing to open a folder: a failure, never the success sentence.
    host.folderOpens = false;
    const QDBusMessage unopened = command(QStringLiteral("reveal exports folder"));
    EXPECT_EQ(unopened.errorName(), ScriptingBus::errorName(2602));
    EXPECT_EQ(unopened.errorMessage(),
        QStringLiteral("Reveal exports folder failed because the Exports folder could not be opened."));
    EXPECT_EQ(entries().value(0).success, false);
}

// The import's file is read and decoded on a worker thread: with the worker held, the import still waits
// while a later command is answered; let go, it imports and answers, recorded once in the history.
TEST_F(ContentCommandsTest, AnImportReadsItsFileWhileLaterCommandsAreAnswered)
{
    startBus();
    EXPECT_EQ(textOf(command(QStringLiteral("export mini dock"), workRef(),
                  {arg(QStringLiteral("as"), text(QStringLiteral("Work")))})),
        QStringLiteral("Exported mini dock \"Work\" to Work.json."));
    // From here until release() the worker threads are occupied. The export above has already been
    // answered, so the import is the command that has to wait.
    HeldWorkerPool pool;
    // Built by hand, because command() waits for its answer and that answer can't come while the
    // workers are held. The call carries the command's name, its direct parameter, the named
    // arguments and the receivers, in this order.
    QVariantMap arguments;
    arguments.insert(QStringLiteral("from"), wire(text(QStringLiteral("Work"))));
    QDBusPendingCall import
        = client.asyncCall(methodCall(QStringLiteral("Command"),
                               {QStringLiteral("import mini docks"), wire({}), arguments, wire({})}),
            limitMs);
    // An answer to this later call proves that the import isn't blocking the thread that serves
    // the bus.
    EXPECT_EQ(textOf(command(QStringLiteral("ping"))), QStringLiteral("Lumarel is responding."));
    EXPECT_FALSE(import.isFinished());
    // Still the two from the fixture, so nothing has been imported ahead of the answer.
    EXPECT_EQ(dockNames().size(), 2);
    pool.release();
    ASSERT_TRUE(waitUntil([&] { return import.isFinished(); }, limitMs));
    EXPECT_EQ(textOf(import.reply()), QStringLiteral("Imported 1 mini dock(s)."));
    // The import adds a Mini-Dock even though one named Work is present; it neither replaces that
    // one nor merges into it.
    EXPECT_EQ(dockNames().size(), 3);
    const auto recorded = entries();
    ASSERT_FALSE(recorded.isEmpty());
    EXPECT_EQ(recorded.value(0).success, true);
    // A command that starts and finishes at different times could be entered at both. Counting the
    // entries, and not just reading the newest, rules that out.
    EXPECT_EQ(
        std::count_if(recorded.begin(), recorded.end(),
            [](const auto& entry) { return entry.command.contains(QLatin1String("import mini docks")); }),
        1);
}

// An export named like a link is written through it only when the link leads to a regular file: renaming
// over a FIFO or a device would replace it with our file.
TEST_F(ContentCommandsTest, ExportsReplaceOnlyRegularFilesAndKeepLinksToThem)
{
    startBus();
    const QString exports = dataFolder() + QStringLiteral("/Exports");
    // Nothing has been exported yet in this test, so the folder for the links is created first.
    ASSERT_TRUE(QDir().mkpath(exports));
    // The FIFO and the regular file both lie outside the Exports folder and are reached through a
    // link inside it. The link carries the name the export will use: "Piped" leads to Piped.json.
    const QString fifo = m_dir.path() + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, exports + QStringLiteral("/Piped.json")));
    const QString kept = m_dir.path() + QStringLiteral("/dotfiles.json");
    {
        // The inner block ends the file's life, which flushes and closes it, so "{}" is on disk
        // before the export begins.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    ASSERT_TRUE(QFile::link(kept, exports + QStringLiteral("/Linked.json")));

    const QDBusMessage piped = command(QStringLiteral("export mini dock"), workRef(),
        {arg(QStringLiteral("as"), text(QStringLiteral("Piped")))});
    EXPECT_EQ(piped.errorName(), ScriptingBus::errorName(2404));
    // The word struct is required: the function stat() has the same name and would otherwise hide
    // the type.
    struct stat status
    { };
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO is still there";
    // The refused export left the link alone as well, and didn't put a regular file in its place.
    EXPECT_TRUE(QFileInfo(exports + QStringLiteral("/Piped.json")).isSymLink());

    EXPECT_EQ(textOf(command(QStringLiteral("export mini dock"), workRef(),
                  {arg(QStringLiteral("as"), text(QStringLiteral("Linked")))})),
        QStringLiteral("Exported mini dock \"Work\" to Linked.json."));
    // Writing to the link's own path by way of a rename would have turned the link into a plain
    // file. It is still a link, so the new content went to the file it leads to.
    EXPECT_TRUE(QFileInfo(exports + QStringLiteral("/Linked.json")).isSymLink());
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file held just "{}" before, so the word can only come from the export.
    EXPECT_TRUE(file.readAll().contains("Report"));
    // The pattern catches names that begin like the target, for example the target's name with a
    // random ending, which is how a file written first and renamed later is often called.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("dotfiles*")}, QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral("dotfiles.json")})
        << "no temporary file is left beside the target";
}

// Duplicates Work and then moves the original. The refused repositions in between show three ways
// of giving no usable neighbour, and the last one shows that the command answers with the
// Mini-Dock it moved.
TEST_F(ContentCommandsTest, MiniDockHandlersDuplicateAndReposition)
{
    startBus();
    const ScriptValue copy = resultOf(command(QStringLiteral("duplicate mini dock"), workRef()));
    ASSERT_TRUE(copy.isReference());
    EXPECT_EQ(store->settings().docks.size(), 3);
    // The result is optional, hence the fallback to an empty text. Only the beginning is compared,
    // which leaves the rest of the sentence open.
    EXPECT_TRUE(
        entries().value(0).result.value_or(QString()).startsWith(QStringLiteral("Duplicated mini dock \"")));

    const QDBusMessage noName = command(QStringLiteral("reposition"), workRef(),
        {arg(QStringLiteral("before"), miniDockNamed(QStringLiteral("Nowhere")))});
    EXPECT_EQ(noName.errorName(), ScriptingBus::errorName(2213));
    EXPECT_EQ(noName.errorMessage(),
        QStringLiteral(
            "Reposition mini dock failed because the reference mini dock name could not be resolved."));
    const QDBusMessage plainText = command(QStringLiteral("reposition"), workRef(),
        {arg(QStringLiteral("before"), text(QStringLiteral("Home")))});
    // The text "Home" is the name of an existing Mini-Dock, but a plain text isn't looked up as
    // one; it has to be a reference.
    EXPECT_EQ(plainText.errorMessage(),
        QStringLiteral("Reposition mini dock failed because the reference mini dock could not be resolved."));
    // With neither "before" nor "after" the number is the same as for an unknown neighbour.
    EXPECT_EQ(command(QStringLiteral("reposition"), workRef()).errorName(), ScriptingBus::errorName(2213));

    EXPECT_EQ(resultOf(command(QStringLiteral("reposition"), workRef(),
                  {arg(QStringLiteral("after"), miniDockNamed(QStringLiteral("Home")))})),
        workRef());
    // Compares the two as neighbours instead of listing the whole order, so the place of the copy
    // made above stays open.
    EXPECT_EQ(dockNames().indexOf(QStringLiteral("Work")), dockNames().indexOf(QStringLiteral("Home")) + 1);
    EXPECT_EQ(entries().value(0).result, QStringLiteral("Repositioned mini dock \"Work\"."));
}

// First the layouts, then the subjects, then the errors for things that are gone. The tree is kept
// small, one folder with one child and one file beside it, so that the full text can be compared.
// The removals come last, because the earlier texts need both Work and Report.
TEST_F(ContentCommandsTest, HierarchyInEveryLayoutAndForEverySubject)
{
    home.items = {};
    // Makes a new folder with a new id and stores it in the member, so ref(tools) follows it. It
    // has to be done before the folder is put into work.items.
    tools = makeFolder(QStringLiteral("Tools"), {safari});
    work.items = {tools, report};
    useSettings(makeSettings({work}));
    startBus();
    // An empty format means that the argument is left out altogether, which gives the directory
    // tree. An empty subject stands for the whole application.
    const auto hierarchy = [&](const ScriptValue& subject, const QString& format) {
        QList<QPair<QString, ScriptValue>> arguments;
        if (!format.isEmpty())
            arguments.append(arg(QStringLiteral("outputFormat"), text(format)));
        return command(QStringLiteral("build hierarchy"), subject, arguments);
    };
    EXPECT_EQ(textOf(hierarchy({}, {})),
        QStringLiteral(
            "Lumarel\n└── Mini Dock “Work”\n    ├── Lumarel Folder “Tools”\n    │   └── Application "
            "“Safari”\n    └── File “Report”"));
    EXPECT_EQ(textOf(hierarchy({}, QStringLiteral(" Markdown "))),
        QStringLiteral(
            "Lumarel\n\n# **Mini Dock “Work”**\n- ***Lumarel Folder “Tools”***\n  - Safari\n- Report"));
    // Six lines are the header and one line each for the application, Work, Tools, its child and
    // Report. Index 4 is therefore the child, at depth 3.
    const QStringList tsv
        = textOf(hierarchy({}, QStringLiteral("Tab-Separated Values"))).split(QLatin1Char('\n'));
    ASSERT_EQ(tsv.size(), 6);
    EXPECT_EQ(tsv[4],
        QStringLiteral("3\tApplication\tSafari\tLumarel/mini dock “Work”/Lumarel Folder "
                       "“Tools”/“Safari”\t/opt/Safari.app"));
    // For a single item the way down from the application is drawn, and its neighbours are left
    // out: Tools doesn't appear.
    EXPECT_EQ(textOf(hierarchy(ref(report), QStringLiteral("tree"))),
        QStringLiteral("Lumarel\n└── Mini Dock “Work”\n    └── File “Report”"));
    // A list names the first Mini-Dock among its entries.
    EXPECT_EQ(
        textOf(hierarchy(ScriptValue::fromList({ScriptValue::fromInteger(4), workRef(), workRef()}), {})),
        QStringLiteral(
            "Lumarel\n└── Mini Dock “Work”\n    ├── Lumarel Folder “Tools”\n    │   └── Application "
            "“Safari”\n    └── File “Report”"));
    // The history notes the success, not the whole text.
    EXPECT_EQ(entries().value(0).command, QStringLiteral("build hierarchy"));
    EXPECT_EQ(entries().value(0).success, std::optional<bool>(true));
    EXPECT_EQ(entries().value(0).result, std::optional<QString>(QStringLiteral("Hierarchy built.")));
    EXPECT_EQ(textOf(get(propertyOf(QStringLiteral("hierarchicalPath"), itemWithID(safari.id, ref(tools))))),
        QStringLiteral("Lumarel/mini dock “Work”/Lumarel Folder “Tools”/“Safari”"));

    EXPECT_EQ(hierarchy({}, QStringLiteral("md")).errorName(), ScriptingBus::errorName(2701));
    // A number on its own is no subject and gives 2702, whereas the same number in the list above
    // was passed over because a Mini-Dock followed it.
    EXPECT_EQ(hierarchy(ScriptValue::fromInteger(4), {}).errorName(), ScriptingBus::errorName(2702));
    // What is gone is reported, not answered with an empty text and "Hierarchy built.".
    const ScriptValue stale = ref(report);
    store->removeItem(work.id, report.id);
    const QDBusMessage gone = hierarchy(stale, {});
    // The item was referred to by id and has been removed: 2704. The deleted Mini-Dock at the end
    // gets 2703 in the same way, while a name that matches nothing fails earlier, with -1728.
    EXPECT_EQ(gone.errorName(), ScriptingBus::errorName(2704));
    EXPECT_EQ(entries().value(0).success, std::optional<bool>(false));
    // A Mini-Dock that never was: the reference names nothing.
    const QDBusMessage never = hierarchy(miniDockNamed(QStringLiteral("Nowhere")), {});
    EXPECT_EQ(never.errorName(), ScriptingBus::errorName(-1728));
    EXPECT_EQ(never.errorMessage(), QStringLiteral("Can’t get mini dock \"Nowhere\"."));
    const ScriptValue staleDock = workRef();
    store->deleteMiniDock(work.id);
    EXPECT_EQ(hierarchy(staleDock, {}).errorName(), ScriptingBus::errorName(2703));
}

// The layout can arrive as a dictionary term, as a four-character code or as that code in number
// form. One file is enough to tell the layouts apart, since the rows compare beginnings.
TEST_F(ContentCommandsTest, OutputFormatByTermCodeOrNumber)
{
    home.items = {};
    work.items = {report};
    useSettings(makeSettings({work}));
    startBus();
    const QString tree = QStringLiteral("Lumarel\n└── Mini Dock “Work”\n    └── File “Report”");
    const QString markdown = QStringLiteral("Lumarel\n\n# **Mini Dock “Work”**\n- Report");
    const QString csvHeader = QStringLiteral("\"Depth\",\"Type\",\"Name\",\"Hierarchical Path\",\"Target\"");
    // Builds the value by hand, because an enumeration carries its term in the text field and
    // differs from plain text by its type alone.
    const auto enumerator = [](const QString& term) {
        ScriptValue value;
        value.type = ScriptValue::Type::enumeration;
        value.text = term;
        return value;
    };
    // A number is the code's four characters read as one unsigned 32-bit number.
    const auto code = [](const char* four) {
        // The first character becomes the highest byte. For "LMmk" the bytes are 4C, 4D, 6D and 6B
        // in hexadecimal, which gives 0x4C4D6D6B or 1280142699. The step through quint8 keeps a
        // character above 127 from being widened as a negative number and spoiling the higher
        // bytes.
        return ScriptValue::fromInteger(qint64((quint32(quint8(four[0])) << 24)
            | (quint32(quint8(four[1])) << 16) | (quint32(quint8(four[2])) << 8) | quint32(quint8(four[3]))));
    };
    struct Row
    {
        ScriptValue format;
        QString starts; // the text begins with it; empty: error 2701
    };
    // Unknown values are treated differently by type: an unknown enumerator falls back to the
    // tree, while an unknown number such as 7 or -1, and a boolean, are refused with 2701.
    const Row rows[] = {
        {enumerator(QStringLiteral("LMmk")), markdown},
        {enumerator(QStringLiteral("LMdt")), tree},
        {enumerator(QStringLiteral("LMcv")), csvHeader},
        {enumerator(QStringLiteral("LMtv")), QStringLiteral("Depth\tType")},
        {enumerator(QStringLiteral("markdown")), markdown},
        {enumerator(QStringLiteral("directory tree")), tree},
        {enumerator(QStringLiteral("tsv")), QStringLiteral("Depth\tType")},
        // An enumerator the dictionary does not have: the default layout, no error.
        {enumerator(QStringLiteral("LMxx")), tree},
        {code("LMmk"), markdown},
        {code("LMcv"), csvHeader},
        {ScriptValue::fromInteger(7), {}},
        {ScriptValue::fromInteger(-1), {}},
        {ScriptValue::fromBoolean(true), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(ScriptValueCodec::encode(row.format).toString().toStdString());
        const QDBusMessage reply = command(
            QStringLiteral("build hierarchy"), {}, {arg(QStringLiteral("outputFormat"), row.format)});
        if (row.starts.isEmpty()) {
            EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(2701));
            EXPECT_EQ(reply.errorMessage(),
                QStringLiteral(
                    "Build hierarchy requires CSV, TSV, directory tree, or Markdown as its output format."));
        } else {
            // A beginning suffices here; the complete texts of the layouts are compared in the
            // test above.
            EXPECT_TRUE(textOf(reply).startsWith(row.starts)) << textOf(reply).toStdString();
        }
    }
}

// Reads properties from items at the top level and inside the folder, then counts elements from
// different containers, and only at the end sets properties. The count of six is the four items of
// Work and the two in Tools; Home adds none.
TEST_F(ContentCommandsTest, ItemPropertiesAndElementsAtEveryDepth)
{
    startBus();
    EXPECT_EQ(textOf(get(propertyOf(QStringLiteral("status"), ref(site)))), QStringLiteral("direct url"));
    EXPECT_EQ(textOf(get(propertyOf(QStringLiteral("status"), ref(report)))), QStringLiteral("path only"));
    EXPECT_EQ(textOf(get(propertyOf(QStringLiteral("kind"), ref(separator)))), QStringLiteral("Separator"));
    // The child lies in Tools, yet the answer is the Mini-Dock itself and not the folder around
    // it.
    EXPECT_EQ(resultOf(get(propertyOf(QStringLiteral("miniDock"), nested(notes)))), workRef());
    // Every object tells its class by the dictionary's term.
    for (const auto& [object, term] : {std::pair {workRef(), "mini dock"},
             std::pair {ref(report), "dock item"}, std::pair {ref(tools), "folder"}}) {
        const ScriptValue cls = resultOf(get(propertyOf(QStringLiteral("class"), object)));
        EXPECT_EQ(cls.type, ScriptValue::Type::enumeration) << term;
        EXPECT_EQ(cls.text, QString::fromLatin1(term));
    }
    // A property of every element of every Mini-Dock: one list per Mini-Dock, not one flat list.
    const ScriptValue everyDock = element(ObjectReference::Form::every, QStringLiteral("miniDocks"), {});
    const ScriptValue names = resultOf(get(propertyOf(QStringLiteral("name"),
        element(ObjectReference::Form::every, QStringLiteral("dockItems"), {}, everyDock))));
    // Work gives four names, with an empty one for the separator, and Home an empty list. An empty
    // Mini-Dock keeps its place, so the outer list lines up with the Mini-Docks.
    EXPECT_EQ(names,
        ScriptValue::fromList(
            {ScriptValue::fromList({text(QStringLiteral("Tools")), text(QStringLiteral("Report")),
                 text(QStringLiteral("Site")), text(QString())}),
                ScriptValue::fromList({})}));
    const auto countOf = [&](const ScriptValue& spec) {
        return callAndWait(methodCall(QStringLiteral("Count"), {wire(spec)}))
            .arguments()
            .value(0)
            .toLongLong();
    };
    // Asked of a Mini-Dock, "allDockItems" goes into folders. Its "dockItems" would stop at the
    // top level.
    EXPECT_EQ(
        countOf(element(ObjectReference::Form::every, QStringLiteral("allDockItems"), {}, workRef())), 6);
    EXPECT_EQ(countOf(element(ObjectReference::Form::every, QStringLiteral("dockItems"), {})), 6)
        << "the application's items are every Mini-Dock's at every depth";

    EXPECT_EQ(set(propertyOf(QStringLiteral("lumarelAutoFolder"), ref(tools)), ScriptValue::fromBoolean(true))
                  .type(),
        QDBusMessage::ReplyMessage);
    // Setting the flag leaves the kind as it reads to scripts; the change shows in the property
    // itself, read next.
    EXPECT_EQ(textOf(get(propertyOf(QStringLiteral("kind"), ref(tools)))), QStringLiteral("Folder"));
    EXPECT_TRUE(resultOf(get(propertyOf(QStringLiteral("lumarelAutoFolder"), ref(tools)))).boolean);
    // The item is a plain file, and so neither this folder property nor the script property after
    // it can be set. They have different numbers, 1741 and 1733.
    EXPECT_EQ(
        set(propertyOf(QStringLiteral("bbeditProjectFolder"), ref(report)), ScriptValue::fromBoolean(true))
            .errorName(),
        ScriptingBus::errorName(1741));
    EXPECT_EQ(set(propertyOf(QStringLiteral("scriptSource"), ref(report)), text(QStringLiteral("beep")))
                  .errorName(),
        ScriptingBus::errorName(1733));
}

// Covers reading and writing the window's frame. The host keeps it as origin, width and height,
// while scripts see "bounds" as two corners, so the values are converted on the way in and out.
TEST_F(ContentCommandsTest, SettingsWindowFrameTakesOnlyListsOfWholeNumbers)
{
    startBus();
    const ScriptValue window = element(
        ObjectReference::Form::index, QStringLiteral("settingsWindows"), ScriptValue::fromInteger(1));
    const auto property = [&](const QString& key) { return propertyOf(key, window); };
    const auto numbers = [](std::initializer_list<qint64> values) {
        QList<ScriptValue> list;
        for (const qint64 value : values)
            list.append(ScriptValue::fromInteger(value));
        return ScriptValue::fromList(list);
    };
    EXPECT_EQ(textOf(get(property(QStringLiteral("name")))), QStringLiteral("Lumarel Settings"));
    EXPECT_EQ(textOf(get(property(QStringLiteral("id")))), QStringLiteral("settings"));
    // The first two numbers are the origin, the others the far corner: 100 + 1041 = 1141 and 200 +
    // 657 = 857.
    EXPECT_EQ(resultOf(get(property(QStringLiteral("bounds")))), numbers({100, 200, 1141, 857}));

    struct Row
    {
        QString key;
        ScriptValue value;
        int number; // 0: accepted
        QRectF frame; // afterwards, y growing upwards
    };
    // Origin 100, 200 with width 1041 and height 657. A refused row must leave exactly this frame.
    const QRectF start {100, 200, 1041, 657};
    // A position of the wrong length is accepted: {300} gets 0 for the missing number and {5, 6,
    // 7} loses its third. Bounds are stricter: three numbers are refused, and so is {10, 10, 10,
    // 500}, whose width would be 0. Numbers such as 2 to the power of 40 or 4294967295 don't fit a
    // signed 32-bit integer and are refused too. The accepted bounds give 1142 - 101 = 1041 and
    // 857 - 200 = 657.
    const QList<Row> rows {
        {QStringLiteral("position"), numbers({300}), 0, {300, 0, 1041, 657}},
        {QStringLiteral("position"), numbers({}), 0, {0, 0, 1041, 657}},
        {QStringLiteral("position"), numbers({5, 6, 7}), 0, {5, 6, 1041, 657}},
        // An item that is no number reads as 0.
        {QStringLiteral("position"),
            ScriptValue::fromList({text(QStringLiteral("x")), ScriptValue::fromInteger(40)}), 0,
            {0, 40, 1041, 657}},
        {QStringLiteral("position"),
            ScriptValue::fromList({ScriptValue::fromInteger(70), ScriptValue::missingValue()}), 0,
            {70, 0, 1041, 657}},
        {QStringLiteral("position"), text(QStringLiteral("10, 10")), 2302, start},
        {QStringLiteral("position"), numbers({qint64(1) << 40, 0}), 2302, start},
        {QStringLiteral("bounds"), numbers({10, 10, 10, 500}), 2334, start},
        {QStringLiteral("bounds"), numbers({10, 10, 500}), 2334, start},
        {QStringLiteral("bounds"), ScriptValue::fromInteger(4), 2332, start},
        {QStringLiteral("bounds"), numbers({-5, 0, 4294967295, 10}), 2332, start},
        {QStringLiteral("bounds"), numbers({101, 200, 1142, 857}), 0, {101, 200, 1041, 657}},
        {QStringLiteral("width"), ScriptValue::fromInteger(0), 2312, start},
        {QStringLiteral("height"), ScriptValue::fromInteger(1), 0, {100, 200, 1041, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key.toStdString() + " " + std::to_string(row.number));
        // Puts the frame back before each row, since the accepted rows change it and the refused
        // ones are compared with the start.
        host.windowFrame = start;
        const QDBusMessage reply = set(property(row.key), row.value);
        if (row.number)
            EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(row.number));
        else
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(host.windowFrame, row.frame);
    }
    // Every value read is rounded on its own, halves away from zero; the far corner is the rounded sum.
    host.windowFrame = QRectF(100.5, 200, 1041, 657);
    // The left edge 100.5 becomes 101. The right edge is 100.5 + 1041 = 1141.5 and becomes 1142;
    // adding the width to the rounded edge happens to give the same number here.
    EXPECT_EQ(resultOf(get(property(QStringLiteral("bounds")))), numbers({101, 200, 1142, 857}));
    EXPECT_EQ(resultOf(get(property(QStringLiteral("position")))), numbers({101, 200}));
    EXPECT_EQ(set(property(QStringLiteral("bounds")), numbers({101, 200, 1142, 857})).type(),
        QDBusMessage::ReplyMessage);
    // Writing back the bounds just read keeps the size, as 1142 - 101 is 1041 again. The origin is
    // now the whole number 101.
    EXPECT_EQ(host.windowFrame, QRectF(101, 200, 1041, 657));
    host.settingsWindow = false;
    // Without an open settings window the reference to window 1 leads nowhere, and reading its
    // width reports 2311.
    EXPECT_EQ(get(property(QStringLiteral("width"))).errorName(), ScriptingBus::errorName(2311));
}

} // namespace

} // namespace lumarel
