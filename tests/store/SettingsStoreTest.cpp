/*
 * Checks SettingsStore against real files in a data folder: loading, falling back to a backup or
 * to factory settings, delayed and immediate saves, and failing reads and writes. A typical test
 * seeds the folder or starts from a given record, drives the store, and then compares the files,
 * the log lines and the count of posts with what it expects. The save delay runs on m_clock, which
 * the tests move by hand. Writes run on another thread, so a test has to go through waitForWrites,
 * flush, saveNowAndWait or the store's destruction before it judges what is on disk.
 */
#include "StoreFixture.h"

#include "store/AtomicFile.h"

#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace lumarel;

namespace {

class SettingsStoreTest : public StoreFixture
{
protected:
    // Gives bare file names sorted by name, so a test can compare the whole list and notice an
    // extra copy as well as a missing one. The list is empty when the folder doesn't exist.
    QStringList failedDecodeCopies() const
    {
        return QDir(dataFolder())
            .entryList({QStringLiteral("settings.failed-decode-*")}, QDir::Files, QDir::Name);
    }
    // A file that can't be opened gives the same empty array as an empty file. Where that
    // difference matters, check first that the file is there, as the recovery test does with
    // failedDecodeCopies.
    QByteArray fileBytes(const QString& name) const
    {
        QFile file(QDir(dataFolder()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The ASSERT returns from this helper only, so the calling test goes on after a failure here.
    // The bytes are flushed when the local QFile is destroyed, so a store made after the call sees
    // the complete file.
    void writeBackup(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(backupsFolder());
        QFile file(QDir(backupsFolder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

} // namespace

TEST_F(SettingsStoreTest, FirstStartUsesFactorySettingsWithShiftItemsFirstAndSavesAfterTheDelay)
{
    auto store = makeStore();

    const AppSettings& settings = store->settings();
    QStringList names;
    for (const LumarelConfig& dock : settings.docks)
        names.append(dock.name);
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("Default Shift Items"), QStringLiteral("Mini-Dock A"),
            QStringLiteral("Mini-Dock B"), QStringLiteral("Accessibility")}));
    EXPECT_EQ(settings.didInstallDefaultShiftItemsDock, true);
    EXPECT_EQ(settings.didInstallAccessibilityStarterDock, true);
    // A missing file counts as a failed load and is logged once, but there is nothing to copy
    // aside, so no failed-decode file may appear.
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Lumarel settings load failed: ")).size(), 1);
    EXPECT_FALSE(m_log.contains(QStringLiteral("recovered")));
    EXPECT_TRUE(failedDecodeCopies().isEmpty());

    EXPECT_TRUE(store->hasPendingSave());
    EXPECT_FALSE(QFileInfo::exists(settingsPath())) << "nothing is written while loading";
    // The clock counts in seconds, the delay in milliseconds. The advance is exactly the delay, so
    // the save has to be due when the delay is reached, not only once it is exceeded.
    m_clock.advance(SettingsStore::saveDelayMs / 1000.0);
    ASSERT_TRUE(store->waitForWrites());
    EXPECT_EQ(settingsOnDisk(), store->settings());
    EXPECT_FALSE(settingsFileBytes().contains('\n')) << "the settings file is compact";
}

TEST_F(SettingsStoreTest, UnreadableFileIsCopiedAsideAndReplacedByNewestReadableBackup)
{
    const AppSettings backup = settingsOf({dock(QStringLiteral("From backup"), ScreenEdge::left, true)});
    const QByteArray backupBytes = *encodeAppSettings(backup, JsonStyle::PrettySorted);
    // 1e999 is valid JSON syntax but lies beyond the largest double, about 1.8e308. If the encoder
    // stopped writing exactly this text, replace would change nothing and the case would test a
    // good file; the ASSERT_NE below catches that.
    const QByteArray infinite = QByteArray(*encodeAppSettings(backup, JsonStyle::Compact))
                                    .replace("\"iconSize\":48", "\"iconSize\":1e999");
    ASSERT_NE(infinite, *encodeAppSettings(backup, JsonStyle::Compact));

    struct Case
    {
        const char* label;
        QByteArray bytes;
    };
    // The cases fail at different depths: some aren't JSON at all, others parse but lack required
    // fields or hold values the record doesn't accept. All of them must lead to the same recovery.
    const Case cases[] = {
        {"empty object", "{}"},
        {"not JSON", "settings, but not JSON"},
        {"empty file", ""},
        {"unknown edge", R"({"reservedSystemDockEdge":"top","docks":[]})"},
        {"malformed id",
            R"({"reservedSystemDockEdge":"bottom","docks":[{"id":"x","name":"a","edge":"left"}]})"},
        {"number beyond a double", infinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs an empty folder. The clock stands still, so a copy left by the case
        // before would have the same time in its name, and the check for exactly one copy would
        // fail.
        QDir(dataFolder()).removeRecursively();
        writeBackup(QStringLiteral("2026-03-10-08-00-Lumarel-Settings.lumarel"), backupBytes);
        writeSettingsBytes(c.bytes);
        // Without this the messages of the previous case would satisfy the log checks of this one.
        m_log.clear();

        auto store = makeStore();

        EXPECT_EQ(store->settings(), backup);
        EXPECT_TRUE(m_log.contains(QStringLiteral("Lumarel settings load failed: ")));
        EXPECT_TRUE(m_log.contains(QStringLiteral("Lumarel recovered settings from latest valid backup.")));
        // The time in the name is that of the test clock. This is an ASSERT because the next line
        // calls first(), which needs a list that isn't empty.
        ASSERT_EQ(failedDecodeCopies(),
            QStringList {QStringLiteral("settings.failed-decode-2026-03-14-09-26-53.json")});
        EXPECT_EQ(fileBytes(failedDecodeCopies().first()), c.bytes);
        // Unlike the first start with factory settings, recovery leaves no save pending: the store
        // holds the backup's settings while the file keeps its unreadable bytes until a later
        // save.
        EXPECT_FALSE(store->hasPendingSave()) << "nothing changed, so nothing is written";
        EXPECT_EQ(settingsFileBytes(), c.bytes);
    }
}

TEST_F(SettingsStoreTest, WithoutReadableBackupTheFactorySettingsAreUsed)
{
    writeSettingsBytes("{}");
    writeBackup(QStringLiteral("2026-03-10-08-00-Lumarel-Settings.lumarel"), "{}");
    auto store = makeStore();
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("Lumarel skipped unreadable backup 2026-03-10-08-00-Lumarel-Settings.lumarel: ")));
    EXPECT_FALSE(m_log.contains(QStringLiteral("recovered")));
    // ASSERT, because the next line reads index 1.
    ASSERT_EQ(store->settings().docks.size(), 4);
    EXPECT_EQ(store->settings().docks[1].name, QStringLiteral("Mini-Dock A"));
}

TEST_F(SettingsStoreTest, RecoverySkipsCorruptNewestBackupAndLogsIt)
{
    const AppSettings older = settingsOf({dock(QStringLiteral("Older"), ScreenEdge::right)});
    // The corrupt file is written first but has the later date in its name. Choosing by the time
    // of writing could take the 03-11 file straight away, and the skip expected below would not be
    // logged.
    writeBackup(QStringLiteral("2026-03-12-08-00-Lumarel-Settings.lumarel"), "{\"docks\":");
    writeBackup(QStringLiteral("2026-03-11-08-00-Lumarel-Settings.lumarel"),
        *encodeAppSettings(older, JsonStyle::PrettySorted));
    // This has the latest date and unreadable content, so if it were considered a backup there
    // would be two skip messages instead of one.
    writeBackup(QStringLiteral("2026-03-13-08-00-Lumarel-Settings.lumarel.partial"), "{}");
    auto store = makeStore();

    EXPECT_EQ(store->settings(), older);
    const QStringList skipped = m_log.lines().filter(QStringLiteral("Lumarel skipped unreadable backup "));
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped.first().startsWith(
        QStringLiteral("Lumarel skipped unreadable backup 2026-03-12-08-00-Lumarel-Settings.lumarel: ")));
}

TEST_F(SettingsStoreTest, UnreadableFilesOfTheSameSecondAreAllKept)
{
    // Two starts within one second used to fail the second copy, after which the next save destroyed the
    // file.
    writeSettingsBytes("first broken file");
    // The returned store is dropped at once, and its pending save with it, so the next line
    // replaces a file that no longer has an owner. The clock isn't moved, which puts both starts
    // in the same second.
    makeStore();
    writeSettingsBytes("second broken file");
    auto store = makeStore();

    // The copy with the suffix comes first because '-' sorts before '.', although it was made
    // second.
    EXPECT_EQ(failedDecodeCopies(),
        (QStringList {QStringLiteral("settings.failed-decode-2026-03-14-09-26-53-2.json"),
            QStringLiteral("settings.failed-decode-2026-03-14-09-26-53.json")}));
    EXPECT_EQ(
        fileBytes(QStringLiteral("settings.failed-decode-2026-03-14-09-26-53.json")), "first broken file");
    EXPECT_EQ(
        fileBytes(QStringLiteral("settings.failed-decode-2026-03-14-09-26-53-2.json")), "second broken file");
    EXPECT_FALSE(m_log.contains(QStringLiteral("Lumarel failed to preserve unreadable settings file: ")));
}

TEST_F(SettingsStoreTest, AnUnreadableFileThatCannotBeCopiedIsNeverReplaced)
{
    // A folder in place of the file cannot be copied; saves must leave it alone rather than lose it.
    QDir().mkpath(settingsPath());
    // The marker shows that the folder itself survived: a save that removed it to make room for a
    // file would take the marker along.
    QFile marker(settingsPath() + QStringLiteral("/keep"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    auto store = makeStore();
    EXPECT_TRUE(m_log.contains(QStringLiteral("Lumarel failed to preserve unreadable settings file: ")));
    // The refusal holds for both ways of saving, the flush of a pending save and the explicit
    // immediate one.
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->saveNowAndWait());
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("Lumarel save error: The unreadable settings file couldn't be copied aside")));
    EXPECT_TRUE(QFileInfo::exists(settingsPath() + QStringLiteral("/keep")));
}

TEST_F(SettingsStoreTest, BurstOfAssignmentsEndsInOneWriteOfTheLastValue)
{
    auto store = storeWith(settingsOf({dock(QStringLiteral("A"), ScreenEdge::left, true)}));
    // With the file gone, its mere existence later on proves that a write took place.
    QFile::remove(settingsPath());

    // Each step is more than half the delay: two of them pass it, unless the second assignment restarts it.
    const double step = SettingsStore::saveDelayMs / 1000.0 * 0.6;
    AppSettings first = store->settings();
    first.docks[0].name = QStringLiteral("first");
    store->setSettings(first);
    m_clock.advance(step);
    AppSettings second = store->settings();
    second.docks[0].name = QStringLiteral("second");
    store->setSettings(second);
    // With a delay of 1.0, the assignments come at 0 and 0.6 and this reaches 1.2. That is past
    // the first deadline of 1.0 but short of the restarted one at 1.6; the next step reaches 1.8
    // and passes it.
    m_clock.advance(step);
    // Waiting first makes the check below reliable: a write still under way on the other thread
    // could otherwise be missed.
    ASSERT_TRUE(store->waitForWrites());
    EXPECT_FALSE(QFileInfo::exists(settingsPath())) << "the delay restarts with every assignment";
    EXPECT_TRUE(store->hasPendingSave());

    m_clock.advance(step);
    EXPECT_FALSE(store->hasPendingSave());
    ASSERT_TRUE(store->waitForWrites());
    EXPECT_EQ(settingsOnDisk(), second);
    EXPECT_EQ(m_posted, 0) << "a plain assignment posts nothing";
}

TEST_F(SettingsStoreTest, SaveNowWritesAtOncePostsOnceAndBacksUpLater)
{
    auto store = storeWith(settingsOf({dock(QStringLiteral("A"), ScreenEdge::left, true)}));
    AppSettings changed = store->settings();
    changed.docks[0].iconSize = 64;
    store->setSettings(changed);
    ASSERT_TRUE(store->hasPendingSave());

    // The immediate save takes over the delayed one, so the same change isn't written again when
    // the delay would have ended.
    EXPECT_TRUE(store->saveNowAndWait());
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_EQ(settingsOnDisk(), changed);
    EXPECT_EQ(m_posted, 1);
    EXPECT_TRUE(store->hasPendingBackup());
    EXPECT_TRUE(backupNames().isEmpty());

    // The backup is made some time after the save, so the test has to wait for the file to appear.
    ASSERT_TRUE(waitUntil([&] { return !backupNames().isEmpty(); }, 10000));
    const QStringList names = backupNames();
    ASSERT_EQ(names.size(), 1);
    const std::optional<SettingsBackupInfo> info
        = BackupFiles::readBackupInfo(QDir(backupsFolder()).filePath(names.first()), {}, true);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->reason, QStringLiteral("Settings changed"));
    EXPECT_FALSE(info->isProtected);
    // The backup holds the settings as they are after the change, not the state that was replaced.
    EXPECT_EQ(decodeAppSettings(backupBytes(names.first())).toOptional(), changed);
    // Still one: the post belongs to the save, and the later backup adds none.
    EXPECT_EQ(m_posted, 1);
}

