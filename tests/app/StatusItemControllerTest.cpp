#include "app/StatusItemController.h"

#include "support/FakeStatusItem.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

StatusDockMenuItem entry(const QString& name, bool active = false)
{
    return {QUuid::createUuid(), name, name + QStringLiteral(" (left)"), active};
}

QStringList names(const QList<StatusDockMenuItem>& items)
{
    QStringList names;
    for (const StatusDockMenuItem& item : items)
        names.append(item.sortName);
    return names;
}

class StatusItemControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto item = std::make_unique<FakeStatusItem>();
        m_item = item.get();
        StatusItemController::Callbacks callbacks;
        callbacks.onShowDock = [this] { m_calls.append(QStringLiteral("show")); };
        callbacks.onHideDock = [this] { m_calls.append(QStringLiteral("hide")); };
        callbacks.onOpenSettings = [this] { m_calls.append(QStringLiteral("settings")); };
        callbacks.onQuit = [this] { m_calls.append(QStringLiteral("quit")); };
        callbacks.onShowAbout = [this] { m_calls.append(QStringLiteral("about")); };
        callbacks.onCheckForUpdates = [this] { m_calls.append(QStringLiteral("updates")); };
        callbacks.onToggleDock = [this](const QUuid& id) { m_toggled.append(id); };
        m_controller = std::make_unique<StatusItemController>(std::move(item), std::move(callbacks));
    }

    void deliver(const QList<StatusDockMenuItem>& items)
    {
        m_controller->setDockItems(items);
        m_controller->rebuildMenu();
    }

    // The titles of the Mini-Dock entries as the menu shows them now.
    QStringList dockTitles() const
    {
        QStringList titles;
        for (int index : m_controller->dockMenuItems())
            titles.append(m_item->entries().at(index).title);
        return titles;
    }

    FakeStatusItem* m_item = nullptr;
    std::unique_ptr<StatusItemController> m_controller;
    QStringList m_calls;
    QList<QUuid> m_toggled;
};

TEST_F(StatusItemControllerTest, ButtonShowsTheGridPictureAndTheProductName)
{
    EXPECT_EQ(m_item->iconName(), QStringLiteral("lumarel-status"));
    EXPECT_EQ(m_item->accessibilityDescription(), QStringLiteral("Lumarel"));
    EXPECT_EQ(m_item->toolTip(), QStringLiteral("Lumarel"));
}

TEST(StatusItemControllerWithoutButton, StillBuildsTheMenu)
{
    auto item = std::make_unique<FakeStatusItem>(false);
    FakeStatusItem* raw = item.get();
    StatusItemController controller(std::move(item), {});
    EXPECT_TRUE(raw->iconName().isEmpty());
    EXPECT_EQ(raw->menuBuilds(), 1);
    EXPECT_FALSE(raw->entries().isEmpty());
}

// At login the desktop's tray usually starts after the program; the button appears once it does, and
// again when the tray restarts.
TEST(StatusItemControllerWithoutButton, ShowsTheButtonWhenATrayAppearsLaterOrRestarts)
{
    auto item = std::make_unique<FakeStatusItem>(false);
    FakeStatusItem* raw = item.get();
    StatusItemController controller(std::move(item), {});
    ASSERT_TRUE(raw->iconName().isEmpty());
    raw->setHasButton(true);
    EXPECT_EQ(raw->iconName(), QStringLiteral("lumarel-status"));
    EXPECT_EQ(raw->toolTip(), QStringLiteral("Lumarel"));

    raw->setButton({}, {}, {});
    raw->setHasButton(false);
    raw->setHasButton(true);
    EXPECT_EQ(raw->iconName(), QStringLiteral("lumarel-status"));
    EXPECT_EQ(raw->menuBuilds(), 1) << "the menu stays as it was";
}

