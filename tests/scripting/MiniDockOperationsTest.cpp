#include "scripting/CommandRecord.h"
#include "scripting/ScriptingFixture.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace lumarel {

namespace {

class MiniDockOperationsTest : public ScriptingFixture
{
protected:
    void SetUp() override
    {
        ScriptingFixture::SetUp();
        first = makeMiniDock(QStringLiteral("First"), ScreenEdge::left, {makeItem(DockItemKind::separator)});
        second = makeMiniDock(QStringLiteral("Second"), ScreenEdge::right);
        third = makeMiniDock(QStringLiteral("Third"), ScreenEdge::left);
        useSettings(makeSettings({first, second, third}, ScreenEdge::bottom));
    }

    const LumarelConfig& stored(const QUuid& id) const
    {
        for (const LumarelConfig& dock : store->settings().docks)
            if (dock.id == id)
                return dock;
        static const LumarelConfig none;
        ADD_FAILURE() << "no such Mini-Dock";
        return none;
    }
    QList<QUuid> order() const
    {
        QList<QUuid> ids;
        for (const LumarelConfig& dock : store->settings().docks)
            ids.append(dock.id);
        return ids;
    }

    QDBusMessage setFirst(const QString& key, const ScriptValue& value)
    {
        return set(propertyOf(key, miniDockWithID(first.id)), value);
    }

    LumarelConfig first, second, third;
};

TEST_F(MiniDockOperationsTest, RangeSettersTakeTheirBoundsAndRefuseTheRest)
{
    startBus();
    struct Case
    {
        QString key;
        ScriptValue value;
        std::optional<int> number; // the error, or none when accepted
        QString message;
    };
    const QString iconRange = QStringLiteral("Icon size must be from 24 through 80.");
    const QString thicknessRange = QStringLiteral("Trigger thickness must be from 1 through 12.");
    const QString delayRange = QStringLiteral("Trigger delay must be from 0 through 1 second.");
    const QString hideRange = QStringLiteral("Auto-hide delay must be from 0 through 999 seconds.");
    const Case cases[] = {
        {QStringLiteral("iconSize"), ScriptValue::fromInteger(24), {}, {}},
        {QStringLiteral("iconSize"), ScriptValue::fromReal(48.0), {}, {}},
        {QStringLiteral("iconSize"), ScriptValue::fromInteger(80), {}, {}},
        {QStringLiteral("iconSize"), ScriptValue::fromInteger(23), 1755, iconRange},
        {QStringLiteral("iconSize"), ScriptValue::fromInteger(81), 1755, iconRange},
        {QStringLiteral("iconSize"), text(QStringLiteral("big")), 1755, iconRange},
        // A real coerces to an integer only without a fraction.
        {QStringLiteral("iconSize"), ScriptValue::fromReal(47.5), -1700,
            QStringLiteral("Can’t make 47.5 into type integer.")},
        {QStringLiteral("triggerThickness"), ScriptValue::fromReal(2.25), -1700,
            QStringLiteral("Can’t make 2.25 into type integer.")},
        {QStringLiteral("triggerThickness"), ScriptValue::fromInteger(0), 1756, thicknessRange},
        {QStringLiteral("triggerThickness"), ScriptValue::fromInteger(13), 1756, thicknessRange},
        {QStringLiteral("triggerThickness"), ScriptValue::fromInteger(12), {}, {}},
        {QStringLiteral("triggerDelay"), ScriptValue::fromInteger(1), {}, {}},
        {QStringLiteral("triggerDelay"), ScriptValue::fromReal(-0.1), 1757, delayRange},
        {QStringLiteral("triggerDelay"), ScriptValue::fromReal(1.01), 1757, delayRange},
        {QStringLiteral("autoHideDelay"), ScriptValue::fromInteger(999), {}, {}},
        {QStringLiteral("autoHideDelay"), ScriptValue::fromReal(-1), 1758, hideRange},
    };
    for (const Case& c : cases) {
        const LumarelConfig before = stored(first.id);
        const QDBusMessage reply = setFirst(c.key, c.value);
        const std::string what
            = (c.key + QLatin1Char(' ') + ScriptValueCodec::encode(c.value).toString()).toStdString();
        if (c.number) {
            EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(*c.number)) << what;
            EXPECT_EQ(reply.errorMessage(), c.message) << what;
            EXPECT_EQ(stored(first.id), before) << what;
        } else {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << what << reply.errorMessage().toStdString();
        }
    }
    EXPECT_EQ(stored(first.id).iconSize, 80.0);
    EXPECT_EQ(stored(first.id).triggerThickness, 12.0);
    EXPECT_EQ(stored(first.id).triggerDelay, 1.0);
    EXPECT_EQ(stored(first.id).autoHideDelay, 999.0);
    EXPECT_EQ(resultOf(get(propertyOf(QStringLiteral("iconSize"), miniDockWithID(first.id)))),
        ScriptValue::fromInteger(80));
    EXPECT_FALSE(store->hasPendingSave()) << "each one saved at once";
}

