#include "app/ShortcutActions.h"

#include "app/AppFakes.h"
#include "model/SettingsCoding.h"
#include "store/StoreFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace lumarel {

namespace {

using Entity = InstanceActions::Entity;

class ShortcutActionsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_a = dock(QStringLiteral("Alpha Dock"), ScreenEdge::left, true);
        // The name goes beyond ASCII, so the test that reads the file also checks that such a name
        // comes back intact.
        m_b = dock(QStringLiteral("Bêta Dock"), ScreenEdge::right, false);
        m_c = dock(QStringLiteral("Gamma"), ScreenEdge::bottom, true);
        m_store = storeWith(settingsOf({m_a, m_b, m_c}));
    }

    // The callbacks look at m_accepts, m_store and m_docks when they are called, so a test may
    // change these after making the object. Without a store the callback is left unset, which
    // sends the queries to the file.
    ShortcutActions actions(bool withStore = true)
    {
        ShortcutActions::Services services;
        services.openURL = [this](const QUrl& url) {
            // Kept fully encoded so that the comparisons see the escapes as they are sent.
            m_opened.append(url.toString(QUrl::FullyEncoded));
            return m_accepts;
        };
        if (withStore)
            services.settingsStore = [this] { return m_store.get(); };
        services.dockManager = [this] { return &m_docks; };
        services.settingsFilePath = settingsPath();
        return ShortcutActions(std::move(services));
    }

    // The first flag says that the panel is on screen; {false, false} is a panel that exists but
    // is hidden.
    void setVisible(const LumarelConfig& config) { m_docks.panels.insert(config.id, {true, false}); }
    static Entity entity(const LumarelConfig& config) { return {uuidText(config.id), config.name}; }

    LumarelConfig m_a;
    LumarelConfig m_b;
    LumarelConfig m_c;
    std::unique_ptr<SettingsStore> m_store;
    QStringList m_log;
    FakeDockManager m_docks {&m_log};
    QStringList m_opened;
    bool m_accepts = true;
};

// An action returns an optional failure, so false means that the URL was handed over. It says
// nothing of whether a dock with that ID exists.
TEST_F(ShortcutActionsTest, EachActionOpensItsURL)
{
    const QString id = uuidText(m_b.id);
    ShortcutActions made = actions();
    EXPECT_FALSE(made.showMiniDock(id));
    EXPECT_FALSE(made.showMiniDocks());
    EXPECT_FALSE(made.hideMiniDock(id));
    // The ID that stands for all visible docks is not sent as an ID but turned into the plain
    // hide-mini-docks URL, which is why that URL is expected twice in a row.
    EXPECT_FALSE(made.hideMiniDock(ShortcutActions::allVisibleMiniDocksID));
    EXPECT_FALSE(made.hideMiniDocks());
    EXPECT_FALSE(made.toggleMiniDock(id));
    EXPECT_FALSE(made.showSettings());
    // An id that names nothing (or is no id at all) is sent as it is; the handler decides.
    EXPECT_FALSE(made.toggleMiniDock(QStringLiteral("a b&c=d")));
    // In the last URL "a b&c=d" becomes a%20b%26c%3Dd; an unescaped & would end the id and begin a
    // second parameter named c.
    EXPECT_EQ(m_opened,
        QStringList({QStringLiteral("lumarel://show-mini-dock?id=") + id + QStringLiteral("&enable=true"),
            QStringLiteral("lumarel://show-mini-docks"), QStringLiteral("lumarel://hide-mini-dock?id=") + id,
            QStringLiteral("lumarel://hide-mini-docks"), QStringLiteral("lumarel://hide-mini-docks"),
            QStringLiteral("lumarel://toggle-mini-dock?id=") + id, QStringLiteral("lumarel://show-settings"),
            QStringLiteral("lumarel://toggle-mini-dock?id=a%20b%26c%3Dd")}));
}

TEST_F(ShortcutActionsTest, ActionsThatCannotHandOverTheirURLFailWithTheirOwnErrors)
{
    m_accepts = false;
    ShortcutActions made = actions();
    const QString id = uuidText(m_a.id);
    // The actions run while this list is built, so m_accepts must be false before it. One and the
    // same refusal gives a different error name or message depending on the action.
    const QList<std::pair<std::optional<InstanceActions::Failure>, std::pair<QString, QString>>> cases {
        {made.showMiniDock(id),
            {QStringLiteral("LumarelShortcuts.Error1002"), QStringLiteral("Could not launch Lumarel.")}},
        {made.showMiniDocks(),
            {QStringLiteral("LumarelShortcuts.Error1002"), QStringLiteral("Could not open Lumarel.")}},
        {made.hideMiniDock(id),
            {QStringLiteral("LumarelAppIntentError.couldNotOpenApp"),
                QStringLiteral("Lumarel could not be opened.")}},
        {made.showSettings(),
            {QStringLiteral("LumarelAppIntentError.couldNotOpenApp"),
                QStringLiteral("Lumarel could not be opened.")}},
    };
    for (const auto& [failure, expected] : cases) {
        // Stops before an empty optional is dereferenced.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->errorName, QStringLiteral("com.orlendt.lumarel.") + expected.first);
        EXPECT_EQ(failure->message, expected.second);
    }
}

