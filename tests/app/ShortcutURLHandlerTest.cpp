#include "app/ShortcutURLHandler.h"

#include "app/AppFakes.h"
#include "applescript/AppleScriptDebugService.h"
#include "model/ActiveDocks.h"
#include "store/StoreFixture.h"

#include <gtest/gtest.h>

namespace lumarel {

namespace {

struct URLCase
{
    const char* name;
    // {A}, {B}: the Mini-Docks' ids in upper case; {a}: A's in lower case; {X}: an unknown id.
    QString url;
    // Oldest first: "command | status | result".
    QStringList entries;
    // Each Mini-Dock's stored Active setting and its panel afterwards.
    QString state;
};

void PrintTo(const URLCase& value, std::ostream* os)
{
    *os << value.name;
}

const QString shownA = QStringLiteral("A:on/shown B:off/none");
const QString hiddenA = QStringLiteral("A:on/hidden B:off/none");
const QString missingID
    = QStringLiteral("Shortcut mini dock action failed because the mini dock id is missing or invalid.");
const QString noCommand = QStringLiteral("Lumarel has no command for this URL.");

// A enabled on the left with a hidden panel, B disabled on the right.
class ShortcutURLHandlerTest : public StoreFixture, public ::testing::WithParamInterface<URLCase>
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_a = dock(QStringLiteral("A"), ScreenEdge::left, true);
        m_b = dock(QStringLiteral("Mini-Dock Bä 2"), ScreenEdge::right, false);
        m_labels = {{m_a.id, QStringLiteral("A")}, {m_b.id, QStringLiteral("B")}};
        m_store = storeWith(settingsOf({m_a, m_b}));
        m_docks.activeIDs = [this] { return activeDockIDs(m_store->settings()); };
        m_docks.applyNow();
        m_log.clear();

        ShortcutURLHandler::Services services;
        services.history = &m_history;
        services.settingsStore = [this] { return m_store.get(); };
        services.dockManager = [this] { return &m_docks; };
        services.settingsWindow = [this] { return &m_window; };
        services.activateApplication = [this] { m_log.append(QStringLiteral("activate")); };
        m_handler = std::make_unique<ShortcutURLHandler>(std::move(services));
    }

    QString expand(QString text) const
    {
        return text.replace(QStringLiteral("{A}"), uuidText(m_a.id))
            .replace(QStringLiteral("{a}"), uuidText(m_a.id).toLower())
            .replace(QStringLiteral("{B}"), uuidText(m_b.id))
            .replace(QStringLiteral("{X}"), QStringLiteral("0C1D4E8A-51F2-4B7C-9D3E-2A6F8B0C4D1E"));
    }

    QStringList entries() const
    {
        QStringList texts;
        for (const AppleScriptDebugService::HistoryEntry& entry : m_history.loadHistory()) {
            const QString status = entry.success
                ? (*entry.success ? QStringLiteral("Success") : QStringLiteral("Error"))
                : QStringLiteral("Pending");
            texts.prepend(entry.command + QStringLiteral(" | ") + status + QStringLiteral(" | ")
                + entry.result.value_or(QString()));
        }
        return texts;
    }

    QString state() const
    {
        QStringList parts;
        for (const LumarelConfig& config : m_store->settings().docks) {
            const QString panel = !m_docks.hasPanel(config.id) ? QStringLiteral("none")
                : m_docks.isPanelVisible(config.id)            ? QStringLiteral("shown")
                                                               : QStringLiteral("hidden");
            parts.append(m_labels.value(config.id, QStringLiteral("?")) + QStringLiteral(":")
                + (config.isEnabled ? QStringLiteral("on/") : QStringLiteral("off/")) + panel);
        }
        return parts.join(QLatin1Char(' '));
    }

    void open(const QString& url) { m_handler->handleShortcutURL(expand(url)); }

