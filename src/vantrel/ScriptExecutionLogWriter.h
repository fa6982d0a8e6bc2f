#pragma once

#include "platform/Result.h"
#include "vantrel/ScriptExecutionLogEntry.h"
#include "vantrel/ScriptExecutionResult.h"

#include <QMutex>
#include <QString>

namespace lumarel::vantrel {

// Appends one JSON line per run to the execution log, one call at a time. Keeps no file open between
// calls, so the file can be read or moved meanwhile. The log is the whole record of the runs: it is never
// rewritten, truncated or rotated.
class ScriptExecutionLogWriter
{
public:
    struct Limits
    {
        // Result texts and paths longer than this many characters are cut, ending with "…". By default
        // no result the host reads is cut: the log keeps what the result holds.
        qsizetype maxFieldLength = resultFileLimit;
    };

    explicit ScriptExecutionLogWriter(QString filePath);
    ScriptExecutionLogWriter(QString filePath, Limits limits);
    ScriptExecutionLogWriter(const ScriptExecutionLogWriter&) = delete;
    ScriptExecutionLogWriter& operator=(const ScriptExecutionLogWriter&) = delete;

    const QString& filePath() const { return m_filePath; }

    // Creates the folder and the file (owner-only) when missing; writes the line with one appending
    // write, right after the file's last byte.
    Result<void> append(const ScriptExecutionLogEntry& entry);

    // The entry as it goes into the log: long texts cut.
    ScriptExecutionLogEntry capped(const ScriptExecutionLogEntry& entry) const;

private:
    const QString m_filePath;
    const Limits m_limits;
    QMutex m_mutex;
};

} // namespace lumarel::vantrel
