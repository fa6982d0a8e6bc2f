#include "StoreFixture.h"

#include <QDir>

#include <cmath>
#include <functional>
#include <limits>

using namespace lumarel;

namespace {

constexpr ScreenEdge L = ScreenEdge::left;
constexpr ScreenEdge R = ScreenEdge::right;
constexpr ScreenEdge B = ScreenEdge::bottom;

class MiniDockOperationsTest : public StoreFixture
{
protected:
    const LumarelConfig& byName(const SettingsStore& store, const QString& name)
    {
        for (const LumarelConfig& d : store.settings().docks)
            if (d.name == name)
                return d;
        ADD_FAILURE() << "no Mini-Dock " << name.toStdString();
        static LumarelConfig none;
        return none;
    }
    static QStringList names(const SettingsStore& store)
    {
        QStringList result;
        for (const LumarelConfig& d : store.settings().docks)
            result.append(d.name);
        return result;
    }
    static QList<ScreenEdge> edges(const SettingsStore& store)
    {
        QList<ScreenEdge> result;
        for (const LumarelConfig& d : store.settings().docks)
            result.append(d.edge);
        return result;
    }
};

} // namespace

TEST_F(MiniDockOperationsTest, ShowingTakesTheEdgeAndSavesOnce)
{
    LumarelConfig shown = dock(QStringLiteral("Shown"), L);
    shown.isShiftItemsDock = true;
    auto store = storeWith(
        settingsOf({dock(QStringLiteral("Holder"), L, true), shown, dock(QStringLiteral("Other"), R, true)}));

    store->setMiniDockEnabled(shown.id, true);
    EXPECT_FALSE(byName(*store, QStringLiteral("Holder")).isEnabled);
    EXPECT_TRUE(byName(*store, QStringLiteral("Shown")).isEnabled);
    EXPECT_FALSE(byName(*store, QStringLiteral("Shown")).isShiftItemsDock);
    EXPECT_TRUE(byName(*store, QStringLiteral("Other")).isEnabled);
    EXPECT_EQ(m_posted, 1);
    EXPECT_EQ(settingsOnDisk(), store->settings());
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_TRUE(store->hasPendingBackup());
}

TEST_F(MiniDockOperationsTest, ShowingOnTheReservedEdgeDoesNothingButHidingAlwaysSaves)
{
    // With both allowed edges held, a third enabled Mini-Dock stays on the reserved edge.
    LumarelConfig onReserved = dock(QStringLiteral("Reserved"), B, true);
    LumarelConfig hidden = dock(QStringLiteral("Hidden"), R);
    auto store = storeWith(settingsOf(
        {dock(QStringLiteral("Left"), L, true), dock(QStringLiteral("Right"), R, true), onReserved, hidden}));
    ASSERT_EQ(byName(*store, QStringLiteral("Reserved")).edge, B);

    const AppSettings before = store->settings();
    store->setMiniDockEnabled(onReserved.id, true);
    EXPECT_EQ(store->settings(), before);
    EXPECT_EQ(m_posted, 0);
    EXPECT_FALSE(store->hasPendingSave());

    store->setMiniDockEnabled(hidden.id, false);
    EXPECT_EQ(m_posted, 1) << "hiding a hidden Mini-Dock still saves";
    EXPECT_TRUE(store->hasPendingBackup());
    store->toggleMiniDockEnabled(hidden.id);
    EXPECT_TRUE(byName(*store, QStringLiteral("Hidden")).isEnabled);
    EXPECT_FALSE(byName(*store, QStringLiteral("Right")).isEnabled);
    EXPECT_EQ(m_posted, 2);
}

TEST_F(MiniDockOperationsTest, OneShiftItemsMiniDockAtATimeAndItIsDisabled)
{
    LumarelConfig a = dock(QStringLiteral("A"), L, true);
    LumarelConfig b = dock(QStringLiteral("B"), R, true);
    a.isShiftItemsDock = true;
    auto store = storeWith(settingsOf({a, b}));

    store->setShiftItemsDock(b.id, true);
    EXPECT_FALSE(byName(*store, QStringLiteral("A")).isShiftItemsDock);
    EXPECT_TRUE(byName(*store, QStringLiteral("B")).isShiftItemsDock);
    EXPECT_FALSE(byName(*store, QStringLiteral("B")).isEnabled);
    EXPECT_EQ(m_posted, 1);

    store->setShiftItemsDock(a.id, false);
    EXPECT_FALSE(byName(*store, QStringLiteral("A")).isShiftItemsDock);
    EXPECT_FALSE(byName(*store, QStringLiteral("B")).isShiftItemsDock);
    EXPECT_EQ(m_posted, 2);

    store->setShiftItemsDock(QUuid::createUuid(), true);
    EXPECT_EQ(m_posted, 2);
}

