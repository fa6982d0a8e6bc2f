#include "vantrel/ScriptCollectionExecutionReport.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace lumarel::vantrel {
namespace {

ScriptExecutionResult resultWith(ScriptExecutionStatus status)
{
    ScriptExecutionResult result;
    result.requestID = QUuid::createUuid();
    result.status = status;
    result.startedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0, 0, 500), QTimeZone::utc());
    result.completedAt = result.startedAt.addMSecs(1500);
    result.executionDuration = 1.5;
    return result;
}

TEST(ScriptCollectionReportTest, ResultTexts)
{
    using S = ScriptExecutionStatus;
    const struct
    {
        S status;
        std::optional<QString> source, raw, message, brief;
        std::optional<qint64> number;
        const char* text;
    } cases[] = {
        {S::completed, QStringLiteral("\"a\""), QStringLiteral("raw"), {}, {}, {}, "\"a\""},
        {S::completed, QString(), QStringLiteral("raw"), {}, {}, {}, ""},
        {S::completed, {}, QStringLiteral("raw"), {}, {}, {}, "raw"},
        {S::completed, {}, {}, {}, {}, {}, "Script completed without a result."},
        {S::failed, QStringLiteral("ignored"), {}, QStringLiteral("Boom."), QStringLiteral("B"), -2700,
            "Failed\nBoom.\nError number: -2700"},
        {S::compileError, {}, {}, {}, QStringLiteral("Expected end."), -2741,
            "AppleScript Compile Error\nExpected end.\nError number: -2741"},
        {S::timedOut, {}, {}, QStringLiteral("Too long."), {}, {}, "Timed Out\nToo long."},
        {S::cancelled, {}, {}, {}, {}, {}, "Cancelled"},
    };
    for (const auto& c : cases) {
        ScriptExecutionResult result = resultWith(c.status);
        result.sourceResultDescription = c.source;
        result.rawResultDescription = c.raw;
        result.errorMessage = c.message;
        result.errorBriefMessage = c.brief;
        result.errorNumber = c.number;
        EXPECT_EQ(collectionResultText(result), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST(ScriptCollectionReportTest, SummaryAndSuccess)
{
    ScriptCollectionExecutionReport report;
    EXPECT_EQ(report.summaryText(), QString());
    EXPECT_TRUE(report.allSucceeded());

    ScriptExecutionResult first = resultWith(ScriptExecutionStatus::completed);
    first.sourceResultDescription = QStringLiteral("1");
    report.entries = {{QStringLiteral("Setup/01-prepare.scpt"), first},
        {QStringLiteral("b.scpt"), resultWith(ScriptExecutionStatus::completed)}};
    EXPECT_EQ(report.entries[0].displayText(), QStringLiteral("Setup/01-prepare.scpt\n1"));
    EXPECT_EQ(report.summaryText(),
        QStringLiteral("Setup/01-prepare.scpt\n1\n\nb.scpt\nScript completed without a result."));
    EXPECT_TRUE(report.allSucceeded());
    report.entries.append({QStringLiteral("c.scpt"), resultWith(ScriptExecutionStatus::timedOut)});
    EXPECT_FALSE(report.allSucceeded());
}

TEST(ScriptCollectionReportTest, JsonRoundTripAndFailures)
{
    ScriptCollectionExecutionReport report;
    report.mode = ScriptCollectionExecutionMode::interactively;
    report.directoryPath = QStringLiteral("/Scripts/My Collection");
    report.startedAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0, 0, 250), QTimeZone::utc());
    report.completedAt = report.startedAt.addSecs(5);
    report.entries = {{QStringLiteral("a.scpt"), resultWith(ScriptExecutionStatus::failed)}};

    const auto json = report.toJson(DateForm::referenceSeconds);
    ASSERT_TRUE(json.ok());
    EXPECT_EQ(json->keys(),
        (QStringList {QStringLiteral("completedAt"), QStringLiteral("directoryPath"),
            QStringLiteral("entries"), QStringLiteral("mode"), QStringLiteral("schemaVersion"),
            QStringLiteral("startedAt")}));
    EXPECT_EQ(json->value(QStringLiteral("mode")).toString(), QStringLiteral("interactively"));
    EXPECT_EQ(json->value(QStringLiteral("schemaVersion")).toInteger(), 1);

    const auto decoded = ScriptCollectionExecutionReport::fromJson(*json, DateForm::referenceSeconds);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->mode, report.mode);
    EXPECT_EQ(decoded->directoryPath, report.directoryPath);
    EXPECT_EQ(decoded->startedAt, report.startedAt);
    ASSERT_EQ(decoded->entries.size(), 1);
    EXPECT_EQ(decoded->entries[0].result, report.entries[0].result);

    QJsonObject withoutEntries = *json;
    withoutEntries.remove(QStringLiteral("entries"));
    EXPECT_FALSE(ScriptCollectionExecutionReport::fromJson(withoutEntries, DateForm::referenceSeconds).ok());
    QJsonObject capitalMode = *json;
    capitalMode.insert(QStringLiteral("mode"), QStringLiteral("Interactively"));
    EXPECT_FALSE(ScriptCollectionExecutionReport::fromJson(capitalMode, DateForm::referenceSeconds).ok());
    QJsonObject badEntry = *json;
    badEntry.insert(
        QStringLiteral("entries"), QJsonArray {QJsonObject {{QStringLiteral("relativePath"), 1}}});
    EXPECT_FALSE(ScriptCollectionExecutionReport::fromJson(badEntry, DateForm::referenceSeconds).ok());
}

} // namespace
} // namespace lumarel::vantrel
