#pragma once

#include "platform/Result.h"
#include "vantrel/JsonCoding.h"
#include "vantrel/ScriptExecutionResult.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lumarel::vantrel {

enum class ScriptCollectionExecutionMode
{
    automatically,
    interactively,
};

QString storedText(ScriptCollectionExecutionMode mode);
std::optional<ScriptCollectionExecutionMode> scriptCollectionExecutionModeFromText(const QString& text);

// The text of one run's result: the returned value of a completed run, else the status title, the
// error message and the error number, one per line.
QString collectionResultText(const ScriptExecutionResult& result);

// One script run of a collection.
struct ScriptCollectionEntryResult
{
    QString relativePath;
    ScriptExecutionResult result;

    // The relative path, a line feed and the result's text.
    QString displayText() const;

    Result<QJsonObject> toJson(DateForm dates) const;
    static Result<ScriptCollectionEntryResult> fromJson(const QJsonObject& object, DateForm dates);
};

// How a collection run went, one entry per script run (a script run again has one entry per run).
struct ScriptCollectionExecutionReport
{
    qint64 schemaVersion = 1;
    ScriptCollectionExecutionMode mode = ScriptCollectionExecutionMode::automatically;
    // The folder's plain path, as the caller gave it.
    QString directoryPath;
    QDateTime startedAt;
    QDateTime completedAt;
    QList<ScriptCollectionEntryResult> entries;

    // The entries' display texts with a blank line between them; empty without entries.
    QString summaryText() const;
    // Every entry completed (true without entries).
    bool allSucceeded() const;

    Result<QJsonObject> toJson(DateForm dates) const;
    static Result<ScriptCollectionExecutionReport> fromJson(const QJsonObject& object, DateForm dates);
};

} // namespace lumarel::vantrel
