#include "vantrel/ScriptExecutionLogEntry.h"
#include "vantrel/ScriptExecutionRequest.h"
#include "vantrel/ScriptExecutionResult.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace lumarel::vantrel {
namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

ScriptExecutionResult fullResult()
{
    ScriptExecutionResult result;
    result.requestID = QUuid::fromString(QStringLiteral("6e1b1f52-8a0c-4c1e-9a57-1f0a2b3c4d5e"));
    result.status = ScriptExecutionStatus::compileError;
    result.sourceResultDescription = QStringLiteral("\"a/b\"");
    result.rawResultDescription = QStringLiteral("<raw>");
    result.errorNumber = -2741;
    result.errorMessage = QStringLiteral("Expected end of line.");
    result.errorBriefMessage = QStringLiteral("Expected end");
    result.errorRange = ScriptSourceRange {12, 0};
    result.startedAt = utc(2025, 3, 1, 9, 15, 2, 250);
    result.completedAt = utc(2025, 3, 1, 9, 15, 3, 875);
    result.executionDuration = 1.625;
    return result;
}

qsizetype threshold()
{
    return LargeJsonTexts::threshold;
}

QStringList keysOf(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object().keys();
}

TEST(ScriptExecutionStatusTest, StoredTextsAndTitles)
{
    const struct
    {
        ScriptExecutionStatus status;
        const char* stored;
        const char* title;
    } cases[] = {
        {ScriptExecutionStatus::ready, "ready", "Ready"},
        {ScriptExecutionStatus::running, "running", "Running"},
        {ScriptExecutionStatus::completed, "completed", "Completed"},
        {ScriptExecutionStatus::compileError, "compileError", "AppleScript Compile Error"},
        {ScriptExecutionStatus::failed, "failed", "Failed"},
        {ScriptExecutionStatus::cancelled, "cancelled", "Cancelled"},
        {ScriptExecutionStatus::timedOut, "timedOut", "Timed Out"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storedText(c.status), QLatin1String(c.stored));
        EXPECT_EQ(displayTitle(c.status), QString::fromUtf8(c.title));
        EXPECT_EQ(scriptExecutionStatusFromText(QLatin1String(c.stored)), c.status);
    }
    EXPECT_FALSE(scriptExecutionStatusFromText(QStringLiteral("Completed")));
    EXPECT_FALSE(scriptExecutionStatusFromText(QString()));
}

TEST(ScriptExecutionRequestTest, WithoutBookmarkHasTwoKeysAndResolvesToItsURL)
{
    const ScriptExecutionRequest request {QUuid::createUuid(),
        QUrl::fromLocalFile(QStringLiteral("/tmp/My Scripts/a.applescript")), std::nullopt};
    const QJsonObject json = request.toJson();
    EXPECT_EQ(json.keys(), (QStringList {QStringLiteral("requestID"), QStringLiteral("scriptURL")}));
    EXPECT_EQ(json.value(QStringLiteral("requestID")).toString(),
        request.requestID.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(json.value(QStringLiteral("scriptURL")).toString(),
        QStringLiteral("file:///tmp/My%20Scripts/a.applescript"));

    const auto decoded = ScriptExecutionRequest::fromJson(json);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->requestID, request.requestID);
    EXPECT_EQ(decoded->scriptURL, request.scriptURL);
    EXPECT_FALSE(decoded->securityScopedBookmark);
    EXPECT_EQ(decoded->resolvedScriptURL(), request.scriptURL);
}

TEST(ScriptExecutionRequestTest, BookmarkRoundTripsAndResolvesToTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run me.applescript"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const auto made = ScriptExecutionRequest::makeForScriptURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE(made->securityScopedBookmark);
    const auto decoded = ScriptExecutionRequest::fromJson(made->toJson());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->securityScopedBookmark, made->securityScopedBookmark);
    EXPECT_EQ(decoded->resolvedScriptURL().toLocalFile(), path);
}

TEST(ScriptExecutionRequestTest, BookmarkOfMissingFileFailsAndBadBookmarkFallsBack)
{
    EXPECT_FALSE(
        ScriptExecutionRequest::makeForScriptURL(QUrl::fromLocalFile(QStringLiteral("/no/such.scpt"))).ok());

    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/no/such.scpt"));
    const ScriptExecutionRequest request {QUuid::createUuid(), url, QByteArray("not a bookmark")};
    EXPECT_EQ(request.resolvedScriptURL(), url);
}

