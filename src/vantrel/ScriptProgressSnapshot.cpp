#include "vantrel/ScriptProgressSnapshot.h"

#include "vantrel/JsonCoding.h"

#include <algorithm>

namespace lumarel::vantrel {

double ScriptProgressSnapshot::fractionCompleted() const
{
    if (totalSteps < 1)
        return 0;
    return std::clamp(double(completedSteps) / double(totalSteps), 0.0, 1.0);
}

QJsonObject ScriptProgressSnapshot::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("requestID"), uuidText(requestID));
    object.insert(QStringLiteral("totalSteps"), totalSteps);
    object.insert(QStringLiteral("completedSteps"), completedSteps);
    if (progressDescription)
        object.insert(QStringLiteral("progressDescription"), *progressDescription);
    if (additionalDescription)
        object.insert(QStringLiteral("additionalDescription"), *additionalDescription);
    object.insert(QStringLiteral("updatedAt"), encodeDate(updatedAt, DateForm::referenceSeconds));
    return object;
}

Result<ScriptProgressSnapshot> ScriptProgressSnapshot::fromJson(const QJsonObject& object)
{
    JsonReader reader(object, QStringLiteral("progress"));
    ScriptProgressSnapshot snapshot;
    const auto id = reader.uuid(QStringLiteral("requestID"));
    const auto total = reader.integer(QStringLiteral("totalSteps"));
    const auto completed = reader.integer(QStringLiteral("completedSteps"));
    snapshot.progressDescription = reader.optionalString(QStringLiteral("progressDescription"));
    snapshot.additionalDescription = reader.optionalString(QStringLiteral("additionalDescription"));
    const auto updatedAt = reader.date(QStringLiteral("updatedAt"), DateForm::referenceSeconds);
    if (!reader.ok())
        return fail(reader.error());
    snapshot.requestID = *id;
    snapshot.totalSteps = *total;
    snapshot.completedSteps = *completed;
    snapshot.updatedAt = *updatedAt;
    return snapshot;
}

QByteArray encodeProgressFile(const ScriptProgressSnapshot& snapshot)
{
    return serializeJson(snapshot.toJson(), {JsonLayout::compact, true});
}

Result<ScriptProgressSnapshot> decodeProgressFile(const QByteArray& bytes)
{
    const auto object = parseJsonObject(bytes);
    if (!object)
        return fail(object.error());
    return ScriptProgressSnapshot::fromJson(*object);
}

} // namespace lumarel::vantrel