TEST_F(SettingsStoreTest, FailedWritesAreReportedAndKeepTheSettingsInMemory)
{
    auto store = storeWith(settingsOf({dock(QStringLiteral("A"), ScreenEdge::left, true)}));
    // The data folder becomes a file: nothing can be written below it.
    QDir(dataFolder()).removeRecursively();
    {
        QFile blocker(dataFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    AppSettings changed = store->settings();
    changed.docks[0].name = QStringLiteral("kept in memory");
    store->setSettings(changed);

    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->saveNowAndWait());
    // One line for each of the two attempts. The first failure must not make the second one
    // silent, nor may it discard the settings that are still only in memory.
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Lumarel save error: ")).size(), 2);
    EXPECT_EQ(store->settings(), changed);
}

// Immediate saves are written on the writer's thread: many in a row, mixed with delayed ones, must leave the
// last settings in the file, also when the store goes before anyone waited.
TEST_F(SettingsStoreTest, SavesOffTheMainThreadLandInOrderAndBeforeTheStoreGoes)
{
    LumarelConfig a = dock(QStringLiteral("A"), ScreenEdge::left, true);
    a.items = {item(QStringLiteral("a1"))};
    auto store = storeWith(settingsOf({a}));
    DockItem edited = store->settings().docks[0].items[0];
    for (int i = 0; i < 40; ++i) {
        edited.title = QStringLiteral("v%1").arg(i);
        // This is true for i = 3, 7, ... 39, so 10 of the 40 rounds only schedule a delayed save.
        // The loop ends on such a round, which leaves one pending for the final updateItem to take
        // over.
        if (i % 4 == 3) {
            AppSettings changed = store->settings(); // a plain assignment: only a delayed save
            changed.docks[0].items[0] = edited;
            store->setSettings(changed);
        } else {
            store->updateItem(a.id, edited);
        }
    }
    edited.title = QStringLiteral("last");
    store->updateItem(a.id, edited);
    // Copied now, because the reference from settings() can't be used once the store is destroyed.
    const AppSettings expected = store->settings();
    EXPECT_FALSE(store->hasPendingSave());
    // Nobody has waited for the writer yet, so destroying the store has to finish the writes
    // already handed over.
    store.reset();

    ASSERT_TRUE(settingsOnDisk());
    EXPECT_EQ(*settingsOnDisk(), expected);
    EXPECT_EQ(makeStore()->settings().docks[0].items[0].title, QStringLiteral("last"));
}

TEST_F(SettingsStoreTest, AFailedWriteOffTheMainThreadIsLoggedAndFlushSaysSo)
{
    auto store = storeWith(settingsOf({dock(QStringLiteral("A"), ScreenEdge::left, true)}));
    QDir(dataFolder()).removeRecursively();
    {
        QFile blocker(dataFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    store->setMiniDockEnabled(store->settings().docks[0].id, false);
    EXPECT_EQ(m_posted, 1) << "the save is handed over and posted at once";
    // Nothing is waiting for the delay here. flush still has to wait for the write already handed
    // to the writer and return its failure, without logging it a second time.
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Lumarel save error: ")).size(), 1);
    drainEvents(); // the writer is done: a second report would be queued by now
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Lumarel save error: ")).size(), 1) << "logged once";

    // Writable again: the next save goes through.
    QFile::remove(dataFolder());
    // Only the blocking file was removed. The test doesn't create the folder again, so the save
    // has to do it.
    store->setMiniDockEnabled(store->settings().docks[0].id, true);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(settingsOnDisk(), store->settings());
}

TEST_F(SettingsStoreTest, FlushWritesOnlyAPendingSave)
{
    auto store = storeWith(settingsOf({dock(QStringLiteral("A"), ScreenEdge::left, true)}));
    QFile::remove(settingsPath());
    // True means that nothing is left to write, not that a settings file exists.
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(QFileInfo::exists(settingsPath())) << "nothing was pending";

    AppSettings changed = store->settings();
    changed.docks[0].name = QStringLiteral("pending at quit");
    store->setSettings(changed);
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_EQ(settingsOnDisk(), changed);
    // flush posts nothing, in contrast to saveNowAndWait and setMiniDockEnabled.
    EXPECT_EQ(m_posted, 0);
}

TEST_F(SettingsStoreTest, DestroyedStoreNoLongerWrites)
{
    auto store = storeWith(settingsOf({dock(QStringLiteral("A"), ScreenEdge::left, true)}));
    const QByteArray before = settingsFileBytes();
    AppSettings changed = store->settings();
    changed.docks[0].name = QStringLiteral("never written");
    store->setSettings(changed);
    store->scheduleAutomaticBackup(QStringLiteral("Settings changed"));
    // A save still waiting for its delay is dropped here, while writes already handed to the
    // writer are finished. Whoever wants to keep a pending change must call flush before
    // destroying the store.
    store.reset();
    // Moves past the delay and then lets queued events run, so a timer or callback that outlived
    // the store would show itself in the file.
    m_clock.advance(SettingsStore::saveDelayMs / 1000.0 + 0.1);
    drainEvents();
    EXPECT_EQ(settingsFileBytes(), before);
}

TEST_F(SettingsStoreTest, AssignmentPublishesEveryValueAndRefusesUnwritableNumbers)
{
    auto store = storeWith(settingsOf({dock(QStringLiteral("A"), ScreenEdge::left, true)}));
    QList<AppSettings> seen;
    QObject context;
    store->subscribe(&context, [&seen](const AppSettings& settings) { seen.append(settings); });
    ASSERT_EQ(seen.size(), 1) << "a subscriber gets the current value at once";

    EXPECT_TRUE(store->setSettings(store->settings()));
    EXPECT_EQ(seen.size(), 2) << "an equal value is published too";

    // JSON has no notation for NaN or infinity, so accepting one of them would leave the store
    // with settings it can't save. The assignment is refused as a whole.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        AppSettings broken = store->settings();
        broken.docks[0].triggerDelay = bad;
        EXPECT_FALSE(store->setSettings(broken));
    }
    // Also deep inside a folder, where only a walk of the whole record finds it.
    AppSettings nested = store->settings();
    DockItem folder = DockItem::makeSeparatorItem();
    folder.kind = DockItemKind::folder;
    DockItem clip = DockItem::makeSeparatorItem();
    clip.mediaVolume = std::nan("");
    folder.childItems = QList<DockItem> {clip};
    nested.docks[0].items.append(folder);
    EXPECT_FALSE(store->setSettings(nested));
    // Still two after three refused assignments: subscribers never see a refused value, and the
    // lines below check that the store hasn't kept one either.
    EXPECT_EQ(seen.size(), 2);
    EXPECT_TRUE(std::isfinite(store->settings().docks[0].triggerDelay));
    EXPECT_TRUE(store->settings().docks[0].items.isEmpty());
    EXPECT_TRUE(store->flush());
}

// The file reuses the bytes of Mini-Docks that did not change; whatever happened in between, it must hold
// what encoding the whole record gives.
TEST_F(SettingsStoreTest, FileBytesEqualAWholeEncodeAfterEveryKindOfChange)
{
    LumarelConfig a = dock(QStringLiteral("A"), ScreenEdge::left, true);
    LumarelConfig b = dock(QStringLiteral("B"), ScreenEdge::right, true);
    a.items = {item(QStringLiteral("a1")), item(QStringLiteral("a2"))};
    b.items = {item(QStringLiteral("b1"))};
    auto store = storeWith(settingsOf({a, b}));
    // Compares three results: the encoding that reuses bytes, a complete encoding, and the file
    // after a save. It runs after every change, so each step starts from the bytes kept by the
    // step before, and the order of the steps is part of the test. The ASSERT leaves only the
    // lambda, not the test.
    const auto matches = [this, &store](const char* step) {
        const Result<QByteArray> cached = store->encodeSettingsFile();
        ASSERT_TRUE(cached) << step << ": " << cached.error().toStdString();
        EXPECT_EQ(*cached, *encodeAppSettings(store->settings(), JsonStyle::Compact)) << step;
        EXPECT_TRUE(store->saveNowAndWait()) << step;
        EXPECT_EQ(settingsFileBytes(), *cached) << step;
    };
    matches("first");
    matches("unchanged");

    // Only one item of A changes, so B's bytes may be reused while A's may not.
    DockItem renamed = store->settings().docks[0].items[1];
    renamed.title = QStringLiteral("renamed");
    store->updateItem(a.id, renamed);
    matches("item edited");
    store->setMiniDockEnabled(b.id, false);
    matches("setting changed");
    store->makeNewMiniDock(QStringLiteral("C"), false);
    matches("Mini-Dock added first");
    // The content of the Mini-Docks stays the same and only their order changes, so bytes reused
    // by position instead of by Mini-Dock would end up in the wrong place.
    store->moveMiniDock(b.id, 0);
    matches("Mini-Docks reordered");
    store->deleteMiniDock(a.id);
    matches("Mini-Dock deleted");
    AppSettings other = store->settings();
    // These fields lie outside the list of Mini-Docks, so they must reach the file even though no
    // Mini-Dock changed.
    other.userDefaultMiniDockID = b.id;
    other.newMiniDockSettingsDefaults = MiniDockSettingsDefaults {};
    store->setSettings(other);
    matches("record fields");
    store->setSettings(settingsOf({}));
    matches("no Mini-Docks");
}

TEST_F(SettingsStoreTest, AtomicWriteReplacesWholeFileAndReportsFailure)
{
    // The write doesn't create missing parent folders, as the failing call further down shows, so
    // the folder has to exist first.
    QDir().mkpath(dataFolder());
    EXPECT_TRUE(AtomicFile::write(settingsPath(), "one", true));
    EXPECT_TRUE(AtomicFile::write(settingsPath(), "two", true));
    EXPECT_EQ(settingsFileBytes(), "two");
    // After two writes only the target is listed, so no temporary file was left next to it.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList {QStringLiteral("settings.json")});

    const StoreResult<void> failed
        = AtomicFile::write(dataFolder() + QStringLiteral("/missing/settings.json"), "three", true);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().domain, StoreError::fileDomain);
    EXPECT_FALSE(failed.error().message.isEmpty());
}

// A FIFO in place of the settings file blocked the start in open(); a link to /dev/zero read until memory
// ran out (and the copy made aside never ended).
TEST_F(SettingsStoreTest, ASpecialFileInPlaceOfTheSettingsIsNotReadAndTheStartGoesOn)
{
    const AppSettings older = settingsOf({dock(QStringLiteral("Older"), ScreenEdge::right)});
    writeBackup(QStringLiteral("2026-03-11-08-00-Lumarel-Settings.lumarel"),
        *encodeAppSettings(older, JsonStyle::PrettySorted));
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        // mkfifo and link both fail on a path that exists, so the FIFO of the first round has to
        // go before the second.
        QFile::remove(settingsPath());
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), settingsPath()));
        m_log.clear();
        auto store = makeStore();
        EXPECT_EQ(store->settings(), older);
        EXPECT_TRUE(m_log.contains(QStringLiteral("Lumarel settings load failed: ")));
        // Unlike an ordinary unreadable file, a special file gets no copy aside, since making one
        // would mean reading it. The settings come from the backup written before the loop, which
        // serves both rounds.
        EXPECT_TRUE(failedDecodeCopies().isEmpty());
    }
}