TEST(ScriptExecutionRequestTest, UnreadableRequestsFailWhole)
{
    const char* cases[] = {
        R"({"scriptURL":"file:///a.scpt"})",
        R"({"requestID":"not-a-uuid","scriptURL":"file:///a.scpt"})",
        R"({"requestID":"6E1B1F52-8A0C-4C1E-9A57-1F0A2B3C4D5E"})",
        R"({"requestID":"6E1B1F52-8A0C-4C1E-9A57-1F0A2B3C4D5E","scriptURL":7})",
        R"({"requestID":"6E1B1F52-8A0C-4C1E-9A57-1F0A2B3C4D5E","scriptURL":"file:///a.scpt","securityScopedBookmark":"***"})",
    };
    for (const char* text : cases)
        EXPECT_FALSE(ScriptExecutionRequest::fromJson(QJsonDocument::fromJson(text).object()).ok()) << text;
}

TEST(ScriptExecutionResultTest, CompletedWithoutValueWritesOnlyRequiredKeys)
{
    ScriptExecutionResult result;
    result.requestID = QUuid::createUuid();
    result.startedAt = utc(2025, 3, 1, 9, 15, 2);
    result.completedAt = utc(2025, 3, 1, 9, 15, 3);
    result.executionDuration = 1;
    const auto bytes = encodeResultFile(result);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(keysOf(*bytes),
        (QStringList {QStringLiteral("completedAt"), QStringLiteral("executionDuration"),
            QStringLiteral("requestID"), QStringLiteral("startedAt"), QStringLiteral("status")}));
}

TEST(ScriptExecutionResultTest, ResultFileRoundTripKeepsEveryField)
{
    const ScriptExecutionResult result = fullResult();
    const auto bytes = encodeResultFile(result);
    ASSERT_TRUE(bytes.ok());
    EXPECT_TRUE(bytes->contains("a\\/b")) << bytes->constData();
    EXPECT_TRUE(bytes->contains('\n'));
    const auto decoded = decodeResultFile(*bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(*decoded, result);
    // Seconds since 2001-01-01 with their fraction.
    const QJsonObject json = QJsonDocument::fromJson(*bytes).object();
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("startedAt")).toDouble(), 762513302.25);
}

TEST(ScriptExecutionResultTest, LogFormLosesFractionsAndDiffersOnlyInForm)
{
    const ScriptExecutionResult result = fullResult();
    const auto logJson = result.toJson(DateForm::iso8601);
    ASSERT_TRUE(logJson.ok());
    EXPECT_EQ(logJson->value(QStringLiteral("startedAt")).toString(), QStringLiteral("2025-03-01T09:15:02Z"));
    const QByteArray line = serializeJson(*logJson, {});
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_TRUE(line.contains("a/b"));
    EXPECT_FALSE(line.contains("\\/"));

    const auto decoded = ScriptExecutionResult::fromJson(*logJson, DateForm::iso8601);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->startedAt, utc(2025, 3, 1, 9, 15, 2));
    EXPECT_EQ(decoded->completedAt, utc(2025, 3, 1, 9, 15, 3));
    EXPECT_EQ(decoded->errorRange, result.errorRange);

    const auto file = encodeResultFile(result);
    EXPECT_EQ(keysOf(*file), keysOf(line));
}

TEST(ScriptExecutionResultTest, UnreadableResultsFailWhole)
{
    const QJsonObject good = *fullResult().toJson(DateForm::referenceSeconds);
    const struct
    {
        const char* name;
        QString key;
        QJsonValue value; // undefined removes the key
    } cases[] = {
        {"no duration", QStringLiteral("executionDuration"), QJsonValue::Undefined},
        {"capitalised status", QStringLiteral("status"), QStringLiteral("Completed")},
        {"unknown status", QStringLiteral("status"), QStringLiteral("done")},
        {"date as text", QStringLiteral("startedAt"), QStringLiteral("2025-03-01T09:15:02Z")},
        {"range without length", QStringLiteral("errorRange"), QJsonObject {{QStringLiteral("location"), 1}}},
        {"range with fraction", QStringLiteral("errorRange"),
            QJsonObject {{QStringLiteral("location"), 1.5}, {QStringLiteral("length"), 1}}},
        {"number as text", QStringLiteral("errorNumber"), QStringLiteral("-2741")},
        {"bad id", QStringLiteral("requestID"), QStringLiteral("{6e1b1f52-8a0c-4c1e-9a57-1f0a2b3c4d5e}")},
    };
    for (const auto& c : cases) {
        QJsonObject json = good;
        if (c.value.isUndefined())
            json.remove(c.key);
        else
            json.insert(c.key, c.value);
        EXPECT_FALSE(ScriptExecutionResult::fromJson(json, DateForm::referenceSeconds).ok()) << c.name;
    }
    QJsonObject extra = good;
    extra.insert(QStringLiteral("unknownKey"), 1);
    extra.insert(QStringLiteral("errorBriefMessage"), QJsonValue::Null);
    const auto decoded = ScriptExecutionResult::fromJson(extra, DateForm::referenceSeconds);
    ASSERT_TRUE(decoded.ok());
    EXPECT_FALSE(decoded->errorBriefMessage);
}

