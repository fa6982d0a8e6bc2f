#include "ControlPanelFixture.h"
#include "editor/MiniDockItemCountLabel.h"

namespace lumarel {

namespace {
class MiniDockControlBindingsTest : public ControlPanelFixture
{ };
} // namespace

TEST(MiniDockControlBindingsSteps, AutoHideDelayAndSliderStepsConvertBothWays)
{
    const QList<std::pair<double, int>> toSteps = {{0.0, 0}, {0.4, 4}, {0.44, 4}, {0.45, 5}, {2.0, 20},
        {3.7, 20}, {5.0, 20}, {998.9, 20}, {999.0, 21}, {5000.0, 21}, {-1.0, 0}};
    for (const auto& [seconds, steps] : toSteps)
        EXPECT_EQ(MiniDockControlBindings::autoHideStepsForDelay(seconds), steps) << seconds;
    const QList<std::pair<double, double>> toSeconds
        = {{0, 0.0}, {4, 0.4}, {4.5, 0.5}, {20, 2.0}, {21, 999.0}};
    for (const auto& [steps, seconds] : toSeconds)
        EXPECT_DOUBLE_EQ(MiniDockControlBindings::autoHideDelayForSteps(steps), seconds) << steps;
}

TEST_F(MiniDockControlBindingsTest, NumberBindingStoresOnlyNewValues)
{
    int published = 0;
    QObject::connect(m_store.get(), &SettingsStore::settingsChanged, m_store.get(), [&] { ++published; });
    m_bindings->setMiniDockDouble(&LumarelConfig::triggerDelay, 0.2);
    settle();
    EXPECT_EQ(published, 0);
    m_bindings->setMiniDockDouble(&LumarelConfig::triggerDelay, 0.35);
    m_bindings->setMiniDockDouble(&LumarelConfig::triggerDelay, 0.36);
    EXPECT_EQ(m_editable.triggerDelay, 0.36);
    settle();
    EXPECT_EQ(published, 2);
    EXPECT_EQ(storedEdited().triggerDelay, 0.36);
    EXPECT_EQ(m_editable.triggerDelay, 0.36);
}

TEST_F(MiniDockControlBindingsTest, AutoHideStoresEveryStepEvenAnUnchangedOne)
{
    int published = 0;
    QObject::connect(m_store.get(), &SettingsStore::settingsChanged, m_store.get(), [&] { ++published; });
    m_bindings->setAutoHideSteps(4);
    settle();
    EXPECT_EQ(published, 1);
}

TEST_F(MiniDockControlBindingsTest, WritesToAMiniDockTheStoreNoLongerHasChangeOnlyTheWorkingCopy)
{
    m_store->deleteMiniDock(m_editable.id);
    settle();
    m_bindings->setMiniDockDouble(&LumarelConfig::triggerThickness, 7);
    m_bindings->setEnabled(true);
    settle();
    EXPECT_EQ(m_editable.triggerThickness, 7);
    EXPECT_TRUE(m_editable.isEnabled);
    EXPECT_EQ(m_store->settings().docks.size(), 2);
}

TEST_F(MiniDockControlBindingsTest, APairingTheStoreRefusesKeepsTheStoresErrorAndChangesNothing)
{
    const QString application = QStringLiteral("/apps/Atlas.app");
    AppSettings settings = m_store->settings();
    for (int i : {1, 2})
        settings.docks[i].pairedApplicationPath = application;
    m_store->setSettings(settings);
    settle();

    const Result<void, Error> refused = m_bindings->pairApplication(application);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
        (Error {QStringLiteral("LumarelAppPairing"), 2,
            QStringLiteral("An application can be paired with no more than two Mini-Docks.")}));
    EXPECT_FALSE(storedEdited().pairedApplicationPath.has_value());
    EXPECT_FALSE(m_editable.pairedApplicationPath.has_value());

    // Once one of the others lets go, the same pairing goes through and the working copy follows.
    settings.docks[2].pairedApplicationPath.reset();
    m_store->setSettings(settings);
    settle();
    EXPECT_TRUE(m_bindings->pairApplication(application));
    EXPECT_EQ(storedEdited().pairedApplicationPath, std::optional<QString>(application));
    EXPECT_EQ(m_editable.pairedApplicationPath, std::optional<QString>(application));
}

TEST_F(MiniDockControlBindingsTest, ItemCountLineCountsTopLevelItemsOfTheStoredMiniDock)
{
    DockItem folder = item(QStringLiteral("Folder"), DockItemKind::folder, QStringLiteral("/tmp"));
    folder.childItems = QList<DockItem>();
    for (int i = 0; i < 10; ++i)
        folder.childItems->append(item(QStringLiteral("Child %1").arg(i)));
    m_store->appendItem(m_editable.id, folder);
    settle();
    MiniDockItemCountLabel label(*m_bindings);
    EXPECT_EQ(label.text(), QStringLiteral("Mini-Dock Items: 3"));
    m_store->appendItem(m_editable.id, item(QStringLiteral("D")));
    settle();
    EXPECT_EQ(label.text(), QStringLiteral("Mini-Dock Items: 4"));
    // Gone from the store: the working copy's count.
    m_store->deleteMiniDock(m_editable.id);
    settle();
    EXPECT_EQ(label.text(), QStringLiteral("Mini-Dock Items: %1").arg(m_editable.items.size()));
}

} // namespace lumarel
