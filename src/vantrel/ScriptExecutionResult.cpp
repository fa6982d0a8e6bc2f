/*
 * Converts the result of one run to and from JSON, and to and from the bytes of the result file.
 * In the file form long texts take their own path: a LargeJsonTexts keeps them while the object is
 * built and serialized, then splices them in, and decoding takes them out before parsing and
 * restores them afterwards. The JSON does not record its date form, so toJson() and fromJson()
 * must be given the same one.
 */
#include "vantrel/ScriptExecutionResult.h"

#include <cmath>

namespace lumarel::vantrel {

ScriptExecutionResult ScriptExecutionResult::makeFailure(const QUuid& requestID, ScriptExecutionStatus status,
    const QString& message, const QDateTime& startedAt, const QDateTime& completedAt)
{
    ScriptExecutionResult result;
    result.requestID = requestID;
    result.status = status;
    result.errorMessage = message;
    // Milliseconds become seconds: 1500 gives 1.5, and -200 gives -0.2 when completedAt is the
    // earlier time. With an invalid time msecsTo() gives 0, so the duration is still finite and
    // toJson() accepts it.
    result.executionDuration = double(startedAt.msecsTo(completedAt)) / 1000.0;
    result.startedAt = startedAt;
    result.completedAt = completedAt;
    return result;
}

Result<QJsonObject> ScriptExecutionResult::toJson(DateForm dates, LargeJsonTexts* large) const
{
    // JSON cannot express NaN or infinity, so such a duration is refused before anything is built.
    if (!std::isfinite(executionDuration))
        return fail(QStringLiteral("result: the duration is not a finite number"));
    // With `large` the object may hold placeholders, so it is complete only once that same `large`
    // has spliced the serialized bytes.
    auto text = [large](const QString& value) { return large ? large->keep(value) : value; };
    QJsonObject object;
    object.insert(QStringLiteral("requestID"), uuidText(requestID));
    object.insert(QStringLiteral("status"), storedText(status));
    // An absent optional field gets no key at all, which keeps an absent text distinct from an
    // empty one.
    if (sourceResultDescription)
        object.insert(QStringLiteral("sourceResultDescription"), text(*sourceResultDescription));
    if (rawResultDescription)
        object.insert(QStringLiteral("rawResultDescription"), text(*rawResultDescription));
    if (errorNumber)
        object.insert(QStringLiteral("errorNumber"), *errorNumber);
    if (errorMessage)
        object.insert(QStringLiteral("errorMessage"), text(*errorMessage));
    if (errorBriefMessage)
        object.insert(QStringLiteral("errorBriefMessage"), text(*errorBriefMessage));
    if (errorRange)
        object.insert(QStringLiteral("errorRange"),
            QJsonObject {{QStringLiteral("location"), errorRange->location},
                {QStringLiteral("length"), errorRange->length}});
    object.insert(QStringLiteral("executionDuration"), executionDuration);
    object.insert(QStringLiteral("startedAt"), encodeDate(startedAt, dates));
    object.insert(QStringLiteral("completedAt"), encodeDate(completedAt, dates));
    return object;
}

Result<ScriptExecutionResult> ScriptExecutionResult::fromJson(const QJsonObject& object, DateForm dates)
{
    JsonReader reader(object, QStringLiteral("result"));
    ScriptExecutionResult result;
    const auto id = reader.uuid(QStringLiteral("requestID"));
    const auto status = reader.string(QStringLiteral("status"));
    result.sourceResultDescription = reader.optionalString(QStringLiteral("sourceResultDescription"));
    result.rawResultDescription = reader.optionalString(QStringLiteral("rawResultDescription"));
    result.errorNumber = reader.optionalInteger(QStringLiteral("errorNumber"));
    result.errorMessage = reader.optionalString(QStringLiteral("errorMessage"));
    result.errorBriefMessage = reader.optionalString(QStringLiteral("errorBriefMessage"));
    const auto range = reader.optionalObject(QStringLiteral("errorRange"));
    const auto duration = reader.number(QStringLiteral("executionDuration"));
    const auto startedAt = reader.date(QStringLiteral("startedAt"), dates);
    const auto completedAt = reader.date(QStringLiteral("completedAt"), dates);
    // An unknown status goes through the same reader as a missing or mistyped field, so the one
    // ok() check below covers them all and the second lookup of the status cannot come back empty.
    if (status && !scriptExecutionStatusFromText(*status))
        reader.fail(QStringLiteral("\"status\" is not a status"));
    // A range needs both numbers. The inner reader's error is handed to the outer one, so a broken
    // range fails the whole result instead of being dropped.
    if (range) {
        JsonReader rangeReader(*range, QStringLiteral("errorRange"));
        const auto location = rangeReader.integer(QStringLiteral("location"));
        const auto length = rangeReader.integer(QStringLiteral("length"));
        if (!rangeReader.ok())
            reader.fail(rangeReader.error());
        else
            result.errorRange = ScriptSourceRange {*location, *length};
    }
    if (!reader.ok())
        return fail(reader.error());
    result.requestID = *id;
    result.status = *scriptExecutionStatusFromText(*status);
    result.executionDuration = *duration;
    result.startedAt = *startedAt;
    result.completedAt = *completedAt;
    return result;
}

QString resultTooLargeMessage(std::optional<qint64> bytes)
{
    constexpr qint64 megabyte = 1024 * 1024;
    // Rounds up, so that a size just over the limit does not read as the limit itself: 256 MB plus
    // one byte is shown as 257 MB.
    const QString size = bytes ? QStringLiteral("%1 MB").arg((*bytes + megabyte - 1) / megabyte)
                               : QStringLiteral("more than %1 MB").arg(resultFileLimit / megabyte);
    return QStringLiteral("The script's result is too large to return (%1; at most %2 MB are returned).")
        .arg(size)
        .arg(resultFileLimit / megabyte);
}

Result<QByteArray> encodeResultFile(const ScriptExecutionResult& result)
{
    LargeJsonTexts large;
    const auto object = result.toJson(DateForm::referenceSeconds, &large);
    if (!object)
        return fail(object.error());
    // Splicing works on serialized bytes and so comes last; the texts that `large` kept do not
    // pass through the serializer.
    return large.spliceInto(serializeJson(*object, {JsonLayout::pretty, true}), true);
}

Result<ScriptExecutionResult> decodeResultFile(const QByteArray& bytes)
{
    LargeJsonTexts large;
    const auto small = large.takeOutOf(bytes);
    if (!small)
        return fail(small.error());
    const auto object = parseJsonObject(*small);
    if (!object)
        return fail(object.error());
    auto result = ScriptExecutionResult::fromJson(*object, DateForm::referenceSeconds);
    if (!result)
        return result;
    // These are the four fields that toJson() passes through keep(). A further long text has to be
    // added in both places, or its placeholder would be left in the decoded result.
    for (std::optional<QString>* text : {&result->sourceResultDescription, &result->rawResultDescription,
             &result->errorMessage, &result->errorBriefMessage})
        large.restore(*text);
    return result;
}

} // namespace lumarel::vantrel