TEST_F(StatusItemControllerTest, MenuWithoutMiniDocksHasOneSeparator)
{
    deliver({});
    EXPECT_EQ(m_item->titles(),
        (QStringList {QStringLiteral("About Lumarel"), QStringLiteral("Check for Updates…"),
            QStringLiteral("Show Lumarel Settings…"), QStringLiteral("Quit Lumarel"), QStringLiteral("---"),
            QStringLiteral("Show Mini-Docks"), QStringLiteral("Hide Mini-Docks")}));
    EXPECT_EQ(m_item->entries().at(2).keyEquivalent, QStringLiteral(","));
    EXPECT_EQ(m_item->entries().at(3).keyEquivalent, QStringLiteral("q"));
}

TEST_F(StatusItemControllerTest, MiniDockEntriesSitBetweenTwoSeparatorsWithTheirMarks)
{
    deliver({entry(QStringLiteral("Tools"), true), entry(QStringLiteral("Work"), false)});
    EXPECT_EQ(m_item->titles(),
        (QStringList {QStringLiteral("About Lumarel"), QStringLiteral("Check for Updates…"),
            QStringLiteral("Show Lumarel Settings…"), QStringLiteral("Quit Lumarel"), QStringLiteral("---"),
            QStringLiteral("Tools (left)"), QStringLiteral("Work (left)"), QStringLiteral("---"),
            QStringLiteral("Show Mini-Docks"), QStringLiteral("Hide Mini-Docks")}));
    EXPECT_TRUE(m_item->entries().at(5).isOn);
    EXPECT_FALSE(m_item->entries().at(6).isOn);
    for (int other : {0, 1, 2, 3, 8, 9})
        EXPECT_FALSE(m_item->entries().at(other).isOn) << other;
}

TEST_F(StatusItemControllerTest, EachEntryRunsItsCommand)
{
    const auto docks = QList<StatusDockMenuItem> {entry(QStringLiteral("A")), entry(QStringLiteral("B"))};
    deliver(docks);
    const struct
    {
        QString title;
        QString call;
    } cases[] = {
        {QStringLiteral("About Lumarel"), QStringLiteral("about")},
        {QStringLiteral("Check for Updates…"), QStringLiteral("updates")},
        {QStringLiteral("Show Lumarel Settings…"), QStringLiteral("settings")},
        {QStringLiteral("Quit Lumarel"), QStringLiteral("quit")},
        {QStringLiteral("Show Mini-Docks"), QStringLiteral("show")},
        {QStringLiteral("Hide Mini-Docks"), QStringLiteral("hide")},
    };
    for (const auto& c : cases) {
        m_calls.clear();
        m_item->choose(m_item->indexOf(c.title));
        EXPECT_EQ(m_calls, QStringList {c.call}) << c.title.toStdString();
    }
    m_item->choose(m_item->indexOf(QStringLiteral("B (left)")));
    EXPECT_EQ(m_toggled, QList<QUuid> {docks.at(1).dockID});
    // Separators do nothing.
    m_calls.clear();
    m_item->choose(4);
    EXPECT_TRUE(m_calls.isEmpty());
}

struct OrderCase
{
    const char* label;
    QStringList stored;
    QStringList alphabetical;
};

class StatusMenuOptionOrderTest : public StatusItemControllerTest,
                                  public ::testing::WithParamInterface<OrderCase>
{ };

TEST_P(StatusMenuOptionOrderTest, OptionSortsLikeAFileManagerAndReleasingRestores)
{
    const OrderCase& c = GetParam();
    QList<StatusDockMenuItem> items;
    for (const QString& name : c.stored)
        items.append(entry(name));
    deliver(items);

    QStringList expectedStored;
    for (const QString& name : c.stored)
        expectedStored.append(name + QStringLiteral(" (left)"));
    QStringList expectedSorted;
    for (const QString& name : c.alphabetical)
        expectedSorted.append(name + QStringLiteral(" (left)"));

    m_item->open();
    EXPECT_EQ(dockTitles(), expectedStored);
    m_item->setOptionKey(true);
    EXPECT_EQ(dockTitles(), expectedSorted);
    m_item->setOptionKey(false);
    EXPECT_EQ(dockTitles(), expectedStored);
    m_item->setOptionKey(true);
    m_item->close();
    EXPECT_EQ(dockTitles(), expectedStored);
}

