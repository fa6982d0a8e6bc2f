#pragma once

#include <QDateTime>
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
};

} // namespace lumarel::vantrel