TEST_F(MiniDockOperationsTest, EdgeChangeMovesTheFirstClashingEnabledMiniDock)
{
    struct Case
    {
        const char* label;
        ScreenEdge reserved;
        QList<std::pair<ScreenEdge, bool>> docks; // the last one is moved
        ScreenEdge target;
        QList<ScreenEdge> expected;
    };
    const Case cases[] = {
        {"other moves to the freed edge", B, {{R, true}, {L, true}}, R, {L, R}},
        {"former holder takes the edge left free", L, {{R, true}, {B, true}}, R, {B, R}},
        {"no free edge: both stay", L, {{R, true}, {B, true}, {L, true}}, R, {R, B, R}},
        {"a disabled Mini-Dock moves nobody", B, {{R, true}, {L, false}}, R, {R, R}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppSettings settings = settingsOf({}, c.reserved);
        for (int i = 0; i < c.docks.size(); ++i)
            settings.docks.append(dock(QStringLiteral("D%1").arg(i), c.docks[i].first, c.docks[i].second));
        auto store = storeWith(settings);
        ASSERT_EQ(store->settings(), settings) << "the start leaves these edges as they are";

        store->setMiniDockEdge(store->settings().docks.last().id, c.target);
        EXPECT_EQ(edges(*store), c.expected);
        EXPECT_EQ(m_posted, 1);
    }
}

TEST_F(MiniDockOperationsTest, EdgeChangeToReservedOrSameEdgeIsRefused)
{
    LumarelConfig a = dock(QStringLiteral("A"), L, true);
    auto store = storeWith(settingsOf({a}));
    store->setMiniDockEdge(a.id, B);
    store->setMiniDockEdge(a.id, L);
    store->setMiniDockEdge(QUuid::createUuid(), R);
    EXPECT_EQ(edges(*store), QList<ScreenEdge> {L});
    EXPECT_EQ(m_posted, 0);
}

TEST_F(MiniDockOperationsTest, SettersChangeOneFieldAndSaveButIgnoreNumbersThatAreNotFinite)
{
    LumarelConfig a = dock(QStringLiteral("A"), L, true);
    auto store = storeWith(settingsOf({a}));
    using Setter = void (SettingsStore::*)(const QUuid&, double);
    struct Case
    {
        const char* label;
        Setter setter;
        double LumarelConfig::*field;
    };
    const Case cases[] = {
        {"icon size", &SettingsStore::setIconSize, &LumarelConfig::iconSize},
        {"trigger thickness", &SettingsStore::setTriggerThickness, &LumarelConfig::triggerThickness},
        {"trigger delay", &SettingsStore::setTriggerDelay, &LumarelConfig::triggerDelay},
        {"auto-hide delay", &SettingsStore::setAutoHideDelay, &LumarelConfig::autoHideDelay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_posted = 0;
        for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity()}) {
            (store.get()->*c.setter)(a.id, bad);
        }
        EXPECT_EQ(m_posted, 0);
        EXPECT_TRUE(std::isfinite(store->settings().docks[0].*c.field));

        (store.get()->*c.setter)(a.id, 999.0);
        EXPECT_EQ(store->settings().docks[0].*c.field, 999.0) << "the store checks no range";
        EXPECT_EQ(m_posted, 1);
        EXPECT_EQ(settingsOnDisk(), store->settings());
    }

    store->setMiniDockPalette(a.id, true);
    store->setAccessibilityMode(a.id, true);
    store->setSpeakLabelsOnHover(a.id, true);
    store->setLabelMode(a.id, DockLabelMode::hoverBubble);
    const LumarelConfig& stored = store->settings().docks[0];
    EXPECT_TRUE(stored.isPalette);
    EXPECT_TRUE(stored.accessibilityMode);
    EXPECT_TRUE(stored.speakLabelsOnHover);
    EXPECT_EQ(stored.labelMode, DockLabelMode::hoverBubble);
    EXPECT_EQ(m_posted, 5);
}