INSTANTIATE_TEST_SUITE_P(Names, StatusMenuOptionOrderTest,
    ::testing::Values(
        OrderCase {"mixedCase", {QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("Beta")},
            {QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("Zeta")}},
        OrderCase {"digitRuns", {QStringLiteral("Dock 10"), QStringLiteral("Dock 2")},
            {QStringLiteral("Dock 2"), QStringLiteral("Dock 10")}},
        OrderCase {"alreadySorted", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        OrderCase {"caseOnlyDifference",
            {QStringLiteral("work"), QStringLiteral("Apps"), QStringLiteral("Work")},
            {QStringLiteral("Apps"), QStringLiteral("work"), QStringLiteral("Work")}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(StatusItemControllerTest, EqualNamesKeepTheirStoredOrder)
{
    const auto first = entry(QStringLiteral("Same"));
    const auto second = entry(QStringLiteral("Same"));
    const auto sorted = StatusItemController::alphabeticalOrder({entry(QStringLiteral("Z")), first, second});
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted.at(0).dockID, first.dockID);
    EXPECT_EQ(sorted.at(1).dockID, second.dockID);
    EXPECT_EQ(names(sorted).last(), QStringLiteral("Z"));
}

TEST_F(StatusItemControllerTest, ChoosingUnderOptionTogglesTheMiniDockTheEntryNames)
{
    const QList<StatusDockMenuItem> items {
        entry(QStringLiteral("Zeta"), true), entry(QStringLiteral("alpha")), entry(QStringLiteral("Beta"))};
    deliver(items);
    m_item->open();
    m_item->setOptionKey(true);
    const int second = m_controller->dockMenuItems().at(1);
    ASSERT_EQ(m_item->entries().at(second).title, QStringLiteral("Beta (left)"));
    m_item->choose(second);
    EXPECT_EQ(m_toggled, QList<QUuid> {items.at(2).dockID});
    // The on mark travels with the title.
    const int third = m_controller->dockMenuItems().at(2);
    EXPECT_TRUE(m_item->entries().at(third).isOn);
    EXPECT_FALSE(m_item->entries().at(m_controller->dockMenuItems().at(0)).isOn);
}

TEST_F(StatusItemControllerTest, OptionAlreadyHeldWhenOpeningShowsAlphabeticalAtOnce)
{
    deliver({entry(QStringLiteral("b")), entry(QStringLiteral("a"))});
    m_item->setOptionKey(true); // before opening: no relabel yet
    EXPECT_EQ(dockTitles(), (QStringList {QStringLiteral("b (left)"), QStringLiteral("a (left)")}));
    m_item->open();
    EXPECT_EQ(dockTitles(), (QStringList {QStringLiteral("a (left)"), QStringLiteral("b (left)")}));
}

TEST_F(StatusItemControllerTest, RelabellingStopsAtTheShorterList)
{
    deliver({entry(QStringLiteral("b")), entry(QStringLiteral("a"))});
    const int builds = m_item->menuBuilds();
    // New entries without a rebuild: only as many entries as the menu has are rewritten.
    m_controller->setDockItems(
        {entry(QStringLiteral("z")), entry(QStringLiteral("y")), entry(QStringLiteral("x"))});
    m_controller->relabelDockItems(true);
    EXPECT_EQ(dockTitles(), (QStringList {QStringLiteral("x (left)"), QStringLiteral("y (left)")}));
    EXPECT_EQ(m_item->menuBuilds(), builds);
}

TEST_F(StatusItemControllerTest, UpdateTitleFollowsTheFlagAcrossRebuilds)
{
    deliver({});
    const int update = *m_controller->updateMenuItem();
    m_controller->setUpdateAvailable(true);
    EXPECT_EQ(m_item->entries().at(update).title, QStringLiteral("Update Available…"));
    deliver({entry(QStringLiteral("A"))});
    EXPECT_EQ(
        m_item->entries().at(*m_controller->updateMenuItem()).title, QStringLiteral("Update Available…"));
    m_controller->setUpdateAvailable(false);
    EXPECT_EQ(
        m_item->entries().at(*m_controller->updateMenuItem()).title, QStringLiteral("Check for Updates…"));
}

} // namespace

} // namespace lumarel
