#include "vantrel/CompatibilitySuiteSummary.h"

#include "vantrel/JsonCoding.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>

namespace lumarel::vantrel {

namespace {

const QString dash = QStringLiteral(" \u2014 ");

template <typename T>
void insertOptional(QJsonObject& object, const QString& key, const std::optional<T>& value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace

CompatibilitySuiteSummaryEntry CompatibilitySuiteSummaryEntry::make(QString relativePath,
    std::optional<QString> expectedDescription, const std::optional<CompatibilityTestResult>& result)
{
    CompatibilitySuiteSummaryEntry entry;
    entry.relativePath = std::move(relativePath);
    entry.expectedDescription = std::move(expectedDescription);
    if (result) {
        entry.state = result->state;
        entry.observedStatus = result->observedStatus;
        entry.errorNumber = result->errorNumber;
        entry.message = result->message;
        entry.duration = result->duration;
    }
    return entry;
}

QString CompatibilitySuiteSummaryEntry::reportLine() const
{
    QString line = QLatin1Char('[') + (state ? storedText(*state).toUpper() : QStringLiteral("NOT RUN"))
        + QStringLiteral("] ") + relativePath;
    if (expectedDescription)
        line += dash + QStringLiteral("expected: ") + *expectedDescription;
    if (observedStatus)
        line += dash + QStringLiteral("observed: ") + displayTitle(*observedStatus);
    if (errorNumber)
        line += QStringLiteral(" (") + QString::number(*errorNumber) + QLatin1Char(')');
    if (message && !message->isEmpty())
        line += dash + *message;
    if (duration)
        line += dash + QLocale().toString(*duration, 'f', 3) + QStringLiteral(" s");
    return line;
}

Result<QJsonObject> CompatibilitySuiteSummaryEntry::toJson() const
{
    if (duration && !std::isfinite(*duration))
        return fail(QStringLiteral("summary entry: the duration is not a finite number"));
    QJsonObject object {{QStringLiteral("relativePath"), relativePath}};
    insertOptional(object, QStringLiteral("expectedDescription"), expectedDescription);
    if (state)
        object.insert(QStringLiteral("state"), storedText(*state));
    if (observedStatus)
        object.insert(QStringLiteral("observedStatus"), storedText(*observedStatus));
    insertOptional(object, QStringLiteral("errorNumber"), errorNumber);
    insertOptional(object, QStringLiteral("message"), message);
    insertOptional(object, QStringLiteral("duration"), duration);
    return object;
}

Result<CompatibilitySuiteSummaryEntry> CompatibilitySuiteSummaryEntry::fromJson(const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("summary entry"));
    CompatibilitySuiteSummaryEntry entry;
    const auto path = reader.string(QStringLiteral("relativePath"));
    entry.expectedDescription = reader.optionalString(QStringLiteral("expectedDescription"));
    const auto stateText = reader.optionalString(QStringLiteral("state"));
    const auto statusText = reader.optionalString(QStringLiteral("observedStatus"));
    entry.errorNumber = reader.optionalInteger(QStringLiteral("errorNumber"));
    entry.message = reader.optionalString(QStringLiteral("message"));
    entry.duration = reader.optionalNumber(QStringLiteral("duration"));
    if (stateText) {
        entry.state = compatibilityTestRunStateFromText(*stateText);
        if (!entry.state)
            reader.fail(QStringLiteral("\"state\" is not a state"));
    }
    if (statusText) {
        entry.observedStatus = scriptExecutionStatusFromText(*statusText);
        if (!entry.observedStatus)
            reader.fail(QStringLiteral("\"observedStatus\" is not a status"));
    }
    if (!reader.ok())
        return fail(reader.error());
    entry.relativePath = *path;
    return entry;
}

QString CompatibilitySuiteDeferredTest::reportLine() const
{
    return QLatin1Char('[') + disposition.toUpper() + QStringLiteral("] ") + relativePath + dash
        + reason.value_or(QString());
}

QJsonObject CompatibilitySuiteDeferredTest::toJson() const
{
    QJsonObject object {
        {QStringLiteral("relativePath"), relativePath}, {QStringLiteral("disposition"), disposition}};
    insertOptional(object, QStringLiteral("reason"), reason);
    return object;
}

Result<CompatibilitySuiteDeferredTest> CompatibilitySuiteDeferredTest::fromJson(const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("deferred test"));
    const auto path = reader.string(QStringLiteral("relativePath"));
    const auto disposition = reader.string(QStringLiteral("disposition"));
    const auto reason = reader.optionalString(QStringLiteral("reason"));
    if (!reader.ok())
        return fail(reader.error());
    return CompatibilitySuiteDeferredTest {*path, *disposition, reason};
}

CompatibilitySuiteSummary CompatibilitySuiteSummary::make(qint64 schemaVersion, QString suiteName,
    QDateTime generatedAt, std::optional<QDateTime> startedAt, std::optional<QDateTime> completedAt,
    const ScriptRunnerHostConfiguration& configuration, QString engineDescription,
    const QList<CompatibilityTestDefinition>& automaticTests,
    const QHash<QString, CompatibilityTestResult>& results,
    const QList<CompatibilityTestDefinition>& deferredTests)
{
    CompatibilitySuiteSummary summary;
    summary.schemaVersion = schemaVersion;
    summary.suiteName = std::move(suiteName);
    summary.generatedAt = std::move(generatedAt);
    summary.startedAt = std::move(startedAt);
    summary.completedAt = std::move(completedAt);
    summary.host = configuration.host;
    summary.environment = configuration.environment;
    summary.engineDescription = std::move(engineDescription);
    if (configuration.logURL)
        summary.executionLogPath = configuration.logURL->toLocalFile();
    summary.automaticTestCount = automaticTests.size();
    for (const CompatibilityTestDefinition& test : automaticTests) {
        std::optional<QString> expected;
        if (test.expectedOutcome) {
            summary.contentAssertionCount += test.expectedOutcome->assertions.size();
            expected = test.expectedOutcome->expectedDescription();
        }
        const auto found = results.constFind(test.relativePath);
        std::optional<CompatibilityTestResult> result;
        if (found != results.cend()) {
            result = *found;
            // Only the tests of this summary count: the counts must agree with its entries.
            if (found->state == CompatibilityTestRunState::passed)
                ++summary.passedCount;
            else if (found->state == CompatibilityTestRunState::failed)
                ++summary.failedCount;
        }
        summary.entries.append(CompatibilitySuiteSummaryEntry::make(test.relativePath, expected, result));
    }
    for (const CompatibilityTestDefinition& test : deferredTests) {
        summary.deferredTests.append(CompatibilitySuiteDeferredTest {
            test.relativePath, test.disposition.displayTitle(), test.disposition.reason()});
    }
    return summary;
}

Result<QJsonObject> CompatibilitySuiteSummary::toJson() const
{
    QJsonArray entryArray;
    for (const CompatibilitySuiteSummaryEntry& entry : entries) {
        const auto object = entry.toJson();
        if (!object)
            return fail(object.error());
        entryArray.append(*object);
    }
    QJsonArray deferredArray;
    for (const CompatibilitySuiteDeferredTest& test : deferredTests)
        deferredArray.append(test.toJson());
    QJsonObject object {
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("suiteName"), suiteName},
        {QStringLiteral("generatedAt"), encodeDate(generatedAt, DateForm::iso8601)},
        {QStringLiteral("host"), host.toJson()},
        {QStringLiteral("environment"), environment.toJson()},
        {QStringLiteral("engineDescription"), engineDescription},
        {QStringLiteral("automaticTestCount"), automaticTestCount},
        {QStringLiteral("contentAssertionCount"), contentAssertionCount},
        {QStringLiteral("passedCount"), passedCount},
        {QStringLiteral("failedCount"), failedCount},
        {QStringLiteral("entries"), entryArray},
        {QStringLiteral("deferredTests"), deferredArray},
    };
    if (startedAt)
        object.insert(QStringLiteral("startedAt"), encodeDate(*startedAt, DateForm::iso8601));
    if (completedAt)
        object.insert(QStringLiteral("completedAt"), encodeDate(*completedAt, DateForm::iso8601));
    insertOptional(object, QStringLiteral("executionLogPath"), executionLogPath);
    return object;
}

