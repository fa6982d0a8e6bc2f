#include "StoreFixture.h"

#include "model/ActiveDocks.h"

#include <QRegularExpression>

using namespace lumarel;

namespace {

constexpr ScreenEdge L = ScreenEdge::left;
constexpr ScreenEdge R = ScreenEdge::right;
constexpr ScreenEdge B = ScreenEdge::bottom;

struct NormalizationCase
{
    const char* label;
    ScreenEdge reserved;
    QList<std::pair<ScreenEdge, bool>> docks; // edge, enabled
    QList<ScreenEdge> expected;
};

void PrintTo(const NormalizationCase& c, std::ostream* os)
{
    *os << c.label;
}

class EdgeNormalizationTest : public StoreFixture, public ::testing::WithParamInterface<NormalizationCase>
{ };

class EdgeRulesTest : public StoreFixture
{ };

} // namespace

TEST_P(EdgeNormalizationTest, AssignmentNormalizesEdges)
{
    const NormalizationCase& c = GetParam();
    auto store = storeWith(settingsOf({dock(QStringLiteral("seed"), L)}, c.reserved));
    Publications published(*store);

    AppSettings settings = store->settings();
    settings.docks.clear();
    for (int i = 0; i < c.docks.size(); ++i)
        settings.docks.append(dock(QStringLiteral("D%1").arg(i), c.docks[i].first, c.docks[i].second));
    store->setSettings(settings);

    QList<ScreenEdge> edges;
    for (const LumarelConfig& d : store->settings().docks)
        edges.append(d.edge);
    EXPECT_EQ(edges, c.expected);
    const bool moved = edges != QList<ScreenEdge>([&] {
        QList<ScreenEdge> before;
        for (const auto& d : c.docks)
            before.append(d.first);
        return before;
    }());
    EXPECT_EQ(published.count(), moved ? 2 : 1) << "one more publication only when an edge moved";
    for (int i = 0; i < c.docks.size(); ++i)
        EXPECT_EQ(store->settings().docks[i].isEnabled, c.docks[i].second)
            << "normalisation never enables or disables";
    EXPECT_TRUE(store->hasPendingSave());
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeNormalizationTest,
    ::testing::Values(NormalizationCase {"two enabled on left", B, {{L, true}, {L, true}}, {L, R}},
        NormalizationCase {"enabled on reserved, left free", B, {{B, true}}, {L}},
        NormalizationCase {"enabled on reserved, left taken", B, {{L, true}, {B, true}}, {L, R}},
        NormalizationCase {"disabled on reserved goes left whatever uses it", B,
            {{L, true}, {R, true}, {B, false}}, {L, R, L}},
        NormalizationCase {
            "third enabled keeps its taken edge", B, {{L, true}, {R, true}, {L, true}}, {L, R, L}},
        NormalizationCase {
            "third enabled stays on reserved", B, {{L, true}, {R, true}, {B, true}}, {L, R, B}},
        NormalizationCase {"reserved left, right free", L, {{L, true}}, {R}},
        NormalizationCase {"reserved left, right taken", L, {{R, true}, {L, true}}, {R, B}},
        NormalizationCase {"disabled share edges freely", B, {{L, false}, {L, false}, {L, true}}, {L, L, L}},
        NormalizationCase {"already normalised", B, {{L, true}, {R, true}, {R, false}}, {L, R, R}}),
    [](const ::testing::TestParamInfo<NormalizationCase>& info) {
        QString name = QString::fromUtf8(info.param.label);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

TEST_F(EdgeRulesTest, DisablingTheHolderLetsTheNextEnabledMiniDockKeepTheEdge)
{
    auto store = storeWith(settingsOf({dock(QStringLiteral("A"), L, true), dock(QStringLiteral("B"), R, true),
        dock(QStringLiteral("C"), L, true)}));
    AppSettings settings = store->settings();
    settings.docks[0].isEnabled = false;
    store->setSettings(settings);
    EXPECT_EQ(store->settings().docks[2].edge, L);
    EXPECT_EQ(store->settings().docks[0].edge, L);
}

TEST_F(EdgeRulesTest, SanitizeMovesOnlyOffTheReservedEdge)
{
    struct Case
    {
        ScreenEdge reserved;
        ScreenEdge edge;
        ScreenEdge expected;
    };
    const Case cases[] = {{R, R, L}, {L, L, R}, {B, B, L}, {B, R, R}, {L, B, B}};
    for (const Case& c : cases) {
        auto store = storeWith(settingsOf({}, c.reserved));
        LumarelConfig config = dock(QStringLiteral("X"), c.edge, true);
        LumarelConfig sanitized = store->sanitizeMiniDock(config);
        EXPECT_EQ(sanitized.edge, c.expected);
        sanitized.edge = config.edge;
        EXPECT_EQ(sanitized, config) << "nothing but the edge changes";
    }
}

// Without a dock window reserving an edge, the stored edge (bottom by default) kept bottom Mini-Docks
// from ever showing, and a start moved them off it.
TEST_F(EdgeRulesTest, WithoutADockWindowNoEdgeIsKeptFreeAndTheStoredEdgeStays)
{
    const LumarelConfig bottom = dock(QStringLiteral("Bottom"), B, true);
    const LumarelConfig left = dock(QStringLiteral("Left"), L, true);
    const LumarelConfig spare = dock(QStringLiteral("Spare"), R, false);
    writeSettingsFile(settingsOf({bottom, left, spare}, B));
    const QByteArray before = settingsFileBytes();
    SettingsStore::Options noDock = options();
    noDock.systemDockReservesEdge = false;
    auto store = std::make_unique<SettingsStore>(noDock);
    store->flush();

    EXPECT_EQ(store->settings().docks.at(0).edge, B);
    EXPECT_EQ(activeDockIDs(store->settings()), (QSet<QUuid> {bottom.id, left.id}));
    EXPECT_EQ(settingsFileBytes(), before) << "nothing to change, nothing written";

    // Moving a Mini-Dock to the bottom works, and the file keeps its stored edge.
    store->setMiniDockEdge(spare.id, B);
    EXPECT_EQ(store->settings().docks.at(2).edge, B);
    store->flush();
    ASSERT_TRUE(settingsOnDisk());
    EXPECT_EQ(settingsOnDisk()->reservedSystemDockEdge, B);

    // An assignment of a whole record (an import) does not bring the reservation back.
    AppSettings assigned = store->settings();
    assigned.systemDockReservesEdge = true;
    store->setSettings(assigned);
    EXPECT_EQ(store->settings().docks.at(0).edge, B);

    // A dock appears at the bottom: the Mini-Dock there moves off it, as at any edge change.
    store->setSystemDockReservesEdge(true);
    EXPECT_NE(store->settings().docks.at(0).edge, B);
    EXPECT_EQ(activeDockIDs(store->settings()).size(), 2);
}
