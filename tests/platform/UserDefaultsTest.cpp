#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <sys/stat.h>

using namespace lumarel;

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class UserDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString file() const { return m_dir.filePath(QStringLiteral("config/Lumarel/defaults.json")); }

    QTemporaryDir m_dir;
};
} // namespace

TEST_F(UserDefaultsTest, TypedValuesSurviveAReloadFromDisk)
{
    const QByteArray binary("\x00\xff\x10 data\n", 8);
    const QDateTime date(QDate(2026, 3, 14), QTime(9, 26, 53, 589), QTimeZone(3600));
    const QJsonArray records {QJsonObject {{"command", "tell app"}, {"ok", true}}, QJsonObject {}};
    {
        UserDefaults defaults(file());
        defaults.setBool(QStringLiteral("flag"), false);
        defaults.setDouble(QStringLiteral("number"), -2.5);
        defaults.setString(QStringLiteral("text"), QStringLiteral("Grüße \"quoted\""));
        defaults.setString(QStringLiteral("empty"), QString());
        defaults.setData(QStringLiteral("data"), binary);
        defaults.setDate(QStringLiteral("date"), date);
        defaults.setStringList(QStringLiteral("list"), {QStringLiteral("a"), QString(), QStringLiteral("ü")});
        defaults.setStringList(QStringLiteral("noList"), {});
        defaults.setJsonValue(QStringLiteral("history"), records);
    }
    EXPECT_EQ(QFileInfo(file()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    UserDefaults reread(file());
    EXPECT_EQ(reread.boolValue(QStringLiteral("flag")), false);
    EXPECT_EQ(reread.doubleValue(QStringLiteral("number")), -2.5);
    EXPECT_EQ(reread.stringValue(QStringLiteral("text")), QStringLiteral("Grüße \"quoted\""));
    EXPECT_EQ(reread.stringValue(QStringLiteral("empty")), QString());
    EXPECT_EQ(reread.dataValue(QStringLiteral("data")), binary);
    ASSERT_TRUE(reread.dateValue(QStringLiteral("date")));
    EXPECT_EQ(*reread.dateValue(QStringLiteral("date")), date);
    EXPECT_EQ(reread.dateValue(QStringLiteral("date"))->timeSpec(), Qt::UTC);
    EXPECT_EQ(reread.stringListValue(QStringLiteral("list")),
        QStringList({QStringLiteral("a"), QString(), QStringLiteral("ü")}));
    EXPECT_EQ(reread.stringListValue(QStringLiteral("noList")), QStringList());
    EXPECT_EQ(reread.jsonValue(QStringLiteral("history")), QJsonValue(records));
    EXPECT_FALSE(reread.contains(QStringLiteral("never set")));
    EXPECT_FALSE(reread.stringValue(QStringLiteral("never set")));

    // Dates are written as UTC ISO-8601 text with Z.
    const QJsonObject onDisk = QJsonDocument::fromJson(readAll(file())).object();
    EXPECT_EQ(onDisk.value(QStringLiteral("date")).toString(), QStringLiteral("2026-03-14T08:26:53.589Z"));
}

TEST_F(UserDefaultsTest, ValuesOfAnotherTypeReadAsAbsent)
{
    UserDefaults defaults(file());
    QDir().mkpath(QFileInfo(file()).absolutePath());
    writeAll(file(),
        R"({"bool": true, "number": 3, "text": "x", "notBase64": "***", "notDate": "yesterday",
            "mixedList": ["a", 1], "object": {"a": 1}, "null": null})");
    defaults.reload();

    EXPECT_FALSE(defaults.stringValue(QStringLiteral("bool")));
    EXPECT_FALSE(defaults.doubleValue(QStringLiteral("bool")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("number")));
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("number")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("text")));
    EXPECT_FALSE(defaults.stringListValue(QStringLiteral("text")));
    EXPECT_FALSE(defaults.dataValue(QStringLiteral("notBase64")));
    EXPECT_FALSE(defaults.dateValue(QStringLiteral("notDate")));
    EXPECT_FALSE(defaults.stringListValue(QStringLiteral("mixedList")));
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("object")));
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("null")));
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("number")), 3.0);
    EXPECT_EQ(defaults.jsonValue(QStringLiteral("object")), QJsonValue(QJsonObject {{"a", 1}}));
}