Result<CompatibilitySuiteSummary> CompatibilitySuiteSummary::fromJson(const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("summary"));
    CompatibilitySuiteSummary summary;
    const auto version = reader.integer(QStringLiteral("schemaVersion"));
    const auto name = reader.string(QStringLiteral("suiteName"));
    const auto generated = reader.date(QStringLiteral("generatedAt"), DateForm::iso8601);
    summary.startedAt = reader.optionalDate(QStringLiteral("startedAt"), DateForm::iso8601);
    summary.completedAt = reader.optionalDate(QStringLiteral("completedAt"), DateForm::iso8601);
    const auto hostObject = reader.object(QStringLiteral("host"));
    const auto environmentObject = reader.object(QStringLiteral("environment"));
    const auto engine = reader.string(QStringLiteral("engineDescription"));
    summary.executionLogPath = reader.optionalString(QStringLiteral("executionLogPath"));
    const auto automatic = reader.integer(QStringLiteral("automaticTestCount"));
    const auto assertions = reader.integer(QStringLiteral("contentAssertionCount"));
    const auto passed = reader.integer(QStringLiteral("passedCount"));
    const auto failed = reader.integer(QStringLiteral("failedCount"));
    const auto entryArray = reader.array(QStringLiteral("entries"));
    const auto deferredArray = reader.array(QStringLiteral("deferredTests"));
    if (!reader.ok())
        return fail(reader.error());
    const auto hostValue = ScriptExecutionLogEntry::Host::fromJson(*hostObject);
    if (!hostValue)
        return fail(hostValue.error());
    const auto environmentValue = ScriptExecutionLogEntry::Environment::fromJson(*environmentObject);
    if (!environmentValue)
        return fail(environmentValue.error());
    for (const QJsonValue& value : *entryArray) {
        const auto entry = CompatibilitySuiteSummaryEntry::fromJson(value.toObject());
        if (!value.isObject() || !entry)
            return fail(QStringLiteral("summary: an entry cannot be read"));
        summary.entries.append(*entry);
    }
    for (const QJsonValue& value : *deferredArray) {
        const auto test = CompatibilitySuiteDeferredTest::fromJson(value.toObject());
        if (!value.isObject() || !test)
            return fail(QStringLiteral("summary: a deferred test cannot be read"));
        summary.deferredTests.append(*test);
    }
    summary.schemaVersion = *version;
    summary.suiteName = *name;
    summary.generatedAt = *generated;
    summary.host = *hostValue;
    summary.environment = *environmentValue;
    summary.engineDescription = *engine;
    summary.automaticTestCount = *automatic;
    summary.contentAssertionCount = *assertions;
    summary.passedCount = *passed;
    summary.failedCount = *failed;
    return summary;
}

