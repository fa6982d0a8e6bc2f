#include "StoreFixture.h"

#include "model/DockItemTree.h"
#include "store/DockTransferPackage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace lumarel;

namespace {

constexpr ScreenEdge L = ScreenEdge::left;
constexpr ScreenEdge R = ScreenEdge::right;
constexpr ScreenEdge B = ScreenEdge::bottom;

class ExportImportTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_first = dock(QStringLiteral("Work"), L, true);
        m_first.items = {item(QStringLiteral("a")),
            item(QStringLiteral("folder"), DockItemKind::folder, QStringLiteral("/f"))};
        m_first.items[1].childItems = QList<DockItem> {item(QStringLiteral("nested"))};
        m_second = dock(QStringLiteral("Play"), R, true);
        m_store = storeWith(settingsOf({m_first, m_second}));
    }

    static QByteArray packageOf(
        QList<LumarelConfig> docks, const QString& kind = QStringLiteral("dockCollection"))
    {
        DockTransferPackage package;
        package.kind = kind;
        package.docks = std::move(docks);
        return package.encode().value();
    }
    static void collectIDs(const QList<DockItem>& items, QList<QUuid>& ids)
    {
        DockItemTree::forEach(items, [&ids](const DockItem& item) { ids.append(item.id); });
    }

    LumarelConfig m_first;
    LumarelConfig m_second;
    std::unique_ptr<SettingsStore> m_store;
};

} // namespace

TEST_F(ExportImportTest, MiniDockExportKeepsSettingsOrderAndSortedKeys)
{
    const StoreResult<QByteArray> exported
        = m_store->exportMiniDocksData({m_second.id, m_first.id, QUuid::createUuid()});
    ASSERT_TRUE(exported);
    const QByteArray& text = exported.value();
    EXPECT_LT(text.indexOf("\"docks\""), text.indexOf("\"kind\": \"dockCollection\""));
    EXPECT_TRUE(text.contains('\n'));
    const StoreResult<DockTransferPackage> read = DockTransferPackage::decode(text);
    ASSERT_TRUE(read);
    ASSERT_EQ(read.value().docks.size(), 2);
    EXPECT_EQ(read.value().docks[0], m_store->settings().docks[0]);
    EXPECT_EQ(read.value().docks[1], m_store->settings().docks[1]);

    const StoreResult<QByteArray> empty = m_store->exportMiniDocksData({QUuid::createUuid()});
    ASSERT_TRUE(empty);
    EXPECT_EQ(
        QJsonDocument::fromJson(empty.value()).object().value(QStringLiteral("docks")).toArray().size(), 0);

    const StoreResult<QByteArray> whole = m_store->exportSettingsData();
    ASSERT_TRUE(whole);
    EXPECT_EQ(decodeAppSettings(whole.value()).toOptional(), m_store->settings());
    EXPECT_EQ(m_store->exportSettingsData().value(), whole.value()) << "equal settings encode to equal bytes";
}

TEST_F(ExportImportTest, ValidationTellsTheKindAndChangesNothing)
{
    struct Case
    {
        const char* label;
        QByteArray data;
        bool valid;
        std::optional<int> count;
    };
    const Case cases[] = {
        {"whole settings", m_store->exportSettingsData().value(), true, std::nullopt},
        {"two Mini-Docks", packageOf({m_first, m_second}), true, 2},
        {"no Mini-Docks", packageOf({}), true, 0},
        {"kind in other letter case", packageOf({m_first}, QStringLiteral("DockCollection")), false,
            std::nullopt},
        {"kind missing", R"({"docks":[]})", false, std::nullopt},
        {"unreadable Mini-Dock", R"({"kind":"dockCollection","docks":[{"name":"x"}]})", false, std::nullopt},
        {"not JSON", "<html>", false, std::nullopt},
        {"empty", "", false, std::nullopt},
    };
    const AppSettings before = m_store->settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const StoreResult<std::optional<int>> result = m_store->validateImportData(c.data);
        ASSERT_EQ(result.ok(), c.valid);
        if (c.valid) {
            EXPECT_EQ(result.value(), c.count);
            continue;
        }
        EXPECT_EQ(result.error().domain, QStringLiteral("LumarelSettingsImport"));
        EXPECT_EQ(result.error().code, 1);
        EXPECT_EQ(result.error().message,
            QStringLiteral("This file is not a valid Lumarel settings backup or Mini-Dock export."));
        EXPECT_FALSE(result.error().failureReason.isEmpty());
        EXPECT_TRUE(result.error().underlying);
    }
    EXPECT_EQ(m_store->settings(), before);
    EXPECT_EQ(m_posted, 0);
}

TEST_F(ExportImportTest, InvalidImportChangesNothing)
{
    const QByteArray onDisk = settingsFileBytes();
    const StoreResult<std::optional<int>> result
        = m_store->importSettingsData(packageOf({m_first}, QStringLiteral("DockCollection")));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, 1);
    ASSERT_TRUE(result.error().underlying);
    EXPECT_EQ(result.error().underlying->code, StoreError::FileReadCorruptFile);
    EXPECT_EQ(settingsFileBytes(), onDisk);
    EXPECT_EQ(m_posted, 0);
    EXPECT_TRUE(backupNames().isEmpty());
}