TEST_F(UserDefaultsTest, RefusedValuesLeaveTheOldOneInPlace)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()};
    UserDefaults defaults(file());
    defaults.setDouble(QStringLiteral("number"), 1.5);
    defaults.setDate(QStringLiteral("date"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    const QByteArray before = readAll(file());

    for (double value : bad) {
        defaults.setDouble(QStringLiteral("number"), value);
        defaults.setJsonValue(QStringLiteral("number"), value);
        defaults.setJsonValue(QStringLiteral("number"), QJsonArray {1, QJsonObject {{"deep", value}}});
        EXPECT_EQ(defaults.doubleValue(QStringLiteral("number")), 1.5) << value;
    }
    defaults.setDate(QStringLiteral("date"), QDateTime());
    EXPECT_EQ(
        defaults.dateValue(QStringLiteral("date")), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(readAll(file()), before);
}

TEST_F(UserDefaultsTest, RemoveAndReloadSeeTheFile)
{
    UserDefaults first(file());
    UserDefaults second(file());
    first.setString(QStringLiteral("a"), QStringLiteral("1"));
    first.setString(QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_FALSE(second.contains(QStringLiteral("a")));
    second.reload();
    EXPECT_EQ(second.stringValue(QStringLiteral("a")), QStringLiteral("1"));

    second.remove(QStringLiteral("a"));
    second.remove(QStringLiteral("not there"));
    second.setJsonValue(QStringLiteral("b"), QJsonValue(QJsonValue::Undefined));
    EXPECT_FALSE(second.contains(QStringLiteral("b")));
    first.reload();
    EXPECT_FALSE(first.contains(QStringLiteral("a")));
    EXPECT_FALSE(first.contains(QStringLiteral("b")));
}

TEST_F(UserDefaultsTest, CorruptedFileReadsEmptyAndIsKeptAside)
{
    const QByteArray corrupt[]
        = {"{\"truncated\": ", "[1, 2, 3]", "", QByteArray("\x00\xff\xfe{", 4), "\"text\""};
    for (const QByteArray& bytes : corrupt) {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(QFileInfo(file()).absolutePath());
        writeAll(file(), bytes);

        LogCapture log;
        UserDefaults defaults(file());
        EXPECT_FALSE(defaults.contains(QStringLiteral("truncated")));
        EXPECT_TRUE(log.contains(file()));
        // Reading alone changes nothing on disk.
        EXPECT_EQ(readAll(file()), bytes);

        defaults.setString(QStringLiteral("key"), QStringLiteral("value"));
        EXPECT_EQ(readAll(file() + QStringLiteral(".corrupt")), bytes);
        UserDefaults reread(file());
        EXPECT_EQ(reread.stringValue(QStringLiteral("key")), QStringLiteral("value"));
        // Only the first write moves the file aside.
        defaults.setString(QStringLiteral("key"), QStringLiteral("again"));
        EXPECT_EQ(readAll(file() + QStringLiteral(".corrupt")), bytes);
        EXPECT_FALSE(QFileInfo::exists(file() + QStringLiteral(".corrupt-2")));
    }
}

// No value, however it arrives, makes the file pass its bound: the change is refused and what was there
// stays, in memory and on disk.
TEST_F(UserDefaultsTest, AChangeThatWouldPassTheBoundIsRefused)
{
    const QString tooLarge(UserDefaults::maximumFileSize, QLatin1Char('x'));
    const QString key = QStringLiteral("Lumarel.ShellScriptHistory");
    const struct
    {
        const char* how;
        std::function<void(UserDefaults&)> change;
    } cases[] = {
        {"setString", [&](UserDefaults& d) { d.setString(key, tooLarge); }},
        {"setData", [&](UserDefaults& d) { d.setData(key, tooLarge.toLatin1()); }},
        {"setStringList", [&](UserDefaults& d) { d.setStringList(key, {tooLarge}); }},
        {"setJsonValue", [&](UserDefaults& d) { d.setJsonValue(key, QJsonArray {tooLarge}); }},
        {"update",
            [&](UserDefaults& d) {
                d.update({{key, QJsonValue(tooLarge)}, {QStringLiteral("b"), true}});
            }},
        // Many values that are each small, together too many.
        {"many",
            [&](UserDefaults& d) {
                for (int i = 0; i < 20; ++i)
                    d.setString(key + QString::number(i), tooLarge.left(UserDefaults::maximumFileSize / 16));
            }},
    };
    for (const auto& c : cases) {
        QDir(m_dir.path()).removeRecursively();
        LogCapture log;
        UserDefaults defaults(file());
        defaults.setString(key, QStringLiteral("small"));
        c.change(defaults);
        EXPECT_LE(QFileInfo(file()).size(), UserDefaults::maximumFileSize) << c.how;
        EXPECT_TRUE(log.contains(QStringLiteral("refused"))) << c.how;
        UserDefaults reread(file());
        EXPECT_EQ(reread.stringValue(key), QStringLiteral("small")) << c.how;
        EXPECT_EQ(defaults.stringValue(key), QStringLiteral("small")) << c.how;
        EXPECT_FALSE(reread.contains(QStringLiteral("b"))) << c.how;
    }
}

// A 131 MB file written before the bound held was moved aside at the next start, which began with no
// preferences at all. What reads is kept, less the largest values, and the file is brought within bounds.
TEST_F(UserDefaultsTest, AFileOverTheBoundKeepsEverythingButItsLargestValues)
{
    QDir().mkpath(QFileInfo(file()).absolutePath());
    QJsonObject written {{QStringLiteral("Lumarel.Folder"), QStringLiteral("/home/me/Scripts")},
        {QStringLiteral("Lumarel.Flag"), true},
        {QStringLiteral("Lumarel.ShellScriptHistory"), QString(20 * 1024 * 1024, QLatin1Char('A'))},
        {QStringLiteral("Lumarel.AppleScriptHistory"),
            QString(UserDefaults::maximumFileSize / 2, QLatin1Char('B'))}};
    writeAll(file(), QJsonDocument(written).toJson(QJsonDocument::Compact));

    LogCapture log;
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Lumarel.Folder")), QStringLiteral("/home/me/Scripts"));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("Lumarel.Flag")), true);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Lumarel.AppleScriptHistory"))->size(),
        UserDefaults::maximumFileSize / 2);
    EXPECT_FALSE(defaults.contains(QStringLiteral("Lumarel.ShellScriptHistory")));
    EXPECT_TRUE(log.contains(QStringLiteral("Lumarel.ShellScriptHistory")));
    EXPECT_LE(QFileInfo(file()).size(), UserDefaults::maximumFileSize);
    UserDefaults reread(file());
    EXPECT_EQ(reread.stringValue(QStringLiteral("Lumarel.Folder")), QStringLiteral("/home/me/Scripts"));
}