TEST_F(MiniDockOperationsTest, EditorUpdateIsCheckedAtOnceAndStoredOnTheNextTurn)
{
    LumarelConfig work = dock(QStringLiteral("Work"), L, true);
    LumarelConfig other = dock(QStringLiteral("work"), R, true);
    LumarelConfig mine = dock(QStringLiteral("Mine"), R);
    auto store = storeWith(settingsOf({work, other, mine}));

    struct Case
    {
        const char* label;
        QString name;
        double iconSize;
        std::optional<QString> stored; // nothing: the edit is dropped
    };
    const Case cases[] = {
        {"name taken by another, ignoring case and blanks", QStringLiteral("  Work \n"), 40, std::nullopt},
        {"empty name", QStringLiteral("   "), 40, std::nullopt},
        {"number that is not finite", QStringLiteral("Mine"), std::nan(""), std::nullopt},
        {"own name in another case", QStringLiteral(" MINE "), 40, QStringLiteral("MINE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_posted = 0;
        LumarelConfig edited = byName(*store, names(*store)[2]);
        edited.name = c.name;
        edited.iconSize = c.iconSize;
        edited.edge = L;
        const AppSettings before = store->settings();
        store->updateMiniDock(edited);
        EXPECT_EQ(store->settings(), before) << "nothing changes before the next turn";
        drainEvents();
        if (!c.stored) {
            EXPECT_EQ(store->settings(), before);
            EXPECT_EQ(m_posted, 0);
            continue;
        }
        const LumarelConfig& stored = store->settings().docks[2];
        EXPECT_EQ(stored.name, *c.stored);
        EXPECT_EQ(stored.iconSize, 40);
        EXPECT_EQ(stored.edge, R) << "the editor never changes the edge";
        EXPECT_EQ(m_posted, 1);
    }
}

TEST_F(MiniDockOperationsTest, EditorUpdateFindsItsMiniDockByIdAfterTheListChanged)
{
    LumarelConfig a = dock(QStringLiteral("A"), L);
    LumarelConfig b = dock(QStringLiteral("B"), R);
    LumarelConfig c = dock(QStringLiteral("C"), R);
    auto store = storeWith(settingsOf({a, b, c}));

    LumarelConfig edited = c;
    edited.name = QStringLiteral("C edited");
    store->updateMiniDock(edited);
    store->deleteMiniDock(a.id); // C moves from position 2 to 1 before the update runs
    LumarelConfig gone = b;
    gone.name = QStringLiteral("B edited");
    store->updateMiniDock(gone);
    store->deleteMiniDock(b.id);
    drainEvents();

    EXPECT_EQ(names(*store), QStringList {QStringLiteral("C edited")});
    EXPECT_EQ(store->settings().docks[0].id, c.id);
}

// The editor's copy is taken on the next turn; a field written in between by anything else stays written.
TEST_F(MiniDockOperationsTest, EditorUpdateKeepsWhatWasWrittenMeanwhile)
{
    struct Case
    {
        const char* label;
        std::function<void(SettingsStore&, const QUuid&)> meanwhile;
        std::function<void(const LumarelConfig&)> expectKept;
    };
    const Case cases[] = {
        {"trigger delay", [](SettingsStore& s, const QUuid& id) { s.setTriggerDelay(id, 1.5); },
            [](const LumarelConfig& d) { EXPECT_EQ(d.triggerDelay, 1.5); }},
        {"accessibility mode", [](SettingsStore& s, const QUuid& id) { s.setAccessibilityMode(id, true); },
            [](const LumarelConfig& d) { EXPECT_TRUE(d.accessibilityMode); }},
        {"label mode",
            [](SettingsStore& s, const QUuid& id) { s.setLabelMode(id, DockLabelMode::hoverBubble); },
            [](const LumarelConfig& d) { EXPECT_EQ(d.labelMode, DockLabelMode::hoverBubble); }},
        {"name", [](SettingsStore& s, const QUuid& id) { s.renameMiniDock(id, QStringLiteral("Renamed")); },
            [](const LumarelConfig& d) { EXPECT_EQ(d.name, QStringLiteral("Renamed")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto store = storeWith(settingsOf({dock(QStringLiteral("A"), L)}));
        LumarelConfig edited = store->settings().docks[0];
        edited.iconSize = 40;
        edited.autoSizeIcons = false;
        store->updateMiniDock(edited);
        c.meanwhile(*store, edited.id);
        drainEvents();
        const LumarelConfig& stored = store->settings().docks[0];
        EXPECT_EQ(stored.iconSize, 40) << "the edit is taken";
        EXPECT_FALSE(stored.autoSizeIcons);
        c.expectKept(stored);
    }
}

TEST_F(MiniDockOperationsTest, PairingAllowsTwoMiniDocksPerApplication)
{
    QTemporaryDir apps;
    const QString desktopFile = apps.filePath(QStringLiteral("org.example.Editor.desktop"));
    {
        QFile file(desktopFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Example Editor\nExec=editor %F\n");
    }
    const QString bundleLess = apps.filePath(QStringLiteral("Tool.app"));
    QDir().mkpath(bundleLess);

    LumarelConfig a = dock(QStringLiteral("A"), L), b = dock(QStringLiteral("B"), R),
                  c = dock(QStringLiteral("C"), R);
    auto store = storeWith(settingsOf({a, b, c}));

    EXPECT_TRUE(
        store->pairApplication(a.id, QUrl::fromLocalFile(desktopFile), AppPairingActivationMode::running));
    const LumarelConfig& paired = store->settings().docks[0];
    EXPECT_EQ(paired.pairedApplicationBundleIdentifier, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(paired.pairedApplicationPath, desktopFile);
    EXPECT_EQ(paired.pairedApplicationName, QStringLiteral("Example Editor"));
    EXPECT_EQ(paired.appPairingActivationMode, AppPairingActivationMode::running);
    EXPECT_TRUE(
        store->pairApplication(b.id, QUrl::fromLocalFile(desktopFile), AppPairingActivationMode::frontmost));
    EXPECT_TRUE(
        store->pairApplication(a.id, QUrl::fromLocalFile(desktopFile), AppPairingActivationMode::frontmost))
        << "re-pairing one of the two is allowed";
    m_posted = 0;

    const AppSettings before = store->settings();
    const StoreResult<void> third
        = store->pairApplication(c.id, QUrl::fromLocalFile(desktopFile), AppPairingActivationMode::frontmost);
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().domain, QStringLiteral("LumarelAppPairing"));
    EXPECT_EQ(third.error().code, 2);
    EXPECT_EQ(third.error().message,
        QStringLiteral("An application can be paired with no more than two Mini-Docks."));
    EXPECT_EQ(store->settings(), before);
    EXPECT_EQ(m_posted, 0);

    // Without an identifier the path is compared.
    EXPECT_TRUE(
        store->pairApplication(c.id, QUrl::fromLocalFile(bundleLess), AppPairingActivationMode::frontmost));
    EXPECT_FALSE(store->settings().docks[2].pairedApplicationBundleIdentifier);
    EXPECT_EQ(store->settings().docks[2].pairedApplicationName, QStringLiteral("Tool"));

    store->removeAppPairing(a.id);
    const LumarelConfig& unpaired = store->settings().docks[0];
    EXPECT_FALSE(unpaired.pairedApplicationBundleIdentifier || unpaired.pairedApplicationPath
        || unpaired.pairedApplicationName);
    EXPECT_EQ(unpaired.appPairingActivationMode, AppPairingActivationMode::frontmost);

    m_posted = 0;
    store->setAppPairingActivationMode(a.id, AppPairingActivationMode::running);
    EXPECT_EQ(store->settings().docks[0].appPairingActivationMode, AppPairingActivationMode::frontmost)
        << "an unpaired Mini-Dock keeps its mode";
    EXPECT_EQ(m_posted, 0);
    store->setAppPairingActivationMode(b.id, AppPairingActivationMode::running);
    EXPECT_EQ(store->settings().docks[1].appPairingActivationMode, AppPairingActivationMode::running);
}

TEST_F(MiniDockOperationsTest, ChangingAnIdRefusesTakenIdsAndCarriesTheDefault)
{
    LumarelConfig a = dock(QStringLiteral("A"), L), b = dock(QStringLiteral("B"), R);
    AppSettings settings = settingsOf({a, b});
    settings.userDefaultMiniDockID = a.id;
    auto store = storeWith(settings);

    EXPECT_FALSE(store->changeMiniDockID(a.id, b.id));
    EXPECT_FALSE(store->changeMiniDockID(a.id, a.id));
    EXPECT_FALSE(store->changeMiniDockID(QUuid::createUuid(), QUuid::createUuid()));
    EXPECT_EQ(m_posted, 0);

    const QUuid fresh = QUuid::createUuid();
    EXPECT_TRUE(store->changeMiniDockID(a.id, fresh));
    EXPECT_EQ(store->settings().docks[0].id, fresh);
    EXPECT_EQ(store->settings().userDefaultMiniDockID, fresh);
    EXPECT_EQ(m_posted, 1);
}

TEST_F(MiniDockOperationsTest, NewMiniDockIsFirstDisabledWithAFreeNameAndEdge)
{
    auto store = storeWith(settingsOf({dock(QStringLiteral("One"), L, true),
        dock(QStringLiteral("Mini-Dock 4"), L), dock(QStringLiteral("Three"), L)}));
    const LumarelConfig made = store->makeNewMiniDock(std::nullopt, false);
    EXPECT_EQ(made.name, QStringLiteral("Mini-Dock 4-1"));
    EXPECT_FALSE(made.isEnabled);
    EXPECT_EQ(made.edge, R);
    EXPECT_EQ(store->settings().docks.first(), made);
    EXPECT_EQ(made.triggerThickness, 3.0);
    EXPECT_EQ(made.autoHideDelay, 0.4);
    QStringList titles;
    for (const DockItem& i : made.items)
        titles.append(i.title);
    EXPECT_EQ(titles.first(), QStringLiteral("Finder"));
    EXPECT_TRUE(store->hasPendingSave());
    EXPECT_EQ(m_posted, 0) << "structural operations only schedule a save";

    const LumarelConfig both = store->makeNewMiniDock(QStringLiteral("  Named  "), false);
    EXPECT_EQ(both.name, QStringLiteral("Named"));
    EXPECT_EQ(both.edge, L) << "left and right are used";
}

TEST_F(MiniDockOperationsTest, NewMiniDockStartsFromTheTemplateAndTheUsersDefaultItems)
{
    LumarelConfig source = dock(QStringLiteral("Source"), L, true);
    source.items = {item(QStringLiteral("a")), item(QStringLiteral("b"))};
    AppSettings settings = settingsOf({source});
    MiniDockSettingsDefaults defaults;
    defaults.iconSize = 72;
    defaults.triggerDelay = 0.5;
    defaults.labelMode = DockLabelMode::hoverBubble;
    settings.newMiniDockSettingsDefaults = defaults;
    settings.userDefaultMiniDockID = source.id;
    auto store = storeWith(settings);

    const LumarelConfig made = store->makeNewMiniDock(QStringLiteral("New"), true);
    EXPECT_EQ(made.iconSize, 72);
    EXPECT_EQ(made.triggerDelay, 0.5);
    EXPECT_EQ(made.labelMode, DockLabelMode::hoverBubble);
    EXPECT_TRUE(made.showDockWhileEditing);
    EXPECT_TRUE(made.autoSizeIcons);
    ASSERT_EQ(made.items.size(), 2);
    EXPECT_EQ(made.items[0].title, QStringLiteral("a"));
    EXPECT_NE(made.items[0].id, source.items[0].id);

    store->deleteMiniDock(source.id);
    const LumarelConfig fallback = store->makeNewMiniDock(QStringLiteral("Fallback"), true);
    EXPECT_EQ(fallback.items.size(), BuiltInContent::makeDefaultMiniDockItems().size());
}

TEST_F(MiniDockOperationsTest, DuplicatesFollowTheSourceWithNumberedNames)
{
    LumarelConfig work = dock(QStringLiteral("Work"), L, true);
    work.isPalette = true;
    work.iconSize = 33;
    work.pairedApplicationPath = QStringLiteral("/x.desktop");
    work.items = {item(QStringLiteral("a"))};
    auto store = storeWith(settingsOf({work, dock(QStringLiteral("Last"), R)}));

    const std::optional<LumarelConfig> first = store->duplicateMiniDock(work.id);
    const std::optional<LumarelConfig> second = store->duplicateMiniDock(work.id);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(names(*store),
        (QStringList {QStringLiteral("Work"), QStringLiteral("Work-2"), QStringLiteral("Work-1"),
            QStringLiteral("Last")}));
    EXPECT_FALSE(first->isEnabled || first->isPalette || first->pairedApplicationPath);
    EXPECT_EQ(first->iconSize, 33);
    EXPECT_NE(first->items[0].id, work.items[0].id);
    EXPECT_FALSE(store->duplicateMiniDock(QUuid::createUuid()));
}

TEST_F(MiniDockOperationsTest, MoveClampsTheTargetPosition)
{
    struct Case
    {
        int target;
        QStringList expected;
    };
    const Case cases[] = {
        {2, {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}},
        {99, {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}},
        {-5, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {1, {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        LumarelConfig a = dock(QStringLiteral("A"), L);
        auto store = storeWith(settingsOf({a, dock(QStringLiteral("B"), L), dock(QStringLiteral("C"), L)}));
        store->moveMiniDock(a.id, c.target);
        EXPECT_EQ(names(*store), c.expected);
    }
}

// Several rows dragged together keep their order and land before the row that stood at the destination.
TEST_F(MiniDockOperationsTest, MovingRowsTogether)
{
    struct Case
    {
        const char* name;
        QList<int> rows;
        int destination;
        QString expected; // empty: nothing moves and nothing is assigned
    };
    const Case cases[] = {
        {"one row down", {0}, 2, QStringLiteral("B,A,C,D")},
        {"one row to the end", {0}, 4, QStringLiteral("B,C,D,A")},
        {"two rows up", {2, 3}, 0, QStringLiteral("C,D,A,B")},
        {"rows given out of order and twice", {3, 1, 3}, 1, QStringLiteral("A,B,D,C")},
        {"apart rows to the end", {0, 2}, 99, QStringLiteral("B,D,A,C")},
        {"in front of itself", {1}, 1, QString()},
        {"just behind itself", {1}, 2, QString()},
        {"rows that do not exist", {-1, 7}, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = storeWith(settingsOf({dock(QStringLiteral("A"), L), dock(QStringLiteral("B"), L),
            dock(QStringLiteral("C"), L), dock(QStringLiteral("D"), L)}));
        Publications published(*store);
        EXPECT_EQ(store->moveMiniDocks(c.rows, c.destination), !c.expected.isEmpty());
        EXPECT_EQ(names(*store).join(QLatin1Char(',')),
            c.expected.isEmpty() ? QStringLiteral("A,B,C,D") : c.expected);
        EXPECT_EQ(published.count(), c.expected.isEmpty() ? 0 : 1);
        EXPECT_EQ(store->hasPendingSave(), !c.expected.isEmpty()) << "the save is only scheduled";
        EXPECT_EQ(m_posted, 0);
    }
}

TEST_F(MiniDockOperationsTest, DeletingClearsTheDefaultAndAlwaysAssigns)
{
    LumarelConfig a = dock(QStringLiteral("A"), L);
    AppSettings settings = settingsOf({a});
    settings.userDefaultMiniDockID = a.id;
    auto store = storeWith(settings);
    Publications published(*store);

    store->deleteMiniDock(QUuid::createUuid());
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(store->hasPendingSave());

    store->deleteMiniDock(a.id);
    EXPECT_TRUE(store->settings().docks.isEmpty());
    EXPECT_FALSE(store->settings().userDefaultMiniDockID);
}

TEST_F(MiniDockOperationsTest, UniqueNamesIgnoreCaseAndSurroundingBlanks)
{
    LumarelConfig work = dock(QStringLiteral(" Work "), L);
    auto store
        = storeWith(settingsOf({work, dock(QStringLiteral("work-1"), L), dock(QStringLiteral("Ärger"), L)}));
    struct Case
    {
        QString base;
        std::optional<QUuid> excluded;
        QList<LumarelConfig> extra;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Home"), std::nullopt, {}, QStringLiteral("Home")},
        {QStringLiteral("  \n"), std::nullopt, {}, QStringLiteral("Mini-Dock")},
        {QStringLiteral("WORK"), std::nullopt, {}, QStringLiteral("WORK-2")},
        {QStringLiteral(" work\t"), work.id, {}, QStringLiteral("work")},
        {QStringLiteral("ärger"), std::nullopt, {}, QStringLiteral("ärger-1")},
        {QStringLiteral("Home"), std::nullopt, {dock(QStringLiteral("home"), L)}, QStringLiteral("Home-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        EXPECT_EQ(store->makeUniqueMiniDockName(c.base, c.excluded, c.extra), c.expected);
    }
}