TEST_F(MiniDockOperationsTest, EdgeAndLabelModeSpellings)
{
    startBus();
    EXPECT_EQ(
        setFirst(QStringLiteral("edge"), text(QStringLiteral(" Right "))).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(stored(first.id).edge, ScreenEdge::right);
    const QDBusMessage top = setFirst(QStringLiteral("edge"), text(QStringLiteral("top")));
    EXPECT_EQ(top.errorName(), ScriptingBus::errorName(1753));
    EXPECT_EQ(top.errorMessage(), QStringLiteral("Edge must be left, right, or bottom."));
    const QDBusMessage reserved = setFirst(QStringLiteral("edge"), text(QStringLiteral("bottom")));
    EXPECT_EQ(reserved.errorMessage(), QStringLiteral("That edge is reserved for Apple’s Dock."));
    EXPECT_EQ(stored(first.id).edge, ScreenEdge::right);
    // With no desktop dock reserving it, the stored edge is free, for scripts as for the store.
    store->setSystemDockReservesEdge(false);
    EXPECT_EQ(
        setFirst(QStringLiteral("edge"), text(QStringLiteral("bottom"))).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(stored(first.id).edge, ScreenEdge::bottom);
    store->setSystemDockReservesEdge(true);

    struct Case
    {
        QString text;
        std::optional<DockLabelMode> mode;
    };
    const Case modes[] = {
        {QStringLiteral("hover bubble"), DockLabelMode::hoverBubble},
        {QStringLiteral("  Always   Show "), DockLabelMode::alwaysShow},
        {QStringLiteral("HoverBubble"), DockLabelMode::hoverBubble},
        {QStringLiteral("alwaysShow"), DockLabelMode::alwaysShow},
        {QStringLiteral("always-show"), std::nullopt},
    };
    for (const Case& c : modes) {
        const QDBusMessage reply = setFirst(QStringLiteral("labelMode"), text(c.text));
        if (c.mode) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.text.toStdString();
            EXPECT_EQ(stored(first.id).labelMode, *c.mode) << c.text.toStdString();
        } else {
            EXPECT_EQ(reply.errorName(), ScriptingBus::errorName(1754));
            EXPECT_EQ(
                reply.errorMessage(), QStringLiteral("Label mode must be Always Show or Hover Bubble."));
        }
    }
}

TEST_F(MiniDockOperationsTest, SettersThatUsedToBeSilentReportWhatTheyRefuse)
{
    startBus();
    // The name setter is silent: a blank name changes nothing, another Mini-Dock's name is taken as given.
    const QDBusMessage blank = setFirst(QStringLiteral("name"), text(QStringLiteral("   ")));
    EXPECT_EQ(blank.type(), QDBusMessage::ReplyMessage) << blank.errorMessage().toStdString();
    EXPECT_EQ(stored(first.id).name, QStringLiteral("First"));
    EXPECT_EQ(
        setFirst(QStringLiteral("name"), text(QStringLiteral("Second"))).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(stored(first.id).name, QStringLiteral("Second"));
    EXPECT_EQ(stored(second.id).name, QStringLiteral("Second"));
    EXPECT_EQ(
        setFirst(QStringLiteral("name"), text(QStringLiteral("First"))).type(), QDBusMessage::ReplyMessage);

    // A palette value that is no boolean is told to the history only; the script sees no error.
    for (const ScriptValue& notBoolean : {text(QStringLiteral("yes")), ScriptValue::missingValue()}) {
        const QDBusMessage palette = setFirst(QStringLiteral("palette"), notBoolean);
        EXPECT_EQ(palette.type(), QDBusMessage::ReplyMessage) << palette.errorMessage().toStdString();
        EXPECT_FALSE(stored(first.id).isPalette);
        EXPECT_EQ(entries().value(0).command, QStringLiteral("set palette"));
        EXPECT_EQ(entries().value(0).success, false);
        EXPECT_EQ(entries().value(0).result,
            QStringLiteral("Mini dock palette mode could not be updated because the value was not boolean."));
    }

    // A Mini-Dock deleted meanwhile.
    const ScriptValue gone = miniDockWithID(QUuid::createUuid());
    const QDBusMessage missing
        = set(propertyOf(QStringLiteral("palette"), gone), ScriptValue::fromBoolean(true));
    EXPECT_EQ(missing.errorName(), QStringLiteral("com.orlendt.lumarel.Scripting.Error.M1728"));

    // Store gone (the program quitting): nothing is found, and that is said.
    host.store = nullptr;
    const QDBusMessage noStore = setFirst(QStringLiteral("name"), text(QStringLiteral("Renamed")));
    EXPECT_EQ(noStore.errorName(), QStringLiteral("com.orlendt.lumarel.Scripting.Error.M1728"));
    EXPECT_EQ(entries().value(0).success, false);
    host.store = store.get();

    EXPECT_EQ(setFirst(QStringLiteral("name"), text(QStringLiteral("  Renamed "))).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(stored(first.id).name, QStringLiteral("Renamed"));
    EXPECT_EQ(
        setFirst(QStringLiteral("palette"), ScriptValue::fromInteger(1)).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(stored(first.id).isPalette);
    EXPECT_EQ(entries().value(0).result, QStringLiteral("Mini dock palette mode updated."));
}

TEST_F(MiniDockOperationsTest, SilentSettersNeverRaiseAScriptError)
{
    startBus();
    // The name is text: numbers and booleans become text as the language writes them; other values and
    // booleans that are not booleans change nothing, and the script goes on without an error.
    struct Case
    {
        QString key;
        ScriptValue value;
        std::function<bool(const LumarelConfig&)> holds;
    };
    const ScriptValue aList = ScriptValue::fromList({text(QStringLiteral("a")), text(QStringLiteral("b"))});
    const Case cases[] = {
        {QStringLiteral("name"), ScriptValue::fromInteger(5),
            [](const LumarelConfig& c) { return c.name == QStringLiteral("5"); }},
        {QStringLiteral("name"), ScriptValue::fromReal(2.5),
            [](const LumarelConfig& c) { return c.name == QStringLiteral("2.5"); }},
        {QStringLiteral("name"), aList,
            [](const LumarelConfig& c) { return c.name == QStringLiteral("2.5"); }},
        {QStringLiteral("name"), ScriptValue::missingValue(),
            [](const LumarelConfig& c) { return c.name == QStringLiteral("2.5"); }},
        {QStringLiteral("enabled"), text(QStringLiteral("yes")),
            [](const LumarelConfig& c) { return !c.isEnabled; }},
        {QStringLiteral("enabled"), ScriptValue::fromInteger(1),
            [](const LumarelConfig& c) { return c.isEnabled; }},
        {QStringLiteral("accessibilityMode"), aList,
            [](const LumarelConfig& c) { return !c.accessibilityMode; }},
        {QStringLiteral("speakLabelsOnHover"), text(QStringLiteral("no")),
            [](const LumarelConfig& c) { return !c.speakLabelsOnHover; }},
        {QStringLiteral("speakLabelsOnHover"), ScriptValue::fromBoolean(true),
            [](const LumarelConfig& c) { return c.speakLabelsOnHover; }},
        {QStringLiteral("default"), text(QStringLiteral("x")),
            [this](const LumarelConfig&) { return !store->settings().userDefaultMiniDockID; }},
        {QStringLiteral("palette"), text(QStringLiteral("on")),
            [](const LumarelConfig& c) { return !c.isPalette; }},
    };
    for (const Case& c : cases) {
        const std::string what
            = (c.key + QLatin1Char(' ') + ScriptValueCodec::encode(c.value).toString()).toStdString();
        const QDBusMessage reply = setFirst(c.key, c.value);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << what << reply.errorMessage().toStdString();
        EXPECT_TRUE(c.holds(stored(first.id))) << what;
    }
    // What a setter could not take is in the history.
    setFirst(QStringLiteral("enabled"), text(QStringLiteral("yes")));
    EXPECT_EQ(entries().value(0).success, false);
    EXPECT_FALSE(entries().value(0).result.value_or(QString()).isEmpty());
}

TEST_F(MiniDockOperationsTest, TheDefaultFlagMovesAndClearsOnlyItsOwn)
{
    startBus();
    EXPECT_EQ(setFirst(QStringLiteral("default"), ScriptValue::fromBoolean(true)).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(store->settings().userDefaultMiniDockID, first.id);
    EXPECT_EQ(
        set(propertyOf(QStringLiteral("default"), miniDockWithID(second.id)), ScriptValue::fromBoolean(false))
            .type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(store->settings().userDefaultMiniDockID, first.id)
        << "clearing another Mini-Dock's flag changes nothing";
    set(propertyOf(QStringLiteral("default"), miniDockWithID(second.id)), ScriptValue::fromBoolean(true));
    EXPECT_EQ(store->settings().userDefaultMiniDockID, second.id);
    EXPECT_EQ(resultOf(get(propertyOf(QStringLiteral("default"), miniDockWithID(first.id)))),
        ScriptValue::fromBoolean(false));
}

TEST_F(MiniDockOperationsTest, MovesBeforeAndAfter)
{
    AutomationBackEnd& backEnd = service->backEnd();
    {
        CommandRecord record(*history, QStringLiteral("move"));
        ASSERT_TRUE(backEnd.moveMiniDock(first.id, std::nullopt, third.id, record).ok());
        EXPECT_EQ(order(), (QList<QUuid> {second.id, third.id, first.id}));
        EXPECT_EQ(entries().value(0).result, QStringLiteral("Moved mini dock \"First\"."));
    }
    {
        CommandRecord record(*history, QStringLiteral("move"));
        ASSERT_TRUE(backEnd.moveMiniDock(first.id, second.id, std::nullopt, record).ok());
        EXPECT_EQ(order(), (QList<QUuid> {first.id, second.id, third.id}));
    }
    {
        CommandRecord record(*history, QStringLiteral("move"));
        ASSERT_TRUE(backEnd.moveMiniDock(second.id, std::nullopt, second.id, record).ok());
        EXPECT_EQ(order(), (QList<QUuid> {first.id, second.id, third.id}));
    }
    struct Case
    {
        std::optional<QUuid> before, after;
        int code;
    };
    const Case failures[] = {
        {second.id, third.id, 2202},
        {std::nullopt, std::nullopt, 2203},
        {QUuid::createUuid(), std::nullopt, 2205},
        {std::nullopt, QUuid::createUuid(), 2206},
    };
    for (const Case& c : failures) {
        CommandRecord record(*history, QStringLiteral("move"));
        const auto moved = backEnd.moveMiniDock(first.id, c.before, c.after, record);
        ASSERT_FALSE(moved.ok());
        EXPECT_EQ(moved.error().code, c.code);
        EXPECT_EQ(order(), (QList<QUuid> {first.id, second.id, third.id}));
    }
}

TEST_F(MiniDockOperationsTest, MyDefaultsNeedAUserDefault)
{
    AutomationBackEnd& backEnd = service->backEnd();
    CommandRecord record(*history, QStringLiteral("apply my defaults"));
    const auto refused = backEnd.applyMyDefaults(second.id, record);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, 1413);
    EXPECT_TRUE(stored(second.id).items.isEmpty());
    store->setUserDefaultMiniDock(first.id);
    CommandRecord again(*history, QStringLiteral("apply my defaults"));
    ASSERT_TRUE(backEnd.applyMyDefaults(second.id, again).ok());
    ASSERT_EQ(stored(second.id).items.size(), 1);
    EXPECT_NE(stored(second.id).items[0].id, first.items[0].id) << "copies with fresh ids";
}

TEST_F(MiniDockOperationsTest, ImportReadsTheExportsFolderAndBacksUpBeforeReplacingEverything)
{
    AutomationBackEnd& backEnd = service->backEnd();
    const QString exports = dataFolder() + QStringLiteral("/Exports");
    const auto missing = backEnd.importMiniDocks(QStringLiteral("nothing here"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, 2511);
    EXPECT_TRUE(QDir(exports).exists()) << "the folder is made when missing";

    // A whole settings document under a name with a slash in it.
    const AppSettings replacement = makeSettings({makeMiniDock(QStringLiteral("Only"))});
    {
        QFile file(exports + QStringLiteral("/a b.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        SettingsStore other(SettingsStore::Options {m_dir.path() + QStringLiteral("/Other"), &m_defaults,
            &m_clock, QStringLiteral("/opt/lumarel/bin/lumarel")});
        other.setSettings(replacement);
        file.write(*other.exportSettingsData());
    }
    const auto imported = backEnd.importMiniDocks(QStringLiteral("a/b"));
    ASSERT_TRUE(imported.ok()) << imported.error().message.toStdString();
    EXPECT_EQ(*imported, 1);
    ASSERT_EQ(store->settings().docks.size(), 1);
    EXPECT_EQ(store->settings().docks[0].name, QStringLiteral("Only"));

    // The settings as they were are kept in a backup that is never pruned.
    const auto backups = store->listBackups();
    ASSERT_TRUE(backups.ok());
    bool kept = false;
    for (const SettingsBackupInfo& info : *backups)
        if (info.isProtected && info.reason == QStringLiteral("Before importing settings from a script")) {
            QFile file(info.url);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const auto saved = SettingsStore::decodeSettingsData(file.readAll());
            ASSERT_TRUE(saved.ok());
            kept = saved->docks.size() == 3;
        }
    EXPECT_TRUE(kept);
}

} // namespace

} // namespace lumarel
