#include "platform/DataPaths.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumarel;

namespace {
mode_t modeOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

bool isSymlink(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

struct PrivateTempCase
{
    const char* name;
    // Prepares what is at <runtime>/lumarel before the call; gets the runtime folder.
    std::function<void(const QString& runtime)> prepare;
    bool accepted;
};

void PrintTo(const PrivateTempCase& c, std::ostream* os)
{
    *os << c.name;
}

void makeFolder(const QString& path, mode_t mode)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

const PrivateTempCase privateTempCases[] = {
    {"Missing", [](const QString&) {}, true},
    {"OursWithRightMode", [](const QString& r) { makeFolder(r + "/lumarel", 0700); }, true},
    {"OursTooOpen", [](const QString& r) { makeFolder(r + "/lumarel", 0755); }, true},
    {"OursWorldWritable", [](const QString& r) { makeFolder(r + "/lumarel", 0777); }, true},
    {"OursTooClosed", [](const QString& r) { makeFolder(r + "/lumarel", 0500); }, true},
    {"SymlinkToOurFolder",
        [](const QString& r) {
            makeFolder(r + "/elsewhere", 0755);
            ASSERT_TRUE(QFile::link(r + "/elsewhere", r + "/lumarel"));
        },
        false},
    {"DanglingSymlink", [](const QString& r) { ASSERT_TRUE(QFile::link(r + "/nowhere", r + "/lumarel")); },
        false},
    {"RegularFile",
        [](const QString& r) {
            QFile file(r + "/lumarel");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        },
        false},
};

class PrivateTempTest : public ::testing::TestWithParam<PrivateTempCase>
{ };
} // namespace

TEST_P(PrivateTempTest, AcceptsOnlyOurOwnPrivateFolder)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString expected = home.runtimeDir() + QStringLiteral("/lumarel");
    GetParam().prepare(home.runtimeDir());
    const bool wasSymlink = isSymlink(expected);

    LogCapture log;
    const QString path = DataPaths::privateTemp();

    if (GetParam().accepted) {
        EXPECT_EQ(path, expected);
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_EQ(modeOf(path), 0700u);
        EXPECT_TRUE(log.lines().isEmpty());
    } else {
        EXPECT_TRUE(path.isEmpty());
        EXPECT_TRUE(log.contains(expected)) << log.lines().join('\n').toStdString();
        // Nothing was created or changed through a link.
        EXPECT_EQ(isSymlink(expected), wasSymlink);
        EXPECT_FALSE(QFileInfo::exists(home.runtimeDir() + QStringLiteral("/nowhere")));
        const QString target = home.runtimeDir() + QStringLiteral("/elsewhere");
        if (QFileInfo::exists(target)) {
            EXPECT_EQ(modeOf(target), 0755u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrivateTempTest, ::testing::ValuesIn(privateTempCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateTempFallbackTest, UnusableRuntimeFolderFallsBackToTmp)
{
    TempHome home;
    const QString fallback = QStringLiteral("/tmp/lumarel-%1").arg(::getuid());
    const QByteArray unusable[] = {"", "relative/runtime", "/nonexistent/runtime/folder"};
    for (const QByteArray& value : unusable) {
        home.environment().set("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(DataPaths::privateTemp(), fallback) << value.constData();
    }
    EXPECT_EQ(modeOf(fallback), 0700u);
}

TEST(DataPathsTest, FilesLiveInTheDataFolder)
{
    TempHome home;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(DataPaths::dataFolder(), base + QStringLiteral("/Lumarel"));
    // Asking for paths creates nothing below the data home.
    EXPECT_FALSE(QFileInfo::exists(DataPaths::dataFolder()));

    DataPaths::setDataFolderOverride(home.root() + QStringLiteral("/data"));
    const std::pair<std::function<QString()>, const char*> files[] = {
        {DataPaths::settingsFile, "settings.json"},
        {DataPaths::backupsFolder, "Backups"},
        {DataPaths::exportsFolder, "Exports"},
        {DataPaths::scriptAppletsFolder, "Script Applets"},
        {DataPaths::customIconsFolder, "Custom Icons"},
        {DataPaths::executionLogFile, "ScriptExecutionLog.jsonl"},
    };
    for (const auto& [path, name] : files)
        EXPECT_EQ(path(), home.root() + QStringLiteral("/data/") + QString::fromUtf8(name));

    DataPaths::setDataFolderOverride({});
    EXPECT_EQ(DataPaths::settingsFile(), base + QStringLiteral("/Lumarel/settings.json"));
}
