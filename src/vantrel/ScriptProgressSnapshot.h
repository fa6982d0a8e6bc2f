#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel::vantrel {

// One progress report of a running script.
struct ScriptProgressSnapshot
{
    QUuid requestID;
    qint64 totalSteps = 0;
    qint64 completedSteps = 0;
    std::optional<QString> progressDescription;
    std::optional<QString> additionalDescription;
    QDateTime updatedAt;

    bool isIndeterminate() const { return totalSteps < 0 || completedSteps < 0; }
    // completed / total clamped into 0…1; 0 while there is no total.
    double fractionCompleted() const;

    // Dates as seconds since 2001-01-01, the helper protocol's form.
    QJsonObject toJson() const;
    static Result<ScriptProgressSnapshot> fromJson(const QJsonObject& object);

    bool operator==(const ScriptProgressSnapshot&) const = default;
};

// The progress file's form: compact, sorted keys, "/" escaped.
QByteArray encodeProgressFile(const ScriptProgressSnapshot& snapshot);
Result<ScriptProgressSnapshot> decodeProgressFile(const QByteArray& bytes);

} // namespace lumarel::vantrel
