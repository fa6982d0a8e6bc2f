#include "vantrel/ScriptCollectionExecutionReport.h"

#include <QJsonArray>

namespace lumarel::vantrel {

QString storedText(ScriptCollectionExecutionMode mode)
{
    return mode == ScriptCollectionExecutionMode::interactively ? QStringLiteral("interactively")
                                                                : QStringLiteral("automatically");
}

std::optional<ScriptCollectionExecutionMode> scriptCollectionExecutionModeFromText(const QString& text)
{
    if (text == QLatin1String("automatically"))
        return ScriptCollectionExecutionMode::automatically;
    if (text == QLatin1String("interactively"))
        return ScriptCollectionExecutionMode::interactively;
    return std::nullopt;
}

QString collectionResultText(const ScriptExecutionResult& result)
{
    if (result.status == ScriptExecutionStatus::completed) {
        if (result.sourceResultDescription)
            return *result.sourceResultDescription;
        if (result.rawResultDescription)
            return *result.rawResultDescription;
        return QStringLiteral("Script completed without a result.");
    }
    QStringList lines {displayTitle(result.status)};
    if (result.errorMessage)
        lines.append(*result.errorMessage);
    else if (result.errorBriefMessage)
        lines.append(*result.errorBriefMessage);
    if (result.errorNumber)
        lines.append(QStringLiteral("Error number: ") + QString::number(*result.errorNumber));
    return lines.join(QLatin1Char('\n'));
}

QString ScriptCollectionEntryResult::displayText() const
{
    return relativePath + QLatin1Char('\n') + collectionResultText(result);
}

Result<QJsonObject> ScriptCollectionEntryResult::toJson(DateForm dates) const
{
    const auto resultObject = result.toJson(dates);
    if (!resultObject)
        return fail(resultObject.error());
    return QJsonObject {
        {QStringLiteral("relativePath"), relativePath}, {QStringLiteral("result"), *resultObject}};
}

Result<ScriptCollectionEntryResult> ScriptCollectionEntryResult::fromJson(
    const QJsonObject& object, DateForm dates)
{
    JsonReader reader(object, QStringLiteral("collection entry"));
    const auto path = reader.string(QStringLiteral("relativePath"));
    const auto resultObject = reader.object(QStringLiteral("result"));
    if (!reader.ok())
        return fail(reader.error());
    const auto result = ScriptExecutionResult::fromJson(*resultObject, dates);
    if (!result)
        return fail(result.error());
    return ScriptCollectionEntryResult {*path, *result};
}

QString ScriptCollectionExecutionReport::summaryText() const
{
    QStringList texts;
    for (const ScriptCollectionEntryResult& entry : entries)
        texts.append(entry.displayText());
    return texts.join(QStringLiteral("\n\n"));
}

bool ScriptCollectionExecutionReport::allSucceeded() const
{
    return std::all_of(entries.cbegin(), entries.cend(), [](const ScriptCollectionEntryResult& entry) {
        return entry.result.status == ScriptExecutionStatus::completed;
    });
}

Result<QJsonObject> ScriptCollectionExecutionReport::toJson(DateForm dates) const
{
    QJsonArray entryArray;
    for (const ScriptCollectionEntryResult& entry : entries) {
        const auto object = entry.toJson(dates);
        if (!object)
            return fail(object.error());
        entryArray.append(*object);
    }
    return QJsonObject {
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("mode"), storedText(mode)},
        {QStringLiteral("directoryPath"), directoryPath},
        {QStringLiteral("startedAt"), encodeDate(startedAt, dates)},
        {QStringLiteral("completedAt"), encodeDate(completedAt, dates)},
        {QStringLiteral("entries"), entryArray},
    };
}

Result<ScriptCollectionExecutionReport> ScriptCollectionExecutionReport::fromJson(
    const QJsonObject& object, DateForm dates)
{
    JsonReader reader(object, QStringLiteral("collection report"));
    const auto version = reader.integer(QStringLiteral("schemaVersion"));
    const auto modeText = reader.string(QStringLiteral("mode"));
    const auto path = reader.string(QStringLiteral("directoryPath"));
    const auto startedAt = reader.date(QStringLiteral("startedAt"), dates);
    const auto completedAt = reader.date(QStringLiteral("completedAt"), dates);
    const auto entryArray = reader.array(QStringLiteral("entries"));
    if (modeText && !scriptCollectionExecutionModeFromText(*modeText))
        reader.fail(QStringLiteral("\"mode\" is not a mode"));
    if (!reader.ok())
        return fail(reader.error());
    ScriptCollectionExecutionReport report;
    for (const QJsonValue& value : *entryArray) {
        if (!value.isObject())
            return fail(QStringLiteral("collection report: an entry is not an object"));
        const auto entry = ScriptCollectionEntryResult::fromJson(value.toObject(), dates);
        if (!entry)
            return fail(entry.error());
        report.entries.append(*entry);
    }
    report.schemaVersion = *version;
    report.mode = *scriptCollectionExecutionModeFromText(*modeText);
    report.directoryPath = *path;
    report.startedAt = *startedAt;
    report.completedAt = *completedAt;
    return report;
}

} // namespace lumarel::vantrel
