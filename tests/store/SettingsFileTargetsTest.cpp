#include "store/DockTransferPackage.h"
#include "store/StartAttempts.h"
#include "store/StoreFixture.h"
#include "support/ScopedFileAccessChecks.h"

#include <QFileInfo>

#include <csignal>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

namespace lumarel {
namespace {

bool isFifo(const QString& path)
{
    struct stat status
    { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

class SettingsFileTargetsTest : public StoreFixture
{
protected:
    QString elsewhere(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
};

// The settings file as a link to a FIFO (or a device) was replaced by our file at the first save.
TEST_F(SettingsFileTargetsTest, ALinkToAFifoIsNeverWrittenAndTheRefusalIsKept)
{
    const QString fifo = elsewhere(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(dataFolder());
    ASSERT_TRUE(QFile::link(fifo, settingsPath()));

    auto store = makeStore();
    EXPECT_FALSE(store->settingsFileRefusal().isEmpty());
    EXPECT_TRUE(store->settingsFileRefusal().contains(QStringLiteral("settings.json")));
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Lumarel can't save settings.json: ")).size(), 1);

    // Runs on its settings in memory.
    AppSettings changed = store->settings();
    changed.docks.append(dock(QStringLiteral("In memory"), ScreenEdge::right));
    ASSERT_TRUE(store->setSettings(changed));
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->saveNowAndWait());
    EXPECT_EQ(store->settings().docks.last().name, QStringLiteral("In memory"));

    EXPECT_TRUE(QFileInfo(settingsPath()).isSymLink());
    EXPECT_TRUE(isFifo(fifo));
    // Backups go to their own folder and are written as usual.
    EXPECT_TRUE(store->createProtectedBackup(QStringLiteral("Manual")).ok());
}

TEST_F(SettingsFileTargetsTest, ASettingsFileThatIsAFifoItselfIsRefusedToo)
{
    QDir().mkpath(dataFolder());
    ASSERT_EQ(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600), 0);
    auto store = makeStore();
    EXPECT_FALSE(store->settingsFileRefusal().isEmpty());
    EXPECT_FALSE(store->saveNowAndWait());
    EXPECT_TRUE(isFifo(settingsPath()));
}

// A settings file the program may not read (mode 000) may hold the user's settings all the same: the run
// keeps its settings in memory and says why, as for a FIFO, and the file is never replaced, neither by the
// settings of the run nor by a copy set aside.
TEST_F(SettingsFileTargetsTest, ASettingsFileThatMayNotBeReadIsRefusedAndNeverReplaced)
{
    writeSettingsFile(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
    const QByteArray mine = settingsFileBytes();
    ASSERT_TRUE(QFile::setPermissions(settingsPath(), QFileDevice::Permissions()));

    std::unique_ptr<SettingsStore> store;
    {
        ScopedFileAccessChecks asAUser;
        store = makeStore();
    }
    EXPECT_TRUE(store->settingsFileRefusal().contains(QStringLiteral("“settings.json” can't be read")))
        << store->settingsFileRefusal().toStdString();

    AppSettings changed = store->settings();
    changed.docks.append(dock(QStringLiteral("In memory"), ScreenEdge::right));
    ASSERT_TRUE(store->setSettings(changed));
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->saveNowAndWait());
    EXPECT_EQ(store->settings().docks.last().name, QStringLiteral("In memory"));

    struct stat status
    { };
    ASSERT_EQ(::stat(QFile::encodeName(settingsPath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0u);
    EXPECT_EQ(settingsFileBytes(), mine);
    EXPECT_EQ(QDir(dataFolder()).entryList({QStringLiteral("settings*")}, QDir::Files),
        QStringList {QStringLiteral("settings.json")});
}

// Settings kept in a dotfiles folder, linked into place: read and written through the link.
TEST_F(SettingsFileTargetsTest, ALinkToARegularFileIsWrittenThroughAndStays)
{
    QDir().mkpath(elsewhere(QStringLiteral("dotfiles")));
    const QString target = elsewhere(QStringLiteral("dotfiles/lumarel.json"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*encodeAppSettings(
            settingsOf({dock(QStringLiteral("Dotfiles"), ScreenEdge::left, true)}), JsonStyle::Compact));
    }
    QDir().mkpath(dataFolder());
    ASSERT_TRUE(QFile::link(target, settingsPath()));

    auto store = makeStore();
    EXPECT_TRUE(store->settingsFileRefusal().isEmpty());
    ASSERT_EQ(store->settings().docks.size(), 1);
    EXPECT_EQ(store->settings().docks.at(0).name, QStringLiteral("Dotfiles"));

    ASSERT_TRUE(store->renameMiniDock(store->settings().docks.at(0).id, QStringLiteral("Renamed")));
    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(QFileInfo(settingsPath()).isSymLink());
    EXPECT_EQ(QFileInfo(settingsPath()).symLinkTarget(), target);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::optional<AppSettings> onDisk = decodeAppSettings(written.readAll()).toOptional();
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->docks.at(0).name, QStringLiteral("Renamed"));
    EXPECT_EQ(QDir(elsewhere(QStringLiteral("dotfiles"))).entryList(QDir::Files | QDir::Hidden),
        QStringList {QStringLiteral("lumarel.json")});
}

// ---- Runs that crashed

class StartAttemptsTest : public StoreFixture
{
protected:
    QStringList setAside() const
    {
        return QDir(dataFolder()).entryList({QStringLiteral("settings.failed-start-*.json")}, QDir::Files);
    }
};

// A settings file that made every start crash was read at every start.
TEST_F(StartAttemptsTest, TwoCrashedRunsInARowSetTheSettingsFileAside)
{
    writeSettingsFile(settingsOf({dock(QStringLiteral("Fatal"), ScreenEdge::left, true)}));
    const auto crash = [&] {
        // What the crash handler leaves behind.
        QFile record(QDir(dataFolder()).filePath(StartAttempts::crashFileName));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write("11\n");
    };
    using Recovery = StartAttempts::Recovery;
    const Recovery expected[] = {Recovery::none, Recovery::none, Recovery::setAsideSettingsFile};
    for (const Recovery recovery : expected) {
        StartAttempts start(dataFolder());
        EXPECT_EQ(start.begin(m_clock.now()), recovery);
        crash();
    }
    ASSERT_EQ(setAside(), QStringList {QStringLiteral("settings.failed-start-2026-03-14-09-26-53.json")});
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
    QFile kept(QDir(dataFolder()).filePath(setAside().first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(decodeAppSettings(kept.readAll())->docks.at(0).name, QStringLiteral("Fatal"));

    // The run from the newest backup crashed as well: the next one starts from the factory settings.
    writeSettingsFile(settingsOf({dock(QStringLiteral("From backup"), ScreenEdge::left, true)}));
    {
        StartAttempts again(dataFolder());
        EXPECT_EQ(again.begin(m_clock.now()), Recovery::useFactorySettings);
        EXPECT_EQ(setAside().size(), 2) << "an earlier copy is never replaced";
    }

    // A run that did not crash counts from zero again.
    StartAttempts next(dataFolder());
    EXPECT_EQ(next.begin(m_clock.now()), Recovery::none);
    EXPECT_EQ(next.failedStarts(), 0);
}

TEST_F(StartAttemptsTest, RunsThatDoNotCrashNeverSetAnythingAside)
{
    writeSettingsFile(settingsOf({dock(QStringLiteral("Fine"), ScreenEdge::left, true)}));
    for (int i = 0; i < 5; ++i) {
        StartAttempts start(dataFolder());
        EXPECT_EQ(start.begin(m_clock.now()), StartAttempts::Recovery::none);
    }
    EXPECT_TRUE(setAside().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(settingsPath()));
    EXPECT_FALSE(QFileInfo::exists(QDir(dataFolder()).filePath(StartAttempts::markerFileName)));
}

// Two starts killed (SIGKILL) while they started set the user's healthy settings aside. Only a run that
// ended by the program's own crash counts, whenever it came.
TEST_F(StartAttemptsTest, OnlyRunsThatEndedByACrashAreFailedStarts)
{
    enum class End
    {
        killed,
        exited,
        crashed,
    };
    const struct
    {
        End end;
        int signal; // how the run's process ends; 0: it exits
        // What two such runs in a row leave for the third.
        StartAttempts::Recovery third;
    } cases[] = {
        {End::killed, SIGKILL, StartAttempts::Recovery::none},
        {End::killed, SIGTERM, StartAttempts::Recovery::none},
        {End::exited, 0, StartAttempts::Recovery::none},
        {End::crashed, SIGABRT, StartAttempts::Recovery::setAsideSettingsFile},
        {End::crashed, SIGSEGV, StartAttempts::Recovery::setAsideSettingsFile},
    };
    const QDateTime now = m_clock.now();
    for (const auto& c : cases) {
        QDir(dataFolder()).removeRecursively();
        writeSettingsFile(settingsOf({dock(QStringLiteral("Mine"), ScreenEdge::left, true)}));
        for (int start = 0; start < 2; ++start) {
            // Each run in a process of its own, which ends as the case says.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                StartAttempts attempts(dataFolder());
                attempts.begin(now);
                attempts.recordCrashes();
                if (c.signal == SIGABRT)
                    std::abort();
                if (c.signal != 0)
                    ::raise(c.signal);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            if (c.signal == 0)
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << int(c.end);
            else
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << int(c.end);
        }
        StartAttempts third(dataFolder());
        EXPECT_EQ(third.begin(now), c.third) << int(c.end) << " " << c.signal;
        EXPECT_EQ(setAside().isEmpty(), c.third == StartAttempts::Recovery::none) << int(c.end);
        EXPECT_EQ(QFileInfo::exists(settingsPath()), c.third == StartAttempts::Recovery::none) << int(c.end);
    }
}

// The marker is the program's own file, but another process can write to the data folder.
TEST_F(StartAttemptsTest, AnUnreadableMarkerCountsAsNone)
{
    QDir().mkpath(dataFolder());
    const QString marker = QDir(dataFolder()).filePath(StartAttempts::markerFileName);
    // The marker is read only after a crash.
    const auto crashed = [&] {
        QFile record(QDir(dataFolder()).filePath(StartAttempts::crashFileName));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write("11\n");
    };
    for (const QByteArray& bytes : {QByteArray("-7"), QByteArray("many"), QByteArray(100, '9')}) {
        QFile::remove(marker);
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        crashed();
        StartAttempts start(dataFolder());
        EXPECT_EQ(start.begin(m_clock.now()), StartAttempts::Recovery::none) << bytes.constData();
    }
    QFile::remove(marker);
    ASSERT_EQ(::mkfifo(QFile::encodeName(marker).constData(), 0600), 0);
    crashed();
    StartAttempts start(dataFolder());
    EXPECT_EQ(start.begin(m_clock.now()), StartAttempts::Recovery::none);
    EXPECT_TRUE(isFifo(marker));
}

TEST_F(StartAttemptsTest, WithoutBackupRecoveryTheFactorySettingsAreUsed)
{
    auto good = storeWith(settingsOf({dock(QStringLiteral("Backed up"), ScreenEdge::left, true)}));
    ASSERT_TRUE(good->createProtectedBackup(QStringLiteral("Manual")).ok());
    good.reset();
    writeSettingsBytes("{ not json");

    auto recovering = makeStore();
    EXPECT_EQ(recovering->settings().docks.value(0).name, QStringLiteral("Backed up"));
    recovering.reset();

    writeSettingsBytes("{ not json");
    SettingsStore::Options noBackups = options();
    noBackups.recoverFromBackups = false;
    SettingsStore factory(noBackups);
    for (const LumarelConfig& config : factory.settings().docks)
        EXPECT_NE(config.name, QStringLiteral("Backed up"));
}

// ---- Import caps

TEST_F(SettingsFileTargetsTest, OverlongNamesMakeAnImportInvalid)
{
    const qsizetype limit = SettingsStore::importNameLimit;
    const auto exportOf = [](const LumarelConfig& config) {
        DockTransferPackage package;
        package.docks = {config};
        return package.encode().value();
    };
    LumarelConfig longName = dock(QString(limit + 1, QLatin1Char('N')), ScreenEdge::left);
    LumarelConfig hugeName = dock(QString(2 * 1024 * 1024, QLatin1Char('N')), ScreenEdge::left);
    LumarelConfig longTitle = dock(QStringLiteral("Fine"), ScreenEdge::left);
    DockItem folder = item(QStringLiteral("Folder"), DockItemKind::folder, QStringLiteral("/tmp"));
    folder.childItems = QList<DockItem> {item(QString(limit + 1, QLatin1Char('T')))};
    longTitle.items = {folder};
    LumarelConfig atLimit = dock(QString(limit, QLatin1Char('A')), ScreenEdge::left);

    const struct
    {
        const char* what;
        QByteArray data;
        bool valid;
    } cases[] = {
        {"name over the limit", exportOf(longName), false},
        {"name of megabytes", exportOf(hugeName), false},
        {"title in a folder", exportOf(longTitle), false},
        {"whole settings", *encodeAppSettings(settingsOf({longName}), JsonStyle::Compact), false},
        {"name at the limit", exportOf(atLimit), true},
    };
    auto store = makeStore();
    const AppSettings before = store->settings();
    for (const auto& c : cases) {
        const StoreResult<SettingsStore::ImportContent> decoded = SettingsStore::decodeImportData(c.data);
        EXPECT_EQ(decoded.ok(), c.valid) << c.what;
        const StoreResult<std::optional<int>> imported = store->importSettingsData(c.data);
        EXPECT_EQ(imported.ok(), c.valid) << c.what;
        if (c.valid)
            continue;
        EXPECT_EQ(imported.error().domain, QStringLiteral("LumarelSettingsImport")) << c.what;
        EXPECT_EQ(imported.error().code, 1) << c.what;
        EXPECT_TRUE(imported.error().failureReason.contains(QString::number(limit))) << c.what;
        EXPECT_EQ(store->settings(), before) << c.what;
    }
}

TEST_F(SettingsFileTargetsTest, AnImportFileIsReadAndCheckedOffTheMainThread)
{
    LumarelConfig huge = dock(QString(2 * 1024 * 1024, QLatin1Char('N')), ScreenEdge::left);
    DockTransferPackage package;
    package.docks = {huge};
    const QString path = elsewhere(QStringLiteral("huge.lumarel"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(package.encode().value());
    }
    QCoro::Task<SettingsStore::ImportFile> reading = SettingsStore::readImportFile(path);
    EXPECT_FALSE(reading.isReady()) << "the caller goes on while the file is read";
    const SettingsStore::ImportFile file = QCoro::waitFor(std::move(reading));
    ASSERT_TRUE(file.read.status == RegularFileRead::ok);
    EXPECT_TRUE(file.read.data.isEmpty()) << "the bytes are not kept";
    ASSERT_TRUE(file.content.has_value());
    EXPECT_FALSE(file.content->ok());
}

TEST_F(SettingsFileTargetsTest, AnImportPathIsAnAbsolutePathOnTheDisk)
{
    DockTransferPackage package;
    package.docks = {dock(QStringLiteral("Imported"), ScreenEdge::left)};
    const QByteArray bytes = package.encode().value();
    // The same file under names that only the working folder or Qt's resources could give a meaning.
    ASSERT_TRUE(QDir().mkpath(elsewhere(QStringLiteral(":"))));
    for (const QString& name : {QStringLiteral("plain.lumarel"), QStringLiteral(":/colon.lumarel")}) {
        QFile file(elsewhere(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const struct
    {
        QString path;
        RegularFileRead::Status expected;
    } cases[] = {
        {elsewhere(QStringLiteral("plain.lumarel")), RegularFileRead::ok},
        {QStringLiteral("plain.lumarel"), RegularFileRead::noSuchFile},
        {QStringLiteral(":/colon.lumarel"), RegularFileRead::noSuchFile},
        {QStringLiteral(":/com.orlendt.lumarel.desktop"), RegularFileRead::noSuchFile},
    };
    for (const auto& c : cases) {
        const SettingsStore::ImportFile file = QCoro::waitFor(SettingsStore::readImportFile(c.path));
        EXPECT_EQ(file.read.status, c.expected) << c.path.toStdString();
        EXPECT_EQ(file.content.has_value(), c.expected == RegularFileRead::ok) << c.path.toStdString();
    }
    QDir::setCurrent(previous);
}

} // namespace
} // namespace lumarel
