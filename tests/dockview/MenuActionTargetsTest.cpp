/*
 * Checks the objects behind menu entries: closures wrapped as targets, a storage that keeps those
 * targets alive along with their menu, and a controller that puts Mini-Dock names on entries
 * already built. The controller gets the Mini-Docks first, then each action through
 * appendMenuItem, then the menu, whose aboutToShow signal makes it relabel the actions. A chosen
 * entry is resolved through the id in its data, so text and data have to change together.
 */
#include "dockview/OptionSortedDockMenuController.h"
#include "launcher/MenuActionTarget.h"
#include "launcher/MenuActionTargetStorage.h"

#include "support/EventLoop.h"
#include "support/ModelBuilders.h"

#include <QAction>
#include <QMenu>
#include <QThread>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

QStringList names(const QList<LumarelConfig>& docks)
{
    QStringList result;
    for (const LumarelConfig& each : docks)
        result.append(each.name);
    return result;
}

TEST(MenuActionTargetTest, RunsItsClosureForAnyEntry)
{
    int runs = 0;
    const std::shared_ptr<MenuActionTarget> target = MenuActionTarget::make([&runs] { ++runs; });
    QMenu menu;
    QAction* first = menu.addAction(QStringLiteral("One"));
    QObject::connect(first, &QAction::triggered, target.get(), &MenuActionTarget::performAction);
    first->trigger();
    target->performAction();
    EXPECT_EQ(runs, 2);
}

TEST(MenuActionTargetTest, LastOwnerOnAnotherThreadHandsTheTargetBack)
{
    std::shared_ptr<MenuActionTarget> target = MenuActionTarget::make([] {});
    QPointer<MenuActionTarget> watch(target.get());
    // The closure takes over the only reference and drops it on the worker thread. The target is a
    // QObject that lives on the creating thread, so its deletion has to be passed back there.
    QThread* thread = QThread::create([moved = std::move(target)]() mutable { moved.reset(); });
    thread->start();
    ASSERT_TRUE(thread->wait(5000));
    delete thread;
    // The end of the worker does not mean that the target is deleted yet, so the check waits for
    // the QPointer to become null.
    ASSERT_TRUE(waitUntil([&watch] { return watch.isNull(); }));
}

TEST(MenuActionTargetStorageTest, KeepsTargetsPerMenuUntilRemovedOrDestroyed)
{
    MenuActionTargetStorage storage;
    const qsizetype before = storage.menuCount();
    std::weak_ptr<MenuActionTarget> weak;
    auto menu = std::make_unique<QMenu>();
    {
        // The local reference ends with this block. After it the storage holds the only strong
        // one, and the weak pointer shows whether the target is still kept.
        std::shared_ptr<MenuActionTarget> target = MenuActionTarget::make([] {});
        weak = target;
        storage.keepTargets({target, MenuActionTarget::make([] {})}, menu.get());
    }
    EXPECT_FALSE(weak.expired()) << "the storage owns the targets while the menu is shown";
    EXPECT_EQ(storage.targets(menu.get()).size(), 2);

    storage.keepTargets({MenuActionTarget::make([] {})}, menu.get());
    EXPECT_TRUE(weak.expired()) << "a second keep replaces the first";
    EXPECT_EQ(storage.targets(menu.get()).size(), 1);

    storage.removeTargets(menu.get());
    EXPECT_EQ(storage.menuCount(), before);

    storage.keepTargets({MenuActionTarget::make([] {})}, menu.get());
    EXPECT_EQ(storage.menuCount(), before + 1);
    // Nobody calls removeTargets this time. The storage has to see the menu's end by itself, or an
    // entry for a destroyed menu would remain.
    menu.reset();
    EXPECT_EQ(storage.menuCount(), before);
}

TEST(MenuActionTargetStorageTest, AMenuThatOutlivesItsStorageNoLongerReachesIt)
{
    auto menu = std::make_unique<QMenu>();
    std::weak_ptr<MenuActionTarget> weak;
    {
        MenuActionTargetStorage storage;
        std::shared_ptr<MenuActionTarget> target = MenuActionTarget::make([] {});
        weak = target;
        storage.keepTargets({target}, menu.get());
    }
    EXPECT_TRUE(weak.expired());
    // Its end must not touch the storage that is gone (a fault the address sanitizer reports).
    menu.reset();
}