TEST_F(ExportImportTest, ImportedMiniDocksArriveDisabledAtTheEndWithFreeIdsAndNames)
{
    const QByteArray exported = m_store->exportMiniDocksData({m_first.id}).value();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        m_posted = 0;
        const StoreResult<std::optional<int>> imported = m_store->importSettingsData(exported);
        ASSERT_TRUE(imported);
        EXPECT_EQ(imported.value(), 1);
        EXPECT_EQ(m_posted, 1);
        EXPECT_EQ(settingsOnDisk(), m_store->settings());
    }
    const QList<LumarelConfig>& docks = m_store->settings().docks;
    ASSERT_EQ(docks.size(), 4);
    EXPECT_EQ(docks[0], m_first) << "the existing Mini-Dock is untouched";
    EXPECT_EQ(docks[2].name, QStringLiteral("Work-1"));
    EXPECT_EQ(docks[3].name, QStringLiteral("Work-2"));
    EXPECT_FALSE(docks[2].isEnabled || docks[3].isEnabled);
    EXPECT_EQ(docks[2].items.size(), 2);

    // Every Mini-Dock id and every item id in the settings is unique after two imports of one export.
    QList<QUuid> dockIDs, itemIDs;
    for (const LumarelConfig& d : docks) {
        dockIDs.append(d.id);
        collectIDs(d.items, itemIDs);
    }
    EXPECT_EQ(QSet<QUuid>(dockIDs.begin(), dockIDs.end()).size(), dockIDs.size());
    EXPECT_EQ(QSet<QUuid>(itemIDs.begin(), itemIDs.end()).size(), itemIDs.size());
    EXPECT_EQ(itemIDs.size(), 9);
}

TEST_F(ExportImportTest, RepeatedIdsInsideOneExportAreRenumbered)
{
    LumarelConfig stranger = dock(QStringLiteral("Stranger"), R);
    LumarelConfig twin = stranger;
    twin.name = QStringLiteral("stranger");
    const StoreResult<std::optional<int>> imported = m_store->importSettingsData(packageOf({stranger, twin}));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported.value(), 2);
    const QList<LumarelConfig>& docks = m_store->settings().docks;
    EXPECT_EQ(docks[2].id, stranger.id) << "an id that is free is kept";
    EXPECT_NE(docks[3].id, stranger.id);
    EXPECT_EQ(docks[3].name, QStringLiteral("stranger-1"));
}

TEST_F(ExportImportTest, EmptyExportImportsNothingAndSavesNothing)
{
    const QByteArray onDisk = settingsFileBytes();
    const StoreResult<std::optional<int>> imported = m_store->importSettingsData(packageOf({}));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported.value(), 0);
    EXPECT_EQ(m_posted, 0);
    EXPECT_FALSE(m_store->hasPendingSave());
    EXPECT_EQ(settingsFileBytes(), onDisk);
}

TEST_F(ExportImportTest, ImportedMiniDockOnTheReservedEdgeIsMovedOff)
{
    LumarelConfig onBottom = dock(QStringLiteral("Bottom"), B, true);
    ASSERT_TRUE(m_store->importSettingsData(packageOf({onBottom})));
    EXPECT_EQ(m_store->settings().docks.last().edge, L);
}

TEST_F(ExportImportTest, WholeSettingsReplaceEverythingAfterABackupOfTheCurrentOnes)
{
    const AppSettings before = m_store->settings();
    AppSettings incoming = settingsOf(
        {dock(QStringLiteral("Incoming"), B), dock(QStringLiteral("Second"), R, true)}, ScreenEdge::left);
    incoming.didInstallDefaultShiftItemsDock.reset();

    const StoreResult<std::optional<int>> imported
        = m_store->importSettingsData(*encodeAppSettings(incoming, JsonStyle::PrettySorted));
    ASSERT_TRUE(imported);
    EXPECT_FALSE(imported.value().has_value());

    const AppSettings& now = m_store->settings();
    EXPECT_EQ(now.reservedSystemDockEdge, L) << "taken from the file";
    ASSERT_EQ(now.docks.size(), 2);
    EXPECT_NE(now.docks[0].edge, B) << "was on the edge reserved before the import";
    EXPECT_FALSE(now.didInstallDefaultShiftItemsDock) << "installations wait for the next start";
    EXPECT_EQ(settingsOnDisk(), now);
    EXPECT_EQ(m_posted, 1);

    ASSERT_EQ(backupNames().size(), 1);
    const std::optional<SettingsBackupInfo> backup
        = BackupFiles::readBackupInfo(QDir(backupsFolder()).filePath(backupNames().first()), {}, true);
    EXPECT_EQ(backup->reason, QStringLiteral("Before importing settings"));
    EXPECT_EQ(decodeAppSettings(backupBytes(backupNames().first())).toOptional(), before);
}