TEST_F(ShortcutActionsTest, MiniDockQueryAnswersInStoredOrderWithExactIdentifiers)
{
    ShortcutActions made = actions();
    EXPECT_EQ(made.lists()->suggestedMiniDocks(), QList<Entity>({entity(m_a), entity(m_b), entity(m_c)}));
    // Asked for c, a in lower case, b, c again and an unknown ID, the query gives b, c: stored
    // order, no repeats, and no match for an ID whose case differs.
    EXPECT_EQ(made.lists()->miniDockEntities({uuidText(m_c.id), uuidText(m_a.id).toLower(), uuidText(m_b.id),
                  uuidText(m_c.id), QStringLiteral("nothing")}),
        QList<Entity>({entity(m_b), entity(m_c)}));
}

TEST_F(ShortcutActionsTest, MiniDockQueryWithoutAStoreReadsTheFileAndNeverWritesIt)
{
    m_store.reset(); // waits for its writes
    drainEvents();
    // Taken only after the store's own writes are done, or a late one would be blamed on the
    // query.
    const QByteArray before = settingsFileBytes();
    const QDateTime modified = QFileInfo(settingsPath()).lastModified();
    const QStringList backups = backupNames();
    ShortcutActions made = actions(false);
    EXPECT_EQ(made.lists()->suggestedMiniDocks(), QList<Entity>({entity(m_a), entity(m_b), entity(m_c)}));
    drainEvents(); // the query reads at once; anything it queued runs now
    EXPECT_EQ(settingsFileBytes(), before);
    EXPECT_EQ(QFileInfo(settingsPath()).lastModified(), modified);
    EXPECT_EQ(backupNames(), backups);

    // An unreadable file gives no Mini-Docks rather than a guess, and stays as it was.
    writeSettingsBytes(QByteArrayLiteral("{not json"));
    // The same object answered three docks before, so the file must be read anew for each copy of
    // the lists.
    EXPECT_TRUE(made.lists()->suggestedMiniDocks().isEmpty());
    EXPECT_EQ(settingsFileBytes(), QByteArrayLiteral("{not json"));
}

TEST_F(ShortcutActionsTest, VisibleQueryOffersAllVisibleOnlyForTwoOrMore)
{
    ShortcutActions made = actions();
    const Entity all {ShortcutActions::allVisibleMiniDocksID, QStringLiteral("All Visible Mini-Docks")};
    EXPECT_TRUE(made.lists()->suggestedVisibleMiniDocks().isEmpty());
    // With nothing visible the entry for all is not offered, yet it is still found when asked for
    // by its ID.
    EXPECT_EQ(made.lists()->visibleMiniDockEntities({ShortcutActions::allVisibleMiniDocksID}),
        QList<Entity>({all}));

    // A panel that exists but is not on screen does not count.
    m_docks.panels.insert(m_b.id, {false, false});
    setVisible(m_c);
    EXPECT_EQ(made.lists()->suggestedVisibleMiniDocks(), QList<Entity>({entity(m_c)}));
    // A copy once made stays as it was: the bus thread answers from it while panels come and go.
    const std::shared_ptr<const InstanceLists> before = made.lists();
    setVisible(m_a);
    EXPECT_EQ(before->suggestedVisibleMiniDocks(), QList<Entity>({entity(m_c)}));
    // With two panels on screen the entry for all appears, ahead of the docks. These follow stored
    // order, a before c, though c was shown first.
    EXPECT_EQ(made.lists()->suggestedVisibleMiniDocks(), QList<Entity>({all, entity(m_a), entity(m_c)}));
    // Only c passes: b's panel is hidden and a's ID is in the wrong case. The entry for all comes
    // first although it was asked for last.
    EXPECT_EQ(made.lists()->visibleMiniDockEntities({uuidText(m_c.id), uuidText(m_b.id),
                  uuidText(m_a.id).toLower(), ShortcutActions::allVisibleMiniDocksID}),
        QList<Entity>({all, entity(m_c)}));
}

} // namespace

} // namespace lumarel