    LumarelConfig m_a;
    LumarelConfig m_b;
    QHash<QUuid, QString> m_labels;
    std::unique_ptr<SettingsStore> m_store;
    QStringList m_log;
    FakeDockManager m_docks {&m_log};
    FakeSettingsWindow m_window {&m_log};
    AppleScriptDebugService m_history {m_defaults, m_clock};
    std::unique_ptr<ShortcutURLHandler> m_handler;
};

TEST_P(ShortcutURLHandlerTest, RecordsAndCompletesEachRequest)
{
    open(GetParam().url);
    QStringList expected;
    for (const QString& entry : GetParam().entries)
        expected.append(expand(entry));
    EXPECT_EQ(
        entries().join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(state().toStdString(), GetParam().state.toStdString());
}

INSTANTIATE_TEST_SUITE_P(URLs, ShortcutURLHandlerTest,
    ::testing::Values(
        URLCase {"Empty", QString(),
            {QStringLiteral("shortcut url: invalid URL event | Error | The URL could not be read.")},
            hiddenA},
        URLCase {"NoURL", QStringLiteral("lumarel://show mini dock"),
            {QStringLiteral("shortcut url: invalid URL event | Error | The URL could not be read.")},
            hiddenA},
        URLCase {"OtherSchemeKeepsNoSecrets", QStringLiteral("https://bob:secret@example.com/a?token=1#top"),
            {QStringLiteral(
                "shortcut url: ignored non-lumarel URL https://example.com/a | Error | Lumarel only "
                "handles lumarel:// URLs.")},
            hiddenA},
        URLCase {"SchemeLetterCaseCounts", QStringLiteral("LUMAREL://show-mini-docks"),
            {QStringLiteral(
                "shortcut url: ignored non-lumarel URL lumarel://show-mini-docks | Error | Lumarel "
                "only handles lumarel:// URLs.")},
            hiddenA},
        URLCase {"HostLetterCaseCounts", QStringLiteral("lumarel://Show-Mini-Dock?id={A}"),
            {QStringLiteral("shortcut url: unhandled URL lumarel://Show-Mini-Dock?id={A} | Error | ")
                + noCommand},
            hiddenA},
        URLCase {"NoHost", QStringLiteral("lumarel:show-settings"),
            {QStringLiteral("shortcut url: unhandled URL lumarel:show-settings | Error | ") + noCommand},
            hiddenA},
        URLCase {"UnknownHostWithSpacesAndNonASCII", QStringLiteral("lumarel://zeige-döck?name=Dock A"),
            {QStringLiteral("shortcut url: unhandled URL lumarel://zeige-d%C3%B6ck?name=Dock%20A | Error | ")
                + noCommand},
            hiddenA},
        URLCase {"ShowWithLowerCaseID", QStringLiteral("lumarel://show-mini-dock?id={a}&enable=true"),
            {QStringLiteral("shortcut url: show mini dock {A} | Success | Mini dock shown.")}, shownA},
        URLCase {"ShowWithoutID", QStringLiteral("lumarel://show-mini-dock?enable=true"),
            {QStringLiteral("shortcut url: show mini dock missing/invalid id | Error | ") + missingID},
            hiddenA},
        URLCase {"ShowWithBracedID", QStringLiteral("lumarel://show-mini-dock?id=%7B{A}%7D"),
            {QStringLiteral("shortcut url: show mini dock missing/invalid id | Error | ") + missingID},
            hiddenA},
        URLCase {"ShowUnknownID", QStringLiteral("lumarel://show-mini-dock?id={X}"),
            {QStringLiteral("shortcut url: show mini dock id not found {X} | Error | Show mini dock failed "
                            "because no mini dock has this id.")},
            hiddenA},
        URLCase {"ShowDisabledEnablesAndShows",
            QStringLiteral("lumarel://show-mini-dock?id={B}&enable=false"),
            {QStringLiteral("shortcut url: show mini dock {B} | Success | Mini dock shown.")},
            QStringLiteral("A:on/hidden B:on/shown")},
        URLCase {"HideWithoutID", QStringLiteral("lumarel://hide-mini-dock"),
            {QStringLiteral("shortcut url: hide mini dock missing/invalid id | Error | ") + missingID},
            hiddenA},
        URLCase {"HideUnknownID", QStringLiteral("lumarel://hide-mini-dock?id={X}"),
            {QStringLiteral(
                "shortcut url: hide mini dock {X} | Error | Hide mini dock failed because no mini "
                "dock has this id.")},
            hiddenA},
        URLCase {"HideWithoutPanel", QStringLiteral("lumarel://hide-mini-dock?id={B}"),
            {QStringLiteral("shortcut url: hide mini dock {B} | Success | Mini dock hidden.")},
            QStringLiteral("A:on/hidden B:off/none")},
        URLCase {"ToggleShowsAHiddenPanelAndTheFirstIDCounts",
            QStringLiteral("lumarel://toggle-mini-dock?id={A}&id={B}"),
            {QStringLiteral("shortcut url: toggle mini dock {A} | Success | Mini dock shown.")}, shownA},
        URLCase {"ToggleWithLowerCaseID", QStringLiteral("lumarel://toggle-mini-dock?id={a}"),
            {QStringLiteral("shortcut url: toggle mini dock {A} | Success | Mini dock shown.")}, shownA},
        URLCase {"ToggleDisabled", QStringLiteral("lumarel://toggle-mini-dock?id={B}"),
            {QStringLiteral("shortcut url: toggle mini dock {B} | Success | Mini dock shown.")},
            QStringLiteral("A:on/hidden B:on/shown")},
        URLCase {"ShowSettings", QStringLiteral("lumarel://show-settings"),
            {QStringLiteral("shortcut url: show settings | Success | Settings window shown."),
                QStringLiteral("show settings | Success | Settings window shown.")},
            hiddenA},
        URLCase {"ShowAll", QStringLiteral("lumarel://show-mini-docks"),
            {QStringLiteral("shortcut url: show mini docks | Success | Mini docks shown."),
                QStringLiteral("show mini docks | Success | Mini docks shown.")},
            hiddenA},
        URLCase {"HideAll", QStringLiteral("lumarel://hide-mini-docks/"),
            {QStringLiteral("shortcut url: hide mini docks | Success | Mini docks hidden."),
                QStringLiteral("hide mini docks | Success | Mini docks hidden.")},
            hiddenA}),
    [](const ::testing::TestParamInfo<URLCase>& info) { return std::string(info.param.name); });

TEST_F(ShortcutURLHandlerTest, FailureNeverLandsOnAnEntryBegunEarlier)
{
    const std::optional<QUuid> earlier = m_history.beginCommand(QStringLiteral("set accessibility override"));
    open(QStringLiteral("lumarel://hide-mini-dock?id=nonsense"));
    open(QStringLiteral("lumarel://toggle-mini-dock"));
    const QList<AppleScriptDebugService::HistoryEntry> history = m_history.loadHistory();
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history.last().id, *earlier);
    EXPECT_FALSE(history.last().success.has_value());
    EXPECT_EQ(history.at(0).success, false);
    EXPECT_EQ(history.at(1).success, false);
}

