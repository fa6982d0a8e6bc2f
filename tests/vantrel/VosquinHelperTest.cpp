// Runs the built helper on request files and reads what it leaves behind.

#include "VantrelTestSupport.h"

#include "support/FakeShortcutsTool.h"

#include "vantrel/JsonCoding.h"
#include "vantrel/ScriptExecutionRequest.h"
#include "vantrel/ScriptExecutionResult.h"
#include "vantrel/ScriptProgressSnapshot.h"
#include "vantrel/VosquinRuntime.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumarel::vantrel::test {
namespace {

class VosquinHelperTest : public ::testing::Test
{
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Writes the script and a request naming it; returns the request.
    ScriptExecutionRequest writeRequest(const QByteArray& source, const char* fileName = "script.applescript")
    {
        const QString script = writeFile(m_dir.path(), QString::fromLatin1(fileName), source);
        ScriptExecutionRequest request {QUuid::createUuid(), QUrl::fromLocalFile(script), std::nullopt};
        writeFile(m_dir.path(), QStringLiteral("request.json"),
            serializeJson(request.toJson(), {JsonLayout::pretty, true}));
        return request;
    }

    int runHelper(const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess helper;
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(LUMAREL_VOSQUIN), arguments);
        EXPECT_TRUE(helper.waitForFinished(60000));
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    }

    int runHelper(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        return runHelper({path("request.json"), path("result.json"), path("progress.json")}, environment);
    }

    std::optional<ScriptExecutionResult> result() const
    {
        const auto decoded = decodeResultFile(readAll(path("result.json")));
        return decoded ? std::optional(*decoded) : std::nullopt;
    }

    QTemporaryDir m_dir;
};

TEST_F(VosquinHelperTest, ScriptOutcomesBecomeResults)
{
    struct Case
    {
        const char* source;
        ScriptExecutionStatus status;
        std::optional<QString> sourceResult;
        std::optional<qint64> errorNumber;
    };
    const Case cases[] = {
        {"return 1", ScriptExecutionStatus::completed, QStringLiteral("1"), std::nullopt},
        {"return \"a/b\"", ScriptExecutionStatus::completed, QStringLiteral("\"a/b\""), std::nullopt},
        // Nothing returned: no description at all.
        {"on idle\nend idle", ScriptExecutionStatus::completed, std::nullopt, std::nullopt},
        {"return (", ScriptExecutionStatus::compileError, std::nullopt, std::nullopt},
        {"error \"boom\" number 42", ScriptExecutionStatus::failed, std::nullopt, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        QFile::remove(path("result.json"));
        const ScriptExecutionRequest request = writeRequest(c.source);
        EXPECT_EQ(runHelper(), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->requestID, request.requestID);
        EXPECT_EQ(written->status, c.status);
        EXPECT_EQ(written->sourceResultDescription, c.sourceResult);
        if (c.errorNumber) {
            EXPECT_EQ(written->errorNumber, c.errorNumber);
        }
        if (c.status == ScriptExecutionStatus::compileError) {
            EXPECT_TRUE(written->errorNumber.has_value());
            EXPECT_TRUE(written->errorRange.has_value());
        }
        EXPECT_LE(written->startedAt, written->completedAt);
    }
}

// The helper's scripts reach the desktop through the same adapters as the tools: the user's shortcuts
// through the program's Shortcuts layer, and a clear error where the desktop has no source.
TEST_F(VosquinHelperTest, ScriptsTalkToTheDesktopsApplications)
{
    QTemporaryDir toolFolder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMAREL_TOOL_SHORTCUTS"), writeFakeShortcutsTool(toolFolder.path()));
    struct Case
    {
        const char* source;
        ScriptExecutionStatus status;
        std::optional<QString> sourceResult;
        std::optional<QString> errorMessage;
    };
    const Case cases[] = {
        {"tell application \"Shortcuts Events\" to run shortcut \"Resize\" with input \"photo\"",
            ScriptExecutionStatus::completed, QStringLiteral("\"Resize got photo\""), std::nullopt},
        {"tell application \"Shortcuts\" to run shortcut \"Broken\"", ScriptExecutionStatus::failed,
            std::nullopt, QStringLiteral("Shortcuts got an error: It broke.")},
        {"tell application \"Finder\" to get selection", ScriptExecutionStatus::failed, std::nullopt,
            QStringLiteral(
                "Finder got an error: The file manager does not tell other programs what is selected.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        QFile::remove(path("result.json"));
        writeRequest(c.source);
        EXPECT_EQ(runHelper(environment), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->status, c.status);
        EXPECT_EQ(written->sourceResultDescription, c.sourceResult);
        EXPECT_EQ(written->errorMessage, c.errorMessage);
    }
}

TEST_F(VosquinHelperTest, ProgressGoesToTheProgressFileWithTheRequestsId)
{
    const ScriptExecutionRequest request = writeRequest("set progress total steps to 10\n"
                                                        "set progress completed steps to 3\n"
                                                        "set progress description to \"Copying\"\n"
                                                        "return 0");
    EXPECT_EQ(runHelper(), 0);
    const auto snapshot = decodeProgressFile(readAll(path("progress.json")));
    ASSERT_TRUE(snapshot) << snapshot.error().toStdString();
    EXPECT_EQ(snapshot->requestID, request.requestID);
    EXPECT_EQ(snapshot->totalSteps, 10);
    EXPECT_EQ(snapshot->completedSteps, 3);
    EXPECT_EQ(snapshot->progressDescription, QStringLiteral("Copying"));
    EXPECT_FALSE(snapshot->additionalDescription.has_value());
}

TEST_F(VosquinHelperTest, AWrongCommandLineWritesNothing)
{
    writeRequest("return 1");
    EXPECT_EQ(runHelper({path("request.json"), path("result.json")}), VosquinRuntime::invalidArgumentsStatus);
    EXPECT_FALSE(QFile::exists(path("result.json")));

    EXPECT_EQ(VosquinInvocationError {3}.description(),
        QStringLiteral("Vosquin expected three file arguments but received 2."));
    EXPECT_EQ(VosquinInvocationError {0}.description(),
        QStringLiteral("Vosquin expected three file arguments but received 0."));
}

TEST_F(VosquinHelperTest, AnUnreadableRequestGivesAFailedResultUnderAFreshId)
{
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"not JSON", "{ nope"},
        {"missing key", "{\"requestID\":\"11111111-2222-3333-4444-555555555555\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("result.json"));
        writeFile(m_dir.path(), QStringLiteral("request.json"), c.content);
        EXPECT_EQ(runHelper(), 0);
        const auto written = result();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->status, ScriptExecutionStatus::failed);
        EXPECT_TRUE(
            written->errorMessage->startsWith(QStringLiteral("Vosquin failed to process the request. ")));
        EXPECT_NE(written->requestID, QUuid(QStringLiteral("11111111-2222-3333-4444-555555555555")));
        EXPECT_FALSE(written->requestID.isNull());
    }
}

} // namespace
} // namespace lumarel::vantrel::test
