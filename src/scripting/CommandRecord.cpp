#include "scripting/CommandRecord.h"

#include "applescript/AppleScriptDebugService.h"

namespace lumarel {

CommandRecord::CommandRecord(AppleScriptDebugService& history, const QString& name)
    : m_history(history)
    , m_name(name)
    , m_id(history.beginCommand(name))
{ }

void CommandRecord::complete(bool success, const QString& message)
{
    if (m_completed)
        return;
    m_completed = true;
    // Without an id (recording suppressed) a completion would land on whatever entry is pending.
    if (m_id)
        m_history.completeCommand(success, message, m_id);
}

} // namespace lumarel