// A file that cannot be read whole is never replaced by an empty one: the copy that the last start read
// whole takes its place, and the file itself is kept aside.
TEST_F(UserDefaultsTest, AnUnreadableFileGivesWayToTheLastGoodCopy)
{
    {
        UserDefaults first(file());
        first.setString(QStringLiteral("Lumarel.Folder"), QStringLiteral("/home/me/Scripts"));
    }
    UserDefaults second(file()); // reads the file whole
    second.setBool(QStringLiteral("Lumarel.Later"), true);
    writeAll(file(), "{\"Lumarel.Folder\": \"/home/me/Scr");

    LogCapture log;
    UserDefaults third(file());
    EXPECT_EQ(third.stringValue(QStringLiteral("Lumarel.Folder")), QStringLiteral("/home/me/Scripts"));
    EXPECT_TRUE(log.contains(QStringLiteral("last good copy")));
    third.setBool(QStringLiteral("Lumarel.Flag"), true);
    EXPECT_EQ(readAll(file() + QStringLiteral(".corrupt")), "{\"Lumarel.Folder\": \"/home/me/Scr");
    UserDefaults reread(file());
    EXPECT_EQ(reread.stringValue(QStringLiteral("Lumarel.Folder")), QStringLiteral("/home/me/Scripts"));
    EXPECT_EQ(reread.boolValue(QStringLiteral("Lumarel.Flag")), true);
}

TEST_F(UserDefaultsTest, AnEarlierCorruptCopyIsNotReplaced)
{
    QDir().mkpath(QFileInfo(file()).absolutePath());
    writeAll(file() + QStringLiteral(".corrupt"), "first");
    writeAll(file(), "second");
    UserDefaults defaults(file());
    defaults.setBool(QStringLiteral("k"), true);
    EXPECT_EQ(readAll(file() + QStringLiteral(".corrupt")), "first");
    EXPECT_EQ(readAll(file() + QStringLiteral(".corrupt-2")), "second");
}

TEST_F(UserDefaultsTest, UnwritableLocationKeepsValuesInMemory)
{
    // The folder of the file cannot be made because a plain file stands in its way.
    writeAll(m_dir.filePath(QStringLiteral("blocker")), "x");
    const QString path = m_dir.filePath(QStringLiteral("blocker/defaults.json"));
    LogCapture log;
    UserDefaults defaults(path);
    defaults.setString(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_TRUE(log.contains(path));
}

// defaults.json as a FIFO, or a link to one, was replaced by a regular file (or moved aside) at the
// first save. It stays; the values live in memory and each refused save is logged.
TEST_F(UserDefaultsTest, AFifoOrALinkToOneIsNeverReplaced)
{
    for (const bool throughLink : {false, true}) {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(QFileInfo(file()).absolutePath());
        const QString fifo = throughLink ? m_dir.filePath(QStringLiteral("pipe")) : file();
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (throughLink) {
            ASSERT_TRUE(QFile::link(fifo, file()));
        }

        LogCapture log;
        UserDefaults defaults(file());
        defaults.setString(QStringLiteral("k"), QStringLiteral("v")); // saves at once
        EXPECT_EQ(defaults.stringValue(QStringLiteral("k")), QStringLiteral("v"));
        EXPECT_TRUE(log.contains(QStringLiteral("could not be saved"))) << throughLink;

        struct stat status
        { };
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << throughLink;
        EXPECT_EQ(QFileInfo(file()).isSymLink(), throughLink);
        EXPECT_FALSE(QFileInfo::exists(file() + QStringLiteral(".corrupt"))) << throughLink;
    }
}

TEST_F(UserDefaultsTest, InMemoryStoreWritesNothing)
{
    UserDefaults defaults {QString()};
    defaults.setString(QStringLiteral("k"), QStringLiteral("v"));
    defaults.reload();
    EXPECT_FALSE(defaults.contains(QStringLiteral("k")));
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

TEST_F(UserDefaultsTest, StandardDefaultsLiveInTheConfigFolder)
{
    TempHome home;
    const std::unique_ptr<UserDefaults> standard = UserDefaults::createStandard();
    EXPECT_EQ(standard->filePath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Lumarel/defaults.json"));
    EXPECT_TRUE(standard->filePath().startsWith(home.home()));
}
