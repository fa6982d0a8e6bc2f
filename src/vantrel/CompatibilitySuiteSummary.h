#pragma once

#include "platform/Result.h"
#include "vantrel/CompatibilityTestDefinition.h"
#include "vantrel/ScriptExecutionLogEntry.h"
#include "vantrel/ScriptRunnerHostConfiguration.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lumarel::vantrel {

// One automatic test in a summary.
struct CompatibilitySuiteSummaryEntry
{
    QString relativePath;
    std::optional<QString> expectedDescription;
    std::optional<CompatibilityTestRunState> state;
    std::optional<ScriptExecutionStatus> observedStatus;
    std::optional<qint64> errorNumber;
    std::optional<QString> message;
    std::optional<double> duration;

    // Copies the result's fields, or leaves them all absent without one.
    static CompatibilitySuiteSummaryEntry make(QString relativePath,
        std::optional<QString> expectedDescription, const std::optional<CompatibilityTestResult>& result);

    // "[PASSED] path — expected: … — observed: … (number) — message — 1.500 s".
    QString reportLine() const;

    Result<QJsonObject> toJson() const;
    static Result<CompatibilitySuiteSummaryEntry> fromJson(const QJsonObject& object);
};

// One test that the suite does not run by itself.
struct CompatibilitySuiteDeferredTest
{
    QString relativePath;
    // "Manual", "Optional" or "Automatic".
    QString disposition;
    std::optional<QString> reason;

    QString reportLine() const;

    QJsonObject toJson() const;
    static Result<CompatibilitySuiteDeferredTest> fromJson(const QJsonObject& object);
};

// A self-contained record of a suite run, as JSON and as a text report.
struct CompatibilitySuiteSummary
{
    qint64 schemaVersion = 1;
    QString suiteName;
    QDateTime generatedAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    ScriptExecutionLogEntry::Host host;
    ScriptExecutionLogEntry::Environment environment;
    QString engineDescription;
    std::optional<QString> executionLogPath;
    qint64 automaticTestCount = 0;
    qint64 contentAssertionCount = 0;
    qint64 passedCount = 0;
    qint64 failedCount = 0;
    QList<CompatibilitySuiteSummaryEntry> entries;
    QList<CompatibilitySuiteDeferredTest> deferredTests;

    // Passes and failures are counted over the given automatic tests only: a result stored under
    // another path has no entry and counts for nothing.
    static CompatibilitySuiteSummary make(qint64 schemaVersion, QString suiteName, QDateTime generatedAt,
        std::optional<QDateTime> startedAt, std::optional<QDateTime> completedAt,
        const ScriptRunnerHostConfiguration& configuration, QString engineDescription,
        const QList<CompatibilityTestDefinition>& automaticTests,
        const QHash<QString, CompatibilityTestResult>& results,
        const QList<CompatibilityTestDefinition>& deferredTests);

    // Sorted keys, ISO-8601 dates, plain slashes; indented when `prettyPrinted`.
    Result<QByteArray> jsonData(bool prettyPrinted) const;
    QString textReport() const;

    Result<QJsonObject> toJson() const;
    static Result<CompatibilitySuiteSummary> fromJson(const QJsonObject& object);
};

} // namespace lumarel::vantrel