TEST_F(ShortcutURLHandlerTest, ShowOfADisabledMiniDockEnablesThroughTheStoreSavesAndBacksUp)
{
    // C shares B's edge and is enabled: the store's rule hands the edge over to B.
    LumarelConfig c = dock(QStringLiteral("C"), ScreenEdge::right, true);
    m_labels.insert(c.id, QStringLiteral("C"));
    m_store = storeWith(settingsOf({m_a, m_b, c}));
    m_docks.applyNow();
    m_log.clear();

    open(QStringLiteral("lumarel://show-mini-dock?id={B}"));
    EXPECT_EQ(state().toStdString(), "A:on/hidden B:on/shown C:off/none");
    EXPECT_EQ(m_docks.panels.value(m_b.id).pinned, true);
    // Saved at once, not after the save delay.
    ASSERT_TRUE(settingsOnDisk());
    EXPECT_TRUE(settingsOnDisk()->docks.at(1).isEnabled);
    EXPECT_FALSE(settingsOnDisk()->docks.at(2).isEnabled);
    EXPECT_FALSE(backupNames().isEmpty());
    EXPECT_EQ(m_log, QStringList({QStringLiteral("applyNow"), QStringLiteral("showPanelPinnedOpen")}));
}

TEST_F(ShortcutURLHandlerTest, ShowOfAMiniDockShownOnlyByAppPairingEnablesIt)
{
    m_docks.panels.insert(m_b.id, {});
    open(QStringLiteral("lumarel://show-mini-dock?id={B}"));
    EXPECT_EQ(state().toStdString(), "A:on/hidden B:on/shown");
    ASSERT_TRUE(settingsOnDisk());
    EXPECT_TRUE(settingsOnDisk()->docks.at(1).isEnabled);
}

