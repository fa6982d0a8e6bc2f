#include "model/DockItemTree.h"
#include "scripting/CommandRecord.h"
#include "scripting/ScriptingFixture.h"

#include <QDir>

namespace lumarel {

namespace {

class ItemOperationsTest : public ScriptingFixture
{
protected:
    void SetUp() override
    {
        ScriptingFixture::SetUp();
        deep = makeItem(DockItemKind::file, QStringLiteral("Deep"), QStringLiteral("/tmp/deep"));
        innerFirst = makeItem(DockItemKind::file, QStringLiteral("A"), QStringLiteral("/tmp/a"));
        inner = makeFolder(QStringLiteral("Inner"), {innerFirst, deep});
        outer = makeFolder(QStringLiteral("Outer"), {inner});
        link = makeItem(DockItemKind::url, QStringLiteral("Site"), QStringLiteral("https://example.org"));
        clip = makeItem(DockItemKind::clipping, QStringLiteral("Clip"), QStringLiteral("text"));
        separator = makeItem(DockItemKind::separator);
        work = makeMiniDock(QStringLiteral("Work"), ScreenEdge::left, {outer, link, clip, separator});
        useSettings(makeSettings({work}));
    }

    ScriptValue dockRef() const { return miniDockWithID(work.id); }
    ScriptValue ref(const DockItem& item) const { return itemWithID(item.id, dockRef()); }
    // Inside its folders, as the program hands it out.
    ScriptValue deepRef() const { return itemWithID(deep.id, itemWithID(inner.id, ref(outer))); }
    std::optional<DockItem> stored(const DockItem& item) const
    {
        const DockItem* found = DockItemTree::find(item.id, store->settings().docks.at(0).items);
        return found ? std::optional<DockItem>(*found) : std::nullopt;
    }
    QStringList titles(const QList<DockItem>& items) const
    {
        QStringList list;
        for (const DockItem& item : items)
            list.append(item.title);
        return list;
    }