TEST(ScriptExecutionResultTest, MakeFailureKeepsMessageOnlyAndDoesNotClamp)
{
    const QUuid id = QUuid::createUuid();
    const auto result = ScriptExecutionResult::makeFailure(id, ScriptExecutionStatus::timedOut,
        QStringLiteral("too long"), utc(2025, 1, 1, 0, 0, 10), utc(2025, 1, 1, 0, 0, 7, 500));
    EXPECT_EQ(result.requestID, id);
    EXPECT_EQ(result.status, ScriptExecutionStatus::timedOut);
    EXPECT_EQ(result.errorMessage, QStringLiteral("too long"));
    EXPECT_FALSE(result.errorNumber || result.errorBriefMessage || result.errorRange
        || result.sourceResultDescription || result.rawResultDescription);
    EXPECT_DOUBLE_EQ(result.executionDuration, -2.5);
}

// Texts of 100 MB take QJsonDocument seconds each way, so long ones are written and read apart: the files
// must read as JSON of the same texts, written as QJsonDocument writes them.
TEST(ScriptExecutionResultTest, LongTextsAreWrittenAndReadAsJsonOfTheSameTexts)
{
    const qsizetype length = 3 * 1024 * 1024 / 2; // past one piece of the writer
    auto repeated = [length](const QString& unit) {
        QString text;
        while (text.size() < length)
            text += unit;
        return text;
    };
    const struct
    {
        const char* name;
        QString text;
    } cases[] = {
        {"plain", repeated(QStringLiteral("x"))},
        {"slashes, quotes and backslashes", repeated(QStringLiteral("a/b\\\"c/"))},
        {"control characters", repeated(QStringLiteral("\n\t\r\b\f\u0001\u001f\u007f."))},
        {"beyond ASCII and the basic plane", repeated(QStringLiteral("\u00e9\u4e2d\U0001F600"))},
        // A surrogate pair across the writer's piece boundary.
        {"pair across a piece",
            QString((1 << 20) - 1, QLatin1Char('y')) + QStringLiteral("\U0001F600z")
                + QString(threshold(), QLatin1Char('y'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptExecutionResult result = fullResult();
        result.sourceResultDescription = c.text;
        result.rawResultDescription = QStringLiteral("short");
        result.errorMessage = c.text + QStringLiteral("!");
        const auto file = encodeResultFile(result);
        ASSERT_TRUE(file.ok());
        const QJsonObject written = *result.toJson(DateForm::referenceSeconds);
        EXPECT_TRUE(*file == serializeJson(written, {JsonLayout::pretty, true}));
        const auto decoded = decodeResultFile(*file);
        ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
        EXPECT_TRUE(*decoded == result);

        ScriptExecutionLogEntry entry;
        entry.result = result;
        const auto line = entry.encodeLine();
        ASSERT_TRUE(line.ok());
        EXPECT_TRUE(*line == serializeJson(*entry.toJson(), {JsonLayout::compact, false}));
        EXPECT_FALSE(line->contains('\n'));
    }
}

// A long text of a result file that is not valid JSON makes the file unreadable, as a short one does.
TEST(ScriptExecutionResultTest, ALongTextThatIsNotJsonFailsTheFile)
{
    const QByteArray good = *encodeResultFile(fullResult());
    const QByteArray filler(256 * 1024, 'x');
    const struct
    {
        const char* name;
        QByteArray inside;
    } cases[] = {
        {"unknown escape", filler + "\\x"},
        {"short unicode escape", filler + "\\u12"},
        {"unicode escape not hex", filler + "\\u12g4"},
        {"escape at the end", filler + "\\"},
        {"raw line feed", filler + "\n"},
        {"bytes that are not UTF-8", filler + "\xff\xfe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = good;
        file.replace("\"<raw>\"", "\"" + c.inside + "\"");
        ASSERT_NE(file, good);
        EXPECT_FALSE(decodeResultFile(file).ok());
    }
    // The same filler, valid, reads.
    QByteArray file = good;
    file.replace("\"<raw>\"", "\"" + filler + "\\u00e9\"");
    const auto decoded = decodeResultFile(file);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->rawResultDescription, QString::fromLatin1(filler) + QChar(0xe9));
}

TEST(ScriptExecutionResultTest, NonFiniteDurationIsNotWritten)
{
    ScriptExecutionResult result = fullResult();
    result.executionDuration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(encodeResultFile(result).ok());
}

} // namespace
} // namespace lumarel::vantrel