TEST_F(ShortcutURLHandlerTest, AMiniDockThatGetsNoPanelStaysEnabledAndSavedAndItsEntryFails)
{
    // The manager builds no panel (no screen, say).
    m_docks.activeIDs = [] { return QSet<QUuid>(); };
    open(QStringLiteral("lumarel://show-mini-dock?id={B}"));
    open(QStringLiteral("lumarel://toggle-mini-dock?id={B}"));
    EXPECT_EQ(entries().join(QLatin1Char('\n')).toStdString(),
        expand(QStringLiteral(
                   "shortcut url: show mini dock {B} | Error | Show mini dock failed because the mini "
                   "dock could not be shown after enabling.\n"
                   "shortcut url: toggle mini dock {B} | Error | Toggle mini dock failed because the "
                   "mini dock could not be shown."))
            .toStdString());
    ASSERT_TRUE(settingsOnDisk());
    EXPECT_TRUE(settingsOnDisk()->docks.at(1).isEnabled);
}

TEST_F(ShortcutURLHandlerTest, WithoutStoreOrDockManagerRequestsFailWithTheirOwnMessages)
{
    // At the very end the store and the dock manager may go before the handler.
    ShortcutURLHandler::Services services;
    services.history = &m_history;
    services.settingsStore = [] { return nullptr; };
    services.dockManager = [] { return nullptr; };
    services.settingsWindow = [] { return nullptr; };
    services.activateApplication = [] {};
    ShortcutURLHandler bare(std::move(services));
    bare.handleShortcutURL(expand(QStringLiteral("lumarel://show-mini-dock?id={A}")));
    bare.handleShortcutURL(expand(QStringLiteral("lumarel://toggle-mini-dock?id={A}")));
    bare.handleShortcutURL(expand(QStringLiteral("lumarel://hide-mini-docks")));
    EXPECT_EQ(entries(),
        QStringList(
            {QStringLiteral("shortcut url: show mini dock failed because settingsStore is nil | Error | "
                            "Show mini dock failed because SettingsStore is unavailable."),
                expand(QStringLiteral(
                    "shortcut url: toggle mini dock {A} | Error | Toggle mini dock failed because "
                    "SettingsStore is unavailable.")),
                QStringLiteral(
                    "shortcut url: hide mini docks | Error | Hide mini docks failed because DockManager is "
                    "unavailable."),
                QStringLiteral("hide mini docks | Error | Hide mini docks failed because DockManager is "
                               "unavailable.")}));
}

TEST_F(ShortcutURLHandlerTest, WhileRecordingIsSuppressedRequestsStillRunAndCompleteNothing)
{
    const std::optional<QUuid> earlier = m_history.beginCommand(QStringLiteral("earlier"));
    m_defaults.setDate(AppleScriptDebugService::suppressUntilKey, m_clock.now().addSecs(30));
    open(QStringLiteral("lumarel://toggle-mini-dock?id={A}"));
    EXPECT_EQ(state().toStdString(), shownA.toStdString());
    m_defaults.remove(AppleScriptDebugService::suppressUntilKey);
    ASSERT_EQ(m_history.loadHistory().size(), 1);
    EXPECT_EQ(m_history.loadHistory().first().id, *earlier);
    EXPECT_FALSE(m_history.loadHistory().first().success.has_value());
}

} // namespace

} // namespace lumarel