TEST(OptionSortedDockMenuTest, AlphabeticalOrderTable)
{
    struct Case
    {
        QStringList stored;
        QStringList alphabetical;
    };
    // The second row needs numbers compared by value, since character by character "Dock 10" would
    // come before "Dock 2". The fourth needs a language-aware order, since by code point "Äpfel"
    // would come after "Birnen".
    const Case cases[] = {
        {{"Zeta", "alpha", "Beta"}, {"alpha", "Beta", "Zeta"}},
        {{"Dock 10", "Dock 2", "Dock 1"}, {"Dock 1", "Dock 2", "Dock 10"}},
        {{"b", "A", "a", "B"}, {"A", "a", "b", "B"}}, // case is ignored, ties keep stored order
        {{"Äpfel", "Birnen", "Apfel"}, {"Apfel", "Äpfel", "Birnen"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        QList<LumarelConfig> docks;
        for (const QString& name : c.stored)
            docks.append(makeMiniDock(name));
        EXPECT_EQ(names(OptionSortedDockMenuController::orderedDocks(docks, true)), c.alphabetical)
            << c.stored.join(',').toStdString();
        EXPECT_EQ(names(OptionSortedDockMenuController::orderedDocks(docks, false)), c.stored);
    }
}

TEST(OptionSortedDockMenuTest, SameNamesKeepTheirStoredOrder)
{
    const LumarelConfig first = makeMiniDock(QStringLiteral("Tools"));
    const LumarelConfig second = makeMiniDock(QStringLiteral("tools"));
    const LumarelConfig third = makeMiniDock(QStringLiteral("Tools"));
    // The three names compare as equal and two are spelled alike, so only the ids can tell them
    // apart. An unstable sort could swap them. "Zed" is stored first to give the sort something to
    // move.
    const QList<LumarelConfig> sorted = OptionSortedDockMenuController::orderedDocks(
        {makeMiniDock(QStringLiteral("Zed")), first, second, third}, true);
    EXPECT_EQ(sorted.at(0).id, first.id);
    EXPECT_EQ(sorted.at(1).id, second.id);
    EXPECT_EQ(sorted.at(2).id, third.id);
}

class DockMenuTest : public ::testing::Test
{
protected:
    // Entries are added in stored order even when alphabetical is true, so a different order can
    // only come from the relabelling when the menu is about to show. Only the first Mini-Dock,
    // Zeta, is in the set of those that are on.
    void build(bool alphabetical)
    {
        m_controller = std::make_unique<OptionSortedDockMenuController>(m_docks,
            QSet<QUuid> {m_docks.at(0).id}, alphabetical, [this](const QUuid& id) { m_chosen.append(id); });
        for (const LumarelConfig& each : std::as_const(m_docks)) {
            QAction* action = m_menu.addAction(OptionSortedDockMenuController::entryTitle(each));
            action->setData(QVariant::fromValue(each.id));
            m_controller->appendMenuItem(action);
        }
        m_controller->attachToMenu(&m_menu);
    }
    // Text and check mark are joined, so a mark that stays at its old position while the names
    // move makes the comparison fail.
    QStringList titles() const
    {
        QStringList result;
        for (QAction* action : m_menu.actions())
            result.append(action->text() + (action->isChecked() ? QStringLiteral(" [on]") : QString()));
        return result;
    }

    QList<LumarelConfig> m_docks {makeMiniDock(QStringLiteral("Zeta"), ScreenEdge::left),
        makeMiniDock(QStringLiteral("alpha"), ScreenEdge::bottom),
        makeMiniDock(QStringLiteral("Beta & Co"), ScreenEdge::right)};
    QMenu m_menu;
    // Declared after the menu and so destroyed before it, which keeps the menu's actions alive for
    // as long as the controller refers to them.
    std::unique_ptr<OptionSortedDockMenuController> m_controller;
    QList<QUuid> m_chosen;
};

TEST_F(DockMenuTest, RelabelsWhenAboutToShowAndActsOnTheNamedMiniDock)
{
    build(true);
    // The menu is never opened; emitting the signal is enough to run the relabelling.
    Q_EMIT m_menu.aboutToShow();
    const QString dash = QStringLiteral(" \u2014 ");
    // Zeta was added first and moves to the end together with its check mark. The ampersand is
    // doubled because Qt reads a single one in an action's text as the mark of a shortcut letter.
    EXPECT_EQ(titles(),
        (QStringList {
            "alpha" + dash + "bottom", "Beta && Co" + dash + "right", "Zeta" + dash + "left [on]"}));
    // The second entry names Beta: choosing it acts on Beta, not on the second stored Mini-Dock.
    m_menu.actions().at(1)->trigger();
    EXPECT_EQ(m_chosen, QList<QUuid> {m_docks.at(2).id});
}

TEST_F(DockMenuTest, StoredOrderWithoutOption)
{
    build(false);
    Q_EMIT m_menu.aboutToShow();
    const QString dash = QStringLiteral(" \u2014 ");
    EXPECT_EQ(titles(),
        (QStringList {
            "Zeta" + dash + "left [on]", "alpha" + dash + "bottom", "Beta && Co" + dash + "right"}));
    m_menu.actions().at(0)->trigger();
    EXPECT_EQ(m_chosen, QList<QUuid> {m_docks.at(0).id});
}

TEST_F(DockMenuTest, EntriesWithoutAMiniDockIDDoNothing)
{
    build(false);
    QAction* stray = m_menu.addAction(QStringLiteral("Stray"));
    stray->setData(QStringLiteral("not an id"));
    // Text that is not a UUID converts to a null id, and a null action has no data at all. Neither
    // may reach the callback.
    m_controller->handleToggleDock(stray);
    m_controller->handleToggleDock(nullptr);
    EXPECT_TRUE(m_chosen.isEmpty());
}

TEST_F(DockMenuTest, RelabellingStopsAtTheShorterList)
{
    // Three Mini-Docks meet a single entry, so only the first in alphabetical order is written and
    // the other two are left out. The callback can be null because no entry is triggered here.
    m_controller = std::make_unique<OptionSortedDockMenuController>(m_docks, QSet<QUuid> {}, true, nullptr);
    QAction* only = m_menu.addAction(QStringLiteral("placeholder"));
    m_controller->appendMenuItem(only);
    m_controller->relabelItems(true);
    EXPECT_TRUE(only->text().startsWith(QStringLiteral("alpha")));
    // The data has moved along with the text: "alpha" is stored at position 1, although its entry
    // is the first.
    EXPECT_EQ(only->data().toUuid(), m_docks.at(1).id);
}

} // namespace

} // namespace lumarel
