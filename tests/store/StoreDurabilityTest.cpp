#include "model/SettingsCoding.h"
#include "store/BackupFiles.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumarel;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSet<qint64> loggedVersions(const QString& logPath)
{
    QSet<qint64> versions;
    for (const QByteArray& line : readAll(logPath).split('\n'))
        if (!line.isEmpty())
            versions.insert(line.toLongLong());
    return versions;
}

// The settings of version `n`, as the child makes them.
QByteArray expectedBytes(const AppSettings& seed, qint64 n)
{
    AppSettings settings = seed;
    settings.docks[0].name = QStringLiteral("Version %1").arg(n);
    settings.docks[0].iconSize = static_cast<double>(n);
    return *encodeAppSettings(settings, JsonStyle::Compact);
}

} // namespace

// A process killed at any moment leaves settings.json and every backup whole: each is exactly one of the
// versions that was being written, never a mixture, a truncated file or nothing. Every backup has its
// sidecar (a protected backup without one would read as automatic and be pruned).
TEST(StoreDurabilityTest, KilledWriterLeavesOneWholeVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dataFolder = dir.filePath(QStringLiteral("Lumarel"));
    const QString settingsPath = dataFolder + QStringLiteral("/settings.json");
    const QString logPath = dir.filePath(QStringLiteral("versions.log"));
    const QString seedPath = QStringLiteral(LUMAREL_TEST_DATA "/durability-seed.json");
    const std::optional<AppSettings> seed = decodeAppSettings(readAll(seedPath)).toOptional();
    ASSERT_TRUE(seed);

    const quint32 randomSeed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(::testing::Message() << "random seed " << randomSeed);
    QRandomGenerator random(randomSeed);

    constexpr int kills = 20;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE(::testing::Message() << "kill " << round);
        const qsizetype loggedBefore = loggedVersions(logPath).size();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(LUMAREL_STORE_DURABILITY_CHILD), {dataFolder, seedPath, logPath});
        ASSERT_TRUE(child.waitForStarted(10000));
        // At least two new versions logged: the first of this run is completely on disk.
        ASSERT_TRUE(waitUntil(
            [&] {
                return loggedVersions(logPath).size() >= loggedBefore + 2
                    || child.state() == QProcess::NotRunning;
            },
            20000));
        ASSERT_EQ(child.state(), QProcess::Running) << "the child stopped by itself: " << child.exitCode();
        drainEvents(static_cast<int>(random.bounded(1, 80)));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));

        const QSet<qint64> versions = loggedVersions(logPath);
        const QByteArray onDisk = readAll(settingsPath);
        const std::optional<AppSettings> decoded = decodeAppSettings(onDisk).toOptional();
        ASSERT_TRUE(decoded) << "settings.json does not parse: " << onDisk.left(200).toStdString();
        const qint64 n = static_cast<qint64>(decoded->docks.value(0).iconSize);
        EXPECT_TRUE(versions.contains(n)) << "version " << n << " was never written";
        EXPECT_EQ(onDisk, expectedBytes(*seed, n));
        EXPECT_TRUE(QDir(dataFolder).entryList({QStringLiteral("settings.failed-decode-*")}).isEmpty());
    }

    const StoreResult<QList<SettingsBackupInfo>> backups
        = BackupFiles::readBackupFolder(dataFolder + QStringLiteral("/Backups"));
    ASSERT_TRUE(backups);
    EXPECT_FALSE(backups.value().isEmpty());
    const QSet<qint64> versions = loggedVersions(logPath);
    for (const SettingsBackupInfo& backup : backups.value()) {
        SCOPED_TRACE(backup.name.toStdString());
        const std::optional<AppSettings> decoded = decodeAppSettings(readAll(backup.url)).toOptional();
        ASSERT_TRUE(decoded) << "a backup does not parse";
        const qint64 n = static_cast<qint64>(decoded->docks.value(0).iconSize);
        EXPECT_TRUE(versions.contains(n));
        EXPECT_TRUE(QFileInfo::exists(BackupFiles::metadataURL(backup.url)))
            << "a backup without its sidecar";
        EXPECT_FALSE(backup.reason.isEmpty()) << "its sidecar does not read";
        if (backup.isProtected) {
            EXPECT_EQ(backup.reason, QStringLiteral("Protected %1").arg(n));
        }
    }
}