    DockItem deep, innerFirst, inner, outer, link, clip, separator;
    LumarelConfig work;
};

TEST_F(ItemOperationsTest, NamesAreTrimmedAndBlankNamesRefused)
{
    startBus();
    EXPECT_EQ(set(propertyOf(QStringLiteral("name"), deepRef()), text(QStringLiteral("  Renamed  "))).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(stored(deep)->title, QStringLiteral("Renamed"));
    EXPECT_EQ(entries().value(0).result, QStringLiteral("Dock item name updated."));
    EXPECT_TRUE(store->hasPendingSave()) << "an item edit waits for the debounced save";

    const QDBusMessage blank
        = set(propertyOf(QStringLiteral("name"), deepRef()), text(QStringLiteral(" \n ")));
    EXPECT_EQ(blank.errorName(), ScriptingBus::errorName(1731));
    EXPECT_EQ(blank.errorMessage(), QStringLiteral("Set dock item name failed because the name is empty."));
    EXPECT_EQ(stored(deep)->title, QStringLiteral("Renamed"));
}

TEST_F(ItemOperationsTest, TargetsFollowTheItemsKind)
{
    startBus();
    struct Case
    {
        const DockItem* item;
        QString target;
        std::optional<QString> stored; // none: refused with `message`
        QString message;
    };
    const Case cases[] = {
        {&link, QStringLiteral("mailto:someone@example.org"), std::nullopt,
            QStringLiteral(
                "Set dock item target failed because the URL is invalid or has an unsupported scheme.")},
        {&link, QStringLiteral("no scheme here"), std::nullopt,
            QStringLiteral(
                "Set dock item target failed because the URL is invalid or has an unsupported scheme.")},
        {&link, QStringLiteral(" HTTPS://example.com/a "), QStringLiteral("https://example.com/a"), {}},
        {&clip, QStringLiteral("    "), std::nullopt,
            QStringLiteral("Set dock item target failed because clipping text cannot be empty.")},
        {&clip, QStringLiteral("  kept spaces"), QStringLiteral("  kept spaces"), {}},
        {&separator, QStringLiteral("/tmp"), std::nullopt,
            QStringLiteral("Set dock item target failed because separators do not have targets.")},
        {&innerFirst, QStringLiteral("~/Documents/"), QDir::homePath() + QStringLiteral("/Documents"), {}},
        {&innerFirst, QStringLiteral("relative/path"), std::nullopt,
            QStringLiteral("Set dock item target failed because the path is not absolute.")},
    };
    for (const Case& c : cases) {
        const QString before = stored(*c.item)->target;
        const ScriptValue item = c.item == &innerFirst
            ? itemWithID(innerFirst.id, itemWithID(inner.id, ref(outer)))
            : ref(*c.item);
        const QDBusMessage reply = set(propertyOf(QStringLiteral("target"), item), text(c.target));
        if (!c.stored) {
            EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(1732)) << c.target.toStdString();
            EXPECT_EQ(reply.errorMessage(), c.message) << c.target.toStdString();
            EXPECT_EQ(stored(*c.item)->target, before);
        } else {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << c.target.toStdString() << reply.errorMessage().toStdString();
            EXPECT_EQ(stored(*c.item)->target, *c.stored);
        }
    }
}

TEST_F(ItemOperationsTest, PositionsCountWithinTheListThatHoldsTheItem)
{
    startBus();
    const ScriptValue deepItem = deepRef();
    EXPECT_EQ(resultOf(get(propertyOf(QStringLiteral("scriptingPosition"), deepItem))),
        ScriptValue::fromInteger(2));
    EXPECT_EQ(
        set(propertyOf(QStringLiteral("scriptingPosition"), deepItem), ScriptValue::fromInteger(1)).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(
        titles(*stored(inner)->childItems), (QStringList {QStringLiteral("Deep"), QStringLiteral("A")}));
    EXPECT_EQ(
        set(propertyOf(QStringLiteral("scriptingPosition"), deepItem), text(QStringLiteral(" END "))).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(
        titles(*stored(inner)->childItems), (QStringList {QStringLiteral("A"), QStringLiteral("Deep")}));
    EXPECT_EQ(titles(store->settings().docks[0].items),
        (QStringList {QStringLiteral("Outer"), QStringLiteral("Site"), QStringLiteral("Clip"), QString()}))
        << "a folder's child never leaves its folder";

    EXPECT_EQ(
        set(propertyOf(QStringLiteral("scriptingPosition"), ref(link)), ScriptValue::fromInteger(99)).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(titles(store->settings().docks[0].items),
        (QStringList {QStringLiteral("Outer"), QStringLiteral("Clip"), QString(), QStringLiteral("Site")}));

    const QDBusMessage zero
        = set(propertyOf(QStringLiteral("scriptingPosition"), deepItem), ScriptValue::fromInteger(0));
    EXPECT_EQ(zero.errorName(), ScriptingBus::errorName(1761));
    EXPECT_EQ(zero.errorMessage(), QStringLiteral("Position must be 1 or greater."));
    const QDBusMessage word
        = set(propertyOf(QStringLiteral("scriptingPosition"), deepItem), text(QStringLiteral(" 3")));
    EXPECT_EQ(
        word.errorMessage(), QStringLiteral("Position must be an integer, top, bottom, beginning, or end."));
}

TEST_F(ItemOperationsTest, RemovingANestedItemNamesItsMiniDock)
{
    startBus();
    EXPECT_EQ(
        textOf(command(QStringLiteral("remove dock item"), deepRef())), QStringLiteral("Dock item removed."));
    EXPECT_FALSE(stored(deep));
    EXPECT_EQ(titles(*stored(inner)->childItems), QStringList {QStringLiteral("A")});
    EXPECT_EQ(
        entries().value(0).result, QStringLiteral("Removed dock item \"Deep\" from mini dock \"Work\"."));

    EXPECT_EQ(textOf(command(QStringLiteral("remove dock item"), ref(outer))),
        QStringLiteral("Dock item removed."));
    EXPECT_FALSE(stored(inner));
    EXPECT_FALSE(stored(innerFirst)) << "a folder goes with its contents";

    // A reference that names nothing is the lookup's error, as for any object.
    const QDBusMessage again = command(QStringLiteral("remove dock item"), ref(outer));
    EXPECT_EQ(again.errorName(), ScriptingBus::errorName(-1728));
}

TEST_F(ItemOperationsTest, OpeningAndRunning)
{
    startBus();
    const QDBusMessage openSeparator = command(QStringLiteral("open dock item"), ref(separator));
    EXPECT_EQ(openSeparator.errorName(), ScriptingBus::errorName(1704));
    EXPECT_EQ(
        openSeparator.errorMessage(), QStringLiteral("Open failed because the dock item is a separator."));
    EXPECT_TRUE(host.opened.isEmpty());

    EXPECT_EQ(
        textOf(command(QStringLiteral("open dock item"), deepRef())), QStringLiteral("Dock item opened."));
    // The command's sentence replaces the operation's in its record.
    EXPECT_EQ(entries().value(0).result, QStringLiteral("Dock item opened."));
    EXPECT_EQ(textOf(command(QStringLiteral("run dock item"), {}, {}, ref(link))),
        QStringLiteral("Ran dock item \"Site\"."));
    EXPECT_EQ(entries().value(0).result, QStringLiteral("Opened dock item \"Site\"."));
    ASSERT_EQ(host.opened.size(), 2);
    EXPECT_EQ(host.opened[0].id, deep.id);
    EXPECT_EQ(host.opened[1].id, link.id);
}

TEST_F(ItemOperationsTest, ItemsMoveAmongTheTopLevelOnly)
{
    AutomationBackEnd& backEnd = service->backEnd();
    auto move = [&](const DockItem& item, std::optional<QUuid> before, std::optional<QUuid> after) {
        CommandRecord record(*history, QStringLiteral("move dock item"));
        return backEnd.moveDockItem(item.id, work.id, before, after, record);
    };
    ASSERT_TRUE(move(outer, std::nullopt, separator.id).ok());
    EXPECT_EQ(titles(store->settings().docks[0].items),
        (QStringList {QStringLiteral("Site"), QStringLiteral("Clip"), QString(), QStringLiteral("Outer")}));
    EXPECT_EQ(entries().value(0).result, QStringLiteral("Moved dock item \"Outer\"."));
    ASSERT_TRUE(move(outer, link.id, std::nullopt).ok());
    EXPECT_EQ(titles(store->settings().docks[0].items),
        (QStringList {QStringLiteral("Outer"), QStringLiteral("Site"), QStringLiteral("Clip"), QString()}));
    EXPECT_EQ(move(deep, link.id, std::nullopt).error().code, 1805);
    EXPECT_EQ(move(link, deep.id, std::nullopt).error().code, 1806);
    EXPECT_EQ(move(link, std::nullopt, deep.id).error().code, 1807);
}

} // namespace

} // namespace lumarel