TEST_F(ExportImportTest, WholeSettingsAreNotImportedWhenTheBackupFails)
{
    QDir().mkpath(backupsFolder());
    {
        QFile blocker(QDir(backupsFolder()).filePath(BackupFiles::metadataFolderName));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const AppSettings before = m_store->settings();
    const StoreResult<std::optional<int>> imported
        = m_store->importSettingsData(*encodeAppSettings(settingsOf({}), JsonStyle::PrettySorted));
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().domain, QStringLiteral("LumarelSettingsImport"));
    EXPECT_EQ(imported.error().code, 2);
    EXPECT_EQ(m_store->settings(), before);
}

TEST_F(ExportImportTest, AnImportThatCannotBeSavedIsNotReportedAsDone)
{
    QDir(dataFolder()).removeRecursively();
    {
        QFile blocker(dataFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const StoreResult<std::optional<int>> imported
        = m_store->importSettingsData(packageOf({dock(QStringLiteral("New"), R)}));
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().domain, QStringLiteral("LumarelSettingsImport"));
    EXPECT_EQ(imported.error().code, 3);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Lumarel save error: ")));
}

// The store refused the record (items nested deeper than a file can hold), yet the import reported the
// Mini-Dock as added.
TEST_F(ExportImportTest, AnImportTheStoreRefusesReturnsTheStoresError)
{
    LumarelConfig deep = dock(QStringLiteral("Deep"), R);
    deep.items = {item(QStringLiteral("folder"), DockItemKind::folder, QStringLiteral("/f"))};
    deep.items[0].childItems = QList<DockItem> {item(QStringLiteral("leaf"))};
    QJsonObject package = QJsonDocument::fromJson(packageOf({deep})).object();
    QJsonObject dockObject = package[QStringLiteral("docks")].toArray().at(0).toObject();
    const QJsonObject folder = dockObject[QStringLiteral("items")].toArray().at(0).toObject();
    QJsonObject nested = folder[QStringLiteral("childItems")].toArray().at(0).toObject();
    for (int level = 0; level < 505; ++level) {
        QJsonObject outer = folder;
        outer[QStringLiteral("childItems")] = QJsonArray {nested};
        nested = outer;
    }
    dockObject[QStringLiteral("items")] = QJsonArray {nested};
    package[QStringLiteral("docks")] = QJsonArray {dockObject};
    const QByteArray data = QJsonDocument(package).toJson(QJsonDocument::Compact);
    ASSERT_EQ(m_store->validateImportData(data).value(), std::optional<int>(1)) << "it reads";

    const AppSettings before = m_store->settings();
    const QByteArray onDisk = settingsFileBytes();
    const StoreResult<std::optional<int>> imported = m_store->importSettingsData(data);
    ASSERT_FALSE(imported) << "reported as added";
    EXPECT_EQ(imported.error().domain, QStringLiteral("LumarelSettingsImport"));
    EXPECT_TRUE(imported.error().failureReason.contains(QStringLiteral("nested too deeply")))
        << imported.error().failureReason.toStdString();
    EXPECT_EQ(m_store->settings(), before);
    EXPECT_EQ(settingsFileBytes(), onDisk);
    EXPECT_EQ(m_posted, 0);
}

// Many Mini-Docks of one name get the names of the one-by-one rule ("Name", "Name-1", …), also around
// names already taken and letter case.
TEST_F(ExportImportTest, ManyMiniDocksOfOneNameGetTheUsualNames)
{
    AppSettings settings = m_store->settings();
    settings.docks.append(dock(QStringLiteral("same-2"), R));
    settings.docks.append(dock(QStringLiteral("Same"), R));
    m_store->setSettings(settings);
    QList<LumarelConfig> docks;
    for (int i = 0; i < 2000; ++i)
        docks.append(dock(i % 2 ? QStringLiteral(" SAME ") : QStringLiteral("Same"), L));
    docks.append(dock(QString(), L));
    docks.append(dock(QStringLiteral("Mini-Dock"), L));
    const StoreResult<std::optional<int>> imported = m_store->importSettingsData(packageOf(docks));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported.value(), std::optional<int>(2002));
    const QList<LumarelConfig>& result = m_store->settings().docks;
    ASSERT_EQ(result.size(), 4 + 2002);
    EXPECT_EQ(result[4].name, QStringLiteral("Same-1"));
    EXPECT_EQ(result[5].name, QStringLiteral("SAME-3")) << "-2 is taken, in another case";
    EXPECT_EQ(result[6].name, QStringLiteral("Same-4"));
    EXPECT_EQ(result[2003].name, QStringLiteral("SAME-2001"));
    EXPECT_EQ(result[2004].name, QStringLiteral("Mini-Dock"));
    EXPECT_EQ(result[2005].name, QStringLiteral("Mini-Dock-1"));
    QSet<QString> names;
    for (const LumarelConfig& d : result)
        names.insert(d.name.toCaseFolded());
    EXPECT_EQ(names.size(), result.size());
}