Result<QByteArray> CompatibilitySuiteSummary::jsonData(bool prettyPrinted) const
{
    const auto object = toJson();
    if (!object)
        return fail(object.error());
    return serializeJson(*object, {prettyPrinted ? JsonLayout::pretty : JsonLayout::compact, false});
}

QString CompatibilitySuiteSummary::textReport() const
{
    const QString unknown = QStringLiteral("Unknown");
    QStringList lines {
        suiteName,
        QStringLiteral("Version: ") + host.version.value_or(unknown) + QStringLiteral(" (")
            + host.build.value_or(unknown) + QLatin1Char(')'),
        QStringLiteral("Generated: ") + iso8601Text(generatedAt),
        QStringLiteral("Started: ") + (startedAt ? iso8601Text(*startedAt) : QStringLiteral("Not recorded")),
        QStringLiteral("Completed: ")
            + (completedAt ? iso8601Text(*completedAt) : QStringLiteral("Not completed")),
        QStringLiteral("Engine: ") + engineDescription,
        QStringLiteral("Isolation: ") + environment.isolation,
        QStringLiteral("Sandbox: ")
            + (environment.isSandboxed ? QStringLiteral("enabled") : QStringLiteral("disabled")),
        QStringLiteral("macOS: ") + environment.operatingSystem,
        QStringLiteral("Architecture: ") + environment.architecture,
        QStringLiteral("Execution log: ") + executionLogPath.value_or(QStringLiteral("Not configured")),
        QStringLiteral("Automatic tests: ") + QString::number(automaticTestCount),
        QStringLiteral("Content assertions: ") + QString::number(contentAssertionCount),
        QStringLiteral("Passed: ") + QString::number(passedCount),
        QStringLiteral("Failed: ") + QString::number(failedCount),
        QString(),
    };
    for (const CompatibilitySuiteSummaryEntry& entry : entries)
        lines.append(entry.reportLine());
    lines.append(QString());
    lines.append(QStringLiteral("Manual and optional tests not run automatically:"));
    for (const CompatibilitySuiteDeferredTest& test : deferredTests)
        lines.append(test.reportLine());
    return lines.join(QLatin1Char('\n'));
}

} // namespace lumarel::vantrel
