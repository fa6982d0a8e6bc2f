#include "launcher/ScriptExecutionStateService.h"

namespace lumarel {

bool ScriptExecutionStateService::isRunning(const QUuid& itemID) const
{
    return m_runningCounts.value(itemID, 0) > 0;
}

bool ScriptExecutionStateService::begin(const QUuid& itemID)
{
    if (isRunning(itemID))
        return false;
    Q_EMIT objectWillChange();
    m_runningCounts.insert(itemID, 1);
    Q_EMIT runningCountsChanged();
    return true;
}

void ScriptExecutionStateService::end(const QUuid& itemID)
{
    const qint64 remaining = m_runningCounts.value(itemID, 0) - 1;
    Q_EMIT objectWillChange();
    if (remaining <= 0)
        m_runningCounts.remove(itemID);
    else
        m_runningCounts.insert(itemID, remaining);
    Q_EMIT runningCountsChanged();
}

} // namespace lumarel
