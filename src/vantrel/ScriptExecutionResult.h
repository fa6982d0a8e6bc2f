#pragma once

#include "platform/Result.h"
#include "vantrel/JsonCoding.h"
#include "vantrel/ScriptExecutionStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace lumarel::vantrel {

// Where in the script's source an error lies, in characters.
struct ScriptSourceRange
{
    qint64 location = 0;
    qint64 length = 0;

    bool operator==(const ScriptSourceRange&) const = default;
};

// How one run ended. A script that fails is a result with a status and error fields, never an error.
struct ScriptExecutionResult
{
    QUuid requestID;
    ScriptExecutionStatus status = ScriptExecutionStatus::completed;
    std::optional<QString> sourceResultDescription;
    std::optional<QString> rawResultDescription;
    std::optional<qint64> errorNumber;
    std::optional<QString> errorMessage;
    std::optional<QString> errorBriefMessage;
    std::optional<ScriptSourceRange> errorRange;
    // completedAt minus startedAt, as the producer computed it.
    double executionDuration = 0;
    QDateTime startedAt;
    QDateTime completedAt;

    // A run that the package stopped or could not start: the message alone, the duration unclamped.
    static ScriptExecutionResult makeFailure(const QUuid& requestID, ScriptExecutionStatus status,
        const QString& message, const QDateTime& startedAt, const QDateTime& completedAt);

    // Fails for a duration that is not a finite number. With `large`, long texts stand there as
    // placeholders (written by its spliceInto).
    Result<QJsonObject> toJson(DateForm dates, LargeJsonTexts* large = nullptr) const;
    static Result<ScriptExecutionResult> fromJson(const QJsonObject& object, DateForm dates);

    bool operator==(const ScriptExecutionResult&) const = default;
};

// The largest result file the helper writes and the host reads. The helper replaces a result that
// encodes larger with a failure that says so, so a result it wrote is always read whole.
inline constexpr qint64 resultFileLimit = 256LL * 1024 * 1024;

// The message of a result that would pass the limit; `bytes` is its size when known, else it stopped
// being counted at the limit.
QString resultTooLargeMessage(std::optional<qint64> bytes);

// The helper's result-file form: pretty-printed, sorted keys, dates as seconds since 2001, "/" escaped.
Result<QByteArray> encodeResultFile(const ScriptExecutionResult& result);
Result<ScriptExecutionResult> decodeResultFile(const QByteArray& bytes);

} // namespace lumarel::vantrel
