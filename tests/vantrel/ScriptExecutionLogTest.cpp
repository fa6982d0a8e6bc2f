#include "vantrel/ScriptExecutionLogWriter.h"

#include "VantrelTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace lumarel::vantrel {
namespace {

using test::readAll;
using test::writeFile;

ScriptExecutionLogEntry entryFor(const QString& path, ScriptType type = ScriptType::compiledAppleScript)
{
    ScriptDescriptor descriptor(QUrl::fromLocalFile(path));
    descriptor.scriptType = type;
    ScriptExecutionResult result;
    result.requestID = QUuid::createUuid();
    result.startedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 15, 2, 400), QTimeZone::utc());
    result.completedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 15, 3), QTimeZone::utc());
    result.executionDuration = 0.6;
    ScriptExecutionLogEntry::Host host {QStringLiteral("Lumarel"), std::nullopt, std::nullopt, std::nullopt};
    ScriptExecutionLogEntry::Environment environment {QStringLiteral("Debian 13"),
        QStringLiteral("Apple Silicon"), false, QStringLiteral("Vosquin (one process per request)")};
    return ScriptExecutionLogEntry::make(host, environment, descriptor, result);
}

QList<QByteArray> linesOf(const QString& path)
{
    QList<QByteArray> lines = readAll(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QJsonObject objectOf(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    return document.object();
}

class ScriptExecutionLogTest : public ::testing::Test
{
protected:
    QString logPath() const
    {
        return m_dir.filePath(QStringLiteral("Lumarel/Logs/ScriptExecutionLog.jsonl"));
    }

    QTemporaryDir m_dir;
};

TEST_F(ScriptExecutionLogTest, FirstAppendCreatesFolderAndOwnerOnlyFile)
{
    ScriptExecutionLogWriter writer(logPath());
    ASSERT_TRUE(writer.append(entryFor(QStringLiteral("/Scripts/My Folder/a b.scpt"))).ok());

    const QByteArray content = readAll(logPath());
    EXPECT_TRUE(content.endsWith('\n'));
    EXPECT_EQ(content.count('\n'), 1);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(logPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Sorted keys, plain slashes, ISO dates with whole seconds.
    EXPECT_TRUE(content.startsWith("{\"engine\":\"osaKit\",\"environment\":{\"architecture\""));
    EXPECT_TRUE(content.contains("\"path\":\"/Scripts/My Folder/a b.scpt\"")) << content.constData();
    EXPECT_TRUE(content.contains("\"startedAt\":\"2025-03-01T09:15:02Z\""));
    const QJsonObject line = objectOf(content.trimmed());
    EXPECT_EQ(line.value(QStringLiteral("host")).toObject().keys(), QStringList {QStringLiteral("name")});
    EXPECT_EQ(line.value(QStringLiteral("schemaVersion")).toInteger(), 1);
    const QJsonObject result = line.value(QStringLiteral("result")).toObject();
    EXPECT_FALSE(result.contains(QStringLiteral("errorMessage")));
    EXPECT_FALSE(result.contains(QStringLiteral("errorNumber")));

    const auto decoded = ScriptExecutionLogEntry::fromJson(line);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->script.path, QStringLiteral("/Scripts/My Folder/a b.scpt"));
}

TEST_F(ScriptExecutionLogTest, AppendsLinesInCallOrderWithEngineByType)
{
    ScriptExecutionLogWriter writer(logPath());
    ASSERT_TRUE(writer.append(entryFor(QStringLiteral("/s/Applet.app"), ScriptType::appleScriptApplet)).ok());
    ASSERT_TRUE(writer.append(entryFor(QStringLiteral("/s/b.scpt"), ScriptType::compiledAppleScript)).ok());

    const auto lines = linesOf(logPath());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("\"engine\":\"nsWorkspaceApplet\""));
    EXPECT_TRUE(lines[0].contains("\"scriptType\":\"appleScriptApplet\""));
    EXPECT_TRUE(lines[1].contains("\"engine\":\"osaKit\""));
    EXPECT_TRUE(lines[1].contains("\"name\":\"b.scpt\""));
}

// The log is only ever appended to: what a writer left behind stays as it is, and the new entry begins
// right after its last byte.
TEST_F(ScriptExecutionLogTest, APartialLastLineIsFollowedRightAfterItsLastByte)
{
    writeFile(m_dir.path(), QStringLiteral("Lumarel/Logs/ScriptExecutionLog.jsonl"), "{\"engine\":\"osa");
    ScriptExecutionLogWriter writer(logPath());
    const ScriptExecutionLogEntry entry = entryFor(QStringLiteral("/s/a.scpt"));
    ASSERT_TRUE(writer.append(entry).ok());

    EXPECT_EQ(readAll(logPath()), QByteArray("{\"engine\":\"osa") + *entry.encodeLine() + '\n');
}

TEST_F(ScriptExecutionLogTest, ExistingLogBecomesOwnerOnly)
{
    const QString path = writeFile(m_dir.path(), QStringLiteral("Lumarel/Logs/ScriptExecutionLog.jsonl"), "");
    ::chmod(QFile::encodeName(path).constData(), 0644);
    ScriptExecutionLogWriter writer(logPath());
    ASSERT_TRUE(writer.append(entryFor(QStringLiteral("/s/a.scpt"))).ok());
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ScriptExecutionLogTest, LongTextsAreCut)
{
    ScriptExecutionLogWriter writer(logPath(), {100});
    ScriptExecutionLogEntry entry = entryFor(QStringLiteral("/s/a.scpt"));
    entry.result.sourceResultDescription = QString(5000, QLatin1Char('x'));
    // A surrogate pair straddling the cut stays whole or goes whole.
    entry.result.errorMessage
        = QString(98, QLatin1Char('e')) + QString::fromUtf8("😀") + QStringLiteral("tail");
    ASSERT_TRUE(writer.append(entry).ok());

    const auto decoded = ScriptExecutionLogEntry::fromJson(objectOf(linesOf(logPath()).value(0)));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->result.sourceResultDescription, QString(99, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(decoded->result.errorMessage, QString(98, QLatin1Char('e')) + QChar(0x2026));
}

// Two runs with results of some megabytes erased every earlier entry: the log was moved aside past 8 MB,
// replacing the copy moved aside before. Every entry stays, whole, in the one file, in call order.
TEST_F(ScriptExecutionLogTest, TwoLargeResultsKeepEveryEntry)
{
    ScriptExecutionLogWriter writer(logPath());
    const QString large = QString(9 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral("end");
    const struct
    {
        const char* name;
        bool large;
    } runs[] = {{"first.scpt", false}, {"a.scpt", true}, {"between.scpt", false}, {"b.scpt", true},
        {"last.scpt", false}};
    for (const auto& run : runs) {
        ScriptExecutionLogEntry entry = entryFor(QStringLiteral("/s/") + QLatin1String(run.name));
        if (run.large) {
            entry.result.sourceResultDescription = large;
            entry.result.rawResultDescription = large;
        }
        ASSERT_TRUE(writer.append(entry).ok()) << run.name;
    }

    const auto lines = linesOf(logPath());
    ASSERT_EQ(lines.size(), qsizetype(std::size(runs)));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto decoded = ScriptExecutionLogEntry::fromJson(objectOf(lines.at(i)));
        ASSERT_TRUE(decoded.ok()) << i;
        EXPECT_EQ(decoded->script.name, QLatin1String(runs[i].name));
        EXPECT_EQ(decoded->result.sourceResultDescription,
            runs[i].large ? std::optional<QString>(large) : std::nullopt);
    }
    EXPECT_EQ(QDir(QFileInfo(logPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
        QStringList {QFileInfo(logPath()).fileName()});
}

TEST_F(ScriptExecutionLogTest, FailuresLeaveNothingBehind)
{
    // A folder that cannot be created (below a regular file).
    const QString blocker = writeFile(m_dir.path(), QStringLiteral("blocker"), "x");
    ScriptExecutionLogWriter belowFile(blocker + QStringLiteral("/Logs/log.jsonl"));
    EXPECT_FALSE(belowFile.append(entryFor(QStringLiteral("/s/a.scpt"))).ok());
    EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/Logs")));

    // Something that cannot be opened for writing in the log's place.
    const QString folder = m_dir.filePath(QStringLiteral("folder.jsonl"));
    QDir().mkpath(folder);
    ScriptExecutionLogWriter onFolder(folder);
    EXPECT_FALSE(onFolder.append(entryFor(QStringLiteral("/s/a.scpt"))).ok());
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A FIFO would block an ordinary open: refused at once.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.jsonl"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ScriptExecutionLogWriter onFifo(fifo);
    EXPECT_FALSE(onFifo.append(entryFor(QStringLiteral("/s/a.scpt"))).ok());

    // The writer stays usable.
    ScriptExecutionLogWriter writer(logPath());
    EXPECT_TRUE(writer.append(entryFor(QStringLiteral("/s/a.scpt"))).ok());
}

TEST_F(ScriptExecutionLogTest, ConcurrentAppendsNeverInterleave)
{
    ScriptExecutionLogWriter writer(logPath());
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&writer, t] {
            for (int i = 0; i < 25; ++i) {
                ScriptExecutionLogEntry entry = entryFor(QStringLiteral("/s/%1-%2.scpt").arg(t).arg(i));
                entry.result.sourceResultDescription = QString(2000, QLatin1Char('a' + t));
                writer.append(entry);
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    const auto lines = linesOf(logPath());
    EXPECT_EQ(lines.size(), 100);
    for (const QByteArray& line : lines)
        EXPECT_TRUE(ScriptExecutionLogEntry::fromJson(objectOf(line)).ok());
}

} // namespace
} // namespace lumarel::vantrel
